// vezctl serve against a database the real recording code and ingester filled: what each JSON
// endpoint answers, that a chart's points keep every column's extremes, who may read, and that
// nothing from outside changes what a query does.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "dashboard_fixture.h"
#include "vezctl_run.h"

namespace vez::testing {
namespace {

using nlohmann::json;

using DashboardApi = DashboardTest;

// One recorded test is followed through the overview, search, detail, points, cycles, dQ/dV, CSV
// and events answers. The ASSERT checks guard the indexing after them: reading element 0 of an
// empty constant json array is undefined. Later checks reuse earlier answers, so `overview` has to
// stay in scope for as long as `card`, a reference into it, is read.
TEST_F(DashboardApi, EveryEndpointAnswersWhatTheDatabaseHolds) {
    const long long id = recordTest();
    serve();
    const std::string test = "/api/tests/" + std::to_string(id);

    const json overview = get("/api/overview");
    ASSERT_EQ(overview["analyzers"].size(), 1u) << overview.dump();
    const json& card = overview["analyzers"][0];
    // The tile is looked up by its channel number, so the check does not depend on the order in
    // which the server lists channels. The ASSERT_NE has to come before the first `*tile`, since
    // the end iterator must not be dereferenced.
    const auto tile = std::find_if(card["channels"].begin(), card["channels"].end(),
                                   [](const json& t) { return t["channel"] == 1; });
    ASSERT_NE(tile, card["channels"].end()) << card.dump();
    EXPECT_EQ((*tile)["test_id"], id);
    EXPECT_EQ((*tile)["object_name"], "Элемент 1");
    EXPECT_FALSE((*tile)["stale"].get<bool>());
    EXPECT_TRUE((*tile)["link_up"].get<bool>());
    EXPECT_EQ((*tile)["mode_code"], 11);
    EXPECT_TRUE((*tile)["colour"].is_string());

    const json found = get("/api/tests?object=%D0%AD%D0%9B%D0%95%D0%9C&channel=1");
    EXPECT_EQ(found["total"], 1) << found.dump();  // any case: "ЭЛЕМ" finds "Элемент 1"
    // The search row says the test is still running: it was recorded but not brought to an end
    // before the server was asked.
    EXPECT_EQ(found["tests"][0]["running"], true);
    EXPECT_EQ(get("/api/tests?object=cell&from=2000-01-01&to=2000-01-02")["total"], 0);

    const json detail = get(test);
    EXPECT_EQ(detail["cycles"], json::array({1, 2, 3}));
    // The points are 10 s apart and the first is at 10 s, not at 0. The last is at 3 * 2 * 600 =
    // 3600 s, so the time runs on across cycles and does not start again with each.
    EXPECT_DOUBLE_EQ(detail["time_range"]["from"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(detail["time_range"]["to"].get<double>(), 3 * 2 * 600.0);
    EXPECT_NE(detail["test"]["program"].get<std::string>(), "");
    get(test + "9", 404);

    // A span shorter than a tile: the points themselves.
    const json raw = get(test + "/points?from=100&to=150&width=100");
    EXPECT_TRUE(raw["raw"].get<bool>());
    // Both ends of the span count: 100 to 150 s in steps of 10 s gives six points, not five. The
    // width of 100 is more than that, so nothing needs thinning.
    EXPECT_EQ(raw["t"], json::array({100.0, 110.0, 120.0, 130.0, 140.0, 150.0}));

    const json cycles = get(test + "/cycles");
    ASSERT_EQ(cycles["cycles"].size(), 3u) << cycles.dump();
    for (const json& c : cycles["cycles"]) {
        // The discharge is reported as a positive amount. Charge is null and not zero, which keeps
        // a missing measurement apart from a measured nothing and leaves the efficiency without a
        // divisor.
        EXPECT_GT(c["discharge_ah"].get<double>(), 0.1) << c.dump();
        // Cycles that only discharged: no efficiency, no retention.
        EXPECT_TRUE(c["charge_ah"].is_null() && c["coulombic_efficiency"].is_null() &&
                    c["retention"].is_null())
            << c.dump();
    }

    const json curves = get(test + "/dqdv?cycle=2");
    ASSERT_FALSE(curves["curves"].empty()) << curves.dump();
    EXPECT_EQ(curves["curves"][0]["direction"], "discharge");
    get(test + "/dqdv?cycle=7", 404);

    // The CSV is fetched with the HTTP client itself, because the body is no JSON and its header
    // is checked too.
    const auto csv = http->Get((test + "/csv/points").c_str());
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    // One line end for the heading and one for each point. Counting the whole points table is
    // right only because this database holds a single test.
    EXPECT_EQ(std::count(csv->body.begin(), csv->body.end(), '\n'),
              1 + pg->count("SELECT count(*) FROM vez.points"));
    // The heading is cut at the carriage return, so this also needs the lines to end in CR LF:
    // with a bare line feed, find would return npos and the whole body would be compared.
    EXPECT_EQ(csv->body.substr(0, csv->body.find('\r')),
              "cycle,step,mode,time_s,test_time_s,voltage_V,current_A,esr_ohm,charge_Ah,energy_Wh");

    const json events = get("/api/events");
    ASSERT_EQ(events["events"].size(), 2u) << events.dump();
    // Newest first, by falling event_id. `before` leaves out the event it names: given the newest
    // id, the answer is just the older event. That lets a client page backwards by passing the
    // last id it has seen, with no event repeated.
    EXPECT_GT(events["events"][0]["event_id"], events["events"][1]["event_id"]);
    EXPECT_EQ(events["events"][0]["kind"], "test_started");
    EXPECT_EQ(events["events"][1]["kind"], "link_restored");
    EXPECT_EQ(events["events"][1]["analyzer"], card["analyzer"]) << "the first pass's events too";
    EXPECT_EQ(get("/api/events?before=" + events["events"][0]["event_id"].dump())["events"],
              json::array({events["events"][1]}));
}

// A program that saves cycle lines only: what each cycle took is what it gave back over its
// coulombic efficiency, and retention is against the first cycle that did both.
TEST_F(DashboardApi, CycleFiguresFromCycleLinesAlone) {
    // The rows are written straight into the tables, with no points, so the figures can come from
    // the cycle lines only. The join with VALUES gives the one test three cycles. The sign of q is
    // the direction: -2.0 is 2.0 Ah discharged.
    pg->exec("lab", R"(
        INSERT INTO vez.tests (test_key, workstation, analyzer, channels, object_name, result_file,
                               program) VALUES ('k', 'ws', 'a', '{1}', 'o', 'o.txt', '');
        INSERT INTO vez.cycles (test_id, cycle, duration_s, end_voltage_v, end_current_a, esr_ohm,
                                charge_ah, energy_wh, capacitance_f, esr_charge_ohm,
                                esr_discharge_ohm, coulombic_efficiency, energy_efficiency)
        SELECT test_id, c, 60, 1, 0, e, q, q * 2, 0, 0, 0, ce, ce - 0.1 FROM vez.tests,
            (VALUES (0, 0.0, 0.0, 0.0), (1, -2.0, 0.8, 0.05), (2, -1.5, 0.75, 0.06)) v(c, q, ce, e))");
    serve();
    // count() returns the single number a query yields, so here it serves to read the generated
    // test_id. This needs exactly one row in vez.tests.
    const json cycles = get("/api/tests/" + std::to_string(pg->count("SELECT test_id FROM vez.tests")) +
                            "/cycles")["cycles"];
    ASSERT_EQ(cycles.size(), 3u) << cycles.dump();
    // Cycle 0 has zero charge, efficiency and resistance. Each comes back as null, so a chart
    // shows a gap and not a false zero, and the division by the efficiency is never made.
    EXPECT_TRUE(cycles[0]["charge_ah"].is_null() && cycles[0]["discharge_ah"].is_null() &&
                cycles[0]["coulombic_efficiency"].is_null() && cycles[0]["esr_ohm"].is_null())
        << cycles[0].dump();
    EXPECT_DOUBLE_EQ(cycles[1]["discharge_ah"].get<double>(), 2.0);
    // 2.0 Ah given back at an efficiency of 0.8 means 2.0 / 0.8 = 2.5 Ah taken. For cycle 2 it is
    // 1.5 / 0.75 = 2.0 Ah.
    EXPECT_DOUBLE_EQ(cycles[1]["charge_ah"].get<double>(), 2.5);
    EXPECT_DOUBLE_EQ(cycles[1]["retention"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(cycles[2]["charge_ah"].get<double>(), 2.0);
    // Retention compares discharges: 1.5 Ah against the 2.0 Ah of cycle 1, the reference, gives
    // 0.75. Cycle 0 cannot be the reference, having discharged nothing.
    EXPECT_DOUBLE_EQ(cycles[2]["retention"].get<double>(), 0.75);
    EXPECT_DOUBLE_EQ(cycles[2]["energy_efficiency"].get<double>(), 0.65);
    EXPECT_DOUBLE_EQ(cycles[2]["esr_ohm"].get<double>(), 0.06);
}

// A group of two channels tested one object for one cycle, then ran its final steps under cycle
// 2: the figures are the object's (the master's file holds half its charge and twice its
// resistance), and the final steps are no cycle.
TEST_F(DashboardApi, FinalStepsCountedAsOneMoreCycleAndParallelGroupGivesTheMastersShare) {
    // The group is told by the two entries in channels, and the number of cycles by the last line
    // of the program text, which says 1. The raw C++ string leaves \n as it is; PostgreSQL's E''
    // turns it into the line breaks of the program.
    pg->exec("lab", R"(
        INSERT INTO vez.tests (test_key, workstation, analyzer, channels, object_name, result_file,
                               program) VALUES ('k', 'ws', 'a', '{3,4}', 'o', 'o.txt',
                               E'Программа:\n 4 Разряд CC 1А до 3В или 10ч.\nЗаданное количество циклов: 1.');
        INSERT INTO vez.cycles (test_id, cycle, duration_s, end_voltage_v, end_current_a, esr_ohm,
                                charge_ah, energy_wh, capacitance_f, esr_charge_ohm,
                                esr_discharge_ohm, coulombic_efficiency, energy_efficiency)
        SELECT test_id, c, 60, 1, 0, e, q, q * 2, 0, 0, 0, ce, ce - 0.1 FROM vez.tests,
            (VALUES (1, -2.0, 0.8, 0.05), (2, -1.0, 0.5, 0.07)) v(c, q, ce, e))");
    serve();
    const json cycles = get("/api/tests/" + std::to_string(pg->count("SELECT test_id FROM vez.tests")) +
                            "/cycles")["cycles"];
    // Two cycle rows went in and one comes out: cycle 2 is beyond the one cycle the program sets.
    ASSERT_EQ(cycles.size(), 1u) << cycles.dump();
    EXPECT_EQ(cycles[0]["cycle"], 1);
    // Two channels share the current, so charge is doubled and resistance halved: 2 * 2.0 = 4.0 Ah
    // discharged, 4.0 / 0.8 = 5.0 Ah charged, 0.05 / 2 = 0.025 ohm. Ratios such as efficiency and
    // retention are not scaled.
    EXPECT_DOUBLE_EQ(cycles[0]["discharge_ah"].get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(cycles[0]["charge_ah"].get<double>(), 5.0);
    EXPECT_DOUBLE_EQ(cycles[0]["esr_ohm"].get<double>(), 0.025);
    EXPECT_DOUBLE_EQ(cycles[0]["retention"].get<double>(), 1.0);
}

// Columns that fall on tile boundaries: each column's first, last, lowest and highest point are
// those of the points in it, whatever path the server took.
TEST_F(DashboardApi, ChartPointsKeepTheFirstLastAndExtremesOfEveryColumn) {
    const long long id = recordTest();
    serve();
    struct Case {
        double from, to;
        int width;
    };
    // The columns are 512, 64, 64 and 40 s wide. With a point every 10 s the widest hold about 51
    // points and need thinning, while the 40 s ones hold at most four, which may all be sent.
    for (const Case c : {Case{0, 3584, 7}, Case{0, 3072, 48}, Case{512, 2560, 32}, Case{0, 320, 8}}) {
        const json got = get("/api/tests/" + std::to_string(id) + "/points?from=" +
                             std::to_string(c.from) + "&to=" + std::to_string(c.to) +
                             "&width=" + std::to_string(c.width));
        const double pixel = (c.to - c.from) / c.width;
        for (int col = 0; col < c.width; ++col) {
            const double lo = c.from + col * pixel, hi = lo + pixel;
            // Columns are half open, so a point on a boundary belongs to the later one only. The
            // bounds of these cases are whole seconds, which to_string writes exactly; a
            // fractional bound could be rounded to six decimals and move a point to the
            // neighbouring column.
            const std::string where = " FROM vez.points WHERE test_time_s >= " + std::to_string(lo) +
                                      " AND test_time_s < " + std::to_string(hi);
            const std::string want = pg->exec(
                "lab", "SELECT min(voltage_v), max(voltage_v), min(test_time_s), max(test_time_s)" +
                           where);
            std::vector<double> u, t;
            // The answer is sorted into columns by the same bounds as the SQL. A point exactly at
            // `to`, such as 320 s in the last case, falls in no column and is not compared.
            for (std::size_t k = 0; k < got["t"].size(); ++k) {
                const double tk = got["t"][k];
                if (tk >= lo && tk < hi) {
                    u.push_back(got["u"][k]);
                    t.push_back(tk);
                }
            }
            // Aggregates over no rows are NULL and print as empty fields, leaving three tabs. For
            // such a column the server must send no point at all, neither a filler nor an
            // interpolated one.
            if (want == "\t\t\t\n") {
                EXPECT_TRUE(t.empty()) << col;
                continue;
            }
            ASSERT_FALSE(t.empty()) << "column " << col << " of " << c.width;
            // At most the first, last, lowest and highest point; fewer when one point plays
            // several of these parts.
            EXPECT_LE(t.size(), 4u);
            char have[200];
            // The voltage extremes are compared with the first and last times. front() and back()
            // are those times only if the answer is in order of time, which is checked after the
            // loop.
            std::snprintf(have, sizeof have, "%.15g\t%.15g\t%.15g\t%.15g\n",
                          *std::min_element(u.begin(), u.end()),
                          *std::max_element(u.begin(), u.end()), t.front(), t.back());
            char wanted[200];
            double a, b, d, e;
            std::sscanf(want.c_str(), "%lf\t%lf\t%lf\t%lf", &a, &b, &d, &e);
            // The database's numbers go through the same format as the server's, so that a
            // difference in how the two write a number is not taken for a difference in value.
            std::snprintf(wanted, sizeof wanted, "%.15g\t%.15g\t%.15g\t%.15g\n", a, b, d, e);
            EXPECT_EQ(std::string(have), std::string(wanted))
                << "column " << col << " of " << c.from << ".." << c.to << " in " << c.width;
        }
        EXPECT_TRUE(std::is_sorted(got["t"].begin(), got["t"].end()));
    }
}

// First come the command lines that must end with status 2 before serving, each with the words
// that tell the user why. Then one server with a good token is asked without it, with wrong ones,
// by header and by the cookie from the login form.
TEST_F(DashboardApi, BeyondTheLoopbackOnlyWithATokenAndEveryRequestCarriesIt) {
    recordTest();
    const std::string token = "lab-Token-0123456789abcdef";
    // Each case breaks one rule. The second has a good token in a file that others can read
    // (0644), and the last is longer than 16 characters, so only its spaces can be the reason.
    for (const auto& [args, said] : std::vector<std::pair<std::string, std::string>>{
             {"--listen 0.0.0.0:0", "needs --token-file"},
             {"--listen 0.0.0.0:0 --token-file " + tokenFile(token, 0644), "chmod 600"},
             {"--token-file " + tokenFile("short"), "shorter than 16"},
             {"--token-file " + tokenFile("has space in the token"), "only letters"},
         }) {
        const CommandRun r = vezctl("serve --db " + pg->url("lab", "vez_reader") + " " + args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.out;
        EXPECT_NE(r.out.find(said), std::string::npos) << args << ": " << r.out;
    }
    serve({"--token-file", tokenFile(token)});
    get("/api/overview", 401);
    // A page without a token leads to the login form, while an API path answers a plain 401 that a
    // script can act on. The form and its stylesheet stay open, or nobody could log in.
    EXPECT_EQ(http->Get("/")->status, 303);
    EXPECT_EQ(http->Get("/")->get_header_value("Location"), "/login");
    EXPECT_EQ(http->Get("/login")->status, 200);
    EXPECT_EQ(http->Get("/static/style.css")->status, 200);
    // The scheme and the whole token must match: an extra character at the end, another scheme or
    // an empty token is refused like a wrong one.
    for (const std::string& wrong : {std::string("Bearer nope"), "Bearer " + token + "x",
                                     "Basic " + token, std::string("Bearer ")}) {
        EXPECT_EQ(http->Get("/api/overview", {{"Authorization", wrong}})->status, 401) << wrong;
    }
    EXPECT_EQ(http->Get("/api/overview", {{"Authorization", "Bearer " + token}})->status, 200);
    EXPECT_EQ(http->Get("/tests", {{"Cookie", "vez_token=" + token + "1"}})->status, 303);

    const auto failed = http->Post("/login", "token=nope", "application/x-www-form-urlencoded");
    EXPECT_EQ(failed->status, 303);
    EXPECT_EQ(failed->get_header_value("Location"), "/login?failed=1");
    // get_header_value gives an empty string for a header that is not there, so this says a failed
    // login sets no cookie.
    EXPECT_EQ(failed->get_header_value("Set-Cookie"), "");
    const auto in = http->Post("/login", "token=" + token, "application/x-www-form-urlencoded");
    EXPECT_EQ(in->status, 303);
    const std::string cookie = in->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    // Only the name=value part before the first semicolon is sent back, as a browser does; the
    // attributes after it are for the browser alone.
    const auto page = http->Get("/tests", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    // Checked last, after the token has come by header, cookie and form, so that the output of all
    // those requests is covered.
    EXPECT_EQ(server->output().find(token), std::string::npos) << "the token was printed";
}

// What the search fields and path parameters take is a value, never SQL: nothing is found that
// should not be, nothing changes, and the server answers on.
TEST_F(DashboardApi, InjectionAttemptsFindNothingAndChangeNothing) {
    const long long id = recordTest();
    serve();
    const long long points = pg->count("SELECT count(*) FROM vez.points");
    // Besides quotes, these try the LIKE wildcards % and _ and the backslash. They have to match
    // as plain characters: an unescaped % would find the recorded test and make the total 1.
    for (const std::string q : {
             "object=%27%20OR%201%3D1%20--", "object=%25", "object=_", "object=%5C",
             "analyzer=%27)%3B%20DROP%20TABLE%20vez.tests%3B%20--", "analyzer=%25%25",
             "object=x&analyzer=y%27%20OR%20%27a%27%3D%27a",
         }) {
        const json r = get("/api/tests?" + q);
        EXPECT_EQ(r["total"], 0) << q;
    }
    // A value that does not parse or is out of range is answered with 400 and not with an empty
    // result. Channel 9 is a proper number but no channel, and 2024-13-01 has the form of a date
    // but no such month.
    for (const std::string q : {"channel=1%20OR%201%3D1", "channel=9", "from=2024-01-01%27",
                                 "to=2024-13-01", "limit=-1", "offset=1e3", "limit=10;"}) {
        const json r = get("/api/tests?" + q, 400);
        EXPECT_TRUE(r["error"].is_string()) << q;
    }
    const std::string test = "/api/tests/" + std::to_string(id);
    for (const std::string& q : {test + "/points?from=1;DROP&to=2", test + "/points?width=0",
                                 test + "/points?from=5&to=1", test + "/dqdv?cycle=1%20OR%201",
                                 std::string("/api/events?before=1%20OR%201%3D1")}) {
        get(q, 400);
    }
    // A path that names nothing is 404, not 400. The id of twenty nines does not fit in 64 bits
    // and must not wrap round to some other test; %2F is an encoded slash, which must not lead out
    // of the static directory.
    for (const std::string p :
         {"/api/tests/1%27%20OR%20%271%27%3D%271", "/api/tests/1;DROP%20TABLE%20vez.points",
          "/api/tests/-1", "/api/tests/99999999999999999999", "/api/tests/1/csv/..%2Fpasswd",
          "/static/..%2F..%2Fetc%2Fpasswd", "/static/uplot/..%2Fpackage.json", "/tests/1x"}) {
        EXPECT_EQ(http->Get(p.c_str())->status, 404) << p;
    }
    // Counted again after all the requests, since a statement that got through could have answered
    // normally and still changed the tables.
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points"), points);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"), 1);
    EXPECT_EQ(get("/api/tests")["total"], 1);
}

TEST_F(DashboardApi, OversizedRequestsAreRefusedAndNothingWrites) {
    recordTest();
    serve();
    // Each limit has its own status: 414 for the address, 413 for the body, 431 for the header
    // fields. The get after the loop shows that the server still answers.
    EXPECT_EQ(http->Get(("/api/tests?object=" + std::string(20000, 'a')).c_str())->status, 414);
    EXPECT_EQ(http->Post("/login", std::string(100000, 'a'), "text/plain")->status, 413);
    EXPECT_EQ(http->Get("/api/events", {{"X-Big", std::string(20000, 'b')}})->status, 431);
    // The reading paths have no handler for other methods, so a write is 404 there, even for a
    // test id that may exist.
    for (const char* p : {"/api/tests", "/api/tests/1", "/api/events", "/api/overview"}) {
        EXPECT_EQ(http->Post(p, "{}", "application/json")->status, 404) << p;
        EXPECT_EQ(http->Put(p, "{}", "application/json")->status, 404) << p;
        EXPECT_EQ(http->Delete(p)->status, 404) << p;
    }
    get("/api/overview");
}

}  // namespace
}  // namespace vez::testing
