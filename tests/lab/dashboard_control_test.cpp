// vezctl serve --control as a process over the README's own dashboard role: accounts made by
// vezctl users, each role against each endpoint, CSRF, session fixation, login throttling by
// address and by account, requests the server can refuse itself, and .prg files that must not
// reach the library.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "control_roles.h"
#include "dashboard_fixture.h"
#include "raw_http.h"
#include "vezctl_run.h"

namespace vez::testing {
namespace {

constexpr const char* kWorkstation = "bench-1:/home/vez/lab";

struct Agent {
    std::string cookie;  // "vez_session=..." or empty
    std::string csrf;
    std::string bearer;  // the read-only token, for a script
};

struct Answer {
    int status = 0;
    json body;
};

class ControlDashboard : public DashboardTest {
protected:
    void SetUp() override {
        DashboardTest::SetUp();
        addReadmeDashboardRole(*pg);
        for (const auto& [name, role] : {std::pair{"vera", "viewer"}, std::pair{"oleg", "operator"},
                                         std::pair{"anna", "admin"}}) {
            addAccount(*pg, name, role);
        }
        ASSERT_FALSE(HasFatalFailure());
        pg->exec("lab", std::string(R"(
            INSERT INTO vez.channel_state (workstation, analyzer, channel, mode, mode_code, cycle,
                step, voltage_v, current_a, esr_ohm, link_up, records_waiting, writing_blocked,
                test, seen_at)
            SELECT ')") + kWorkstation +
                            R"(', 'A-01', c, 'ПРОСТОЙ', 1, 0, 0, 0, 0, 0, true, 0,
                   false, '', now() FROM generate_series(1, 8) c)");
        start();
    }
    static std::string password(const std::string& name) { return accountPassword(name); }
    void users(const std::string& args) {
        const CommandRun r = vezctl("users " + args + " --db " + pg->url());
        EXPECT_EQ(r.status, 0) << args << ": " << r.out;
    }
    void start(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"--db", pg->url("lab", "vez_dashboard"), "--control"};
        args.insert(args.end(), more.begin(), more.end());
        server =
            std::make_unique<ServeProcess>(args, path("serve" + std::to_string(++serves) + ".log"));
        http = server->client();
    }
    // The login form sent from `from`: its status and, when it opened a session, its cookie.
    std::pair<int, std::string> loginForm(const std::string& name, const std::string& pw,
                                          const char* from = "127.0.0.1",
                                          const std::string& cookie = "",
                                          const std::string& realIp = "") {
        const std::string body = "name=" + name + "&password=" + pw;
        RawConnection c(server->port(), from);
        c.send("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
               (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") +
               (realIp.empty() ? "" : "X-Real-IP: " + realIp + "\r\n") +
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
        const std::string answer = c.receive();
        const int status = answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
        std::smatch m;
        const std::regex set("Set-Cookie: (vez_session=[0-9a-f]+);");
        const bool opened = std::regex_search(answer, m, set) &&
                            answer.find("Location: /\r\n") != std::string::npos;
        return {status, opened ? m[1].str() : ""};
    }
    Agent login(const std::string& name) {
        Agent a;
        a.cookie = loginForm(name, password(name)).second;
        EXPECT_FALSE(a.cookie.empty()) << name << " did not log in";
        const Answer s = as(a, "/api/session");
        EXPECT_EQ(s.body["account"], name) << s.body.dump();
        a.csrf = s.body.value("csrf", "");
        return a;
    }
    static httplib::Headers headers(const Agent& a) {
        httplib::Headers h;
        if (!a.cookie.empty()) h.emplace("Cookie", a.cookie);
        if (!a.bearer.empty()) h.emplace("Authorization", "Bearer " + a.bearer);
        return h;
    }
    Answer as(const Agent& a, const std::string& target) {
        const auto r = http->Get(target.c_str(), headers(a));
        if (!r) return {};
        return {r->status, json::parse(r->body, nullptr, false)};
    }
    Answer post(const Agent& a, const std::string& target, const std::string& body,
                const std::string& type = "application/json",
                std::optional<std::string> csrf = std::nullopt) {
        httplib::Headers h = headers(a);
        const std::string token = csrf.value_or(a.csrf);
        if (!token.empty()) h.emplace("X-CSRF-Token", token);
        const auto r = http->Post(target.c_str(), h, body, type.c_str());
        if (!r) return {};
        return {r->status, json::parse(r->body, nullptr, false)};
    }
    std::string example() const {
        std::ifstream in(std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg",
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string startBody(long long program, int channel = 3,
                                 const std::string& workstation = kWorkstation) {
        return json{{"workstation", workstation}, {"channel", channel},
                    {"action", "start"},          {"program_id", program},
                    {"object_name", "EDLC-7"},    {"result_file", "EDLC-7_2026-12-18.txt"}}
            .dump();
    }
    long long requests() { return pg->count("SELECT count(*) FROM vez_control.requests"); }
    long long audits(const std::string& action) {
        return pg->count("SELECT count(*) FROM vez.audit WHERE action = '" + action + "'");
    }
};

// Each role (and a caller with no account) against each endpoint: what it is answered, and that
// only what was allowed left a row behind.
TEST_F(ControlDashboard, EachRoleGetsWhatItsRoleAllowsAtEachEndpoint) {
    // With a token for scripts beside the accounts: it reads, and changes nothing.
    const std::string token = "wall-Display-token-0123456789";
    start({"--token-file", tokenFile(token)});
    const Agent viewer = login("vera"), operatorAgent = login("oleg"), admin = login("anna"),
                script{"", "", token}, nobody;
    const long long program = pg->count(
        "INSERT INTO vez.programs (name, content, added_by) VALUES ('seed', 'x', 'test') "
        "RETURNING program_id");
    const std::string upload = "/api/programs?name=supercap";
    struct Case {
        const char* what;
        bool post;
        std::string target, body;
        int viewer, operatorStatus, admin, script, nobody;
    };
    const std::vector<Case> cases = {
        {"list programs", false, "/api/programs", "", 200, 200, 200, 200, 401},
        {"view a program", false, "/api/programs/" + std::to_string(program), "", 200, 200, 200,
         200, 401},
        {"list requests", false, "/api/requests", "", 200, 200, 200, 200, 401},
        {"read the audit", false, "/api/audit", "", 403, 403, 200, 403, 401},
        {"list accounts", false, "/api/accounts", "", 403, 403, 200, 403, 401},
        {"upload a program", true, upload, example(), 403, 200, 200, 403, 401},
        {"start a test", true, "/api/requests", startBody(program), 403, 200, 200, 403, 401},
        {"stop a test", true, "/api/requests",
         json{{"workstation", kWorkstation}, {"channel", 3}, {"action", "stop"}}.dump(), 403, 200,
         200, 403, 401},
    };
    long long allowedPosts = 0;
    for (const Case& c : cases) {
        const std::pair<const Agent*, int> callers[] = {{&viewer, c.viewer},
                                                        {&operatorAgent, c.operatorStatus},
                                                        {&admin, c.admin},
                                                        {&script, c.script},
                                                        {&nobody, c.nobody}};
        for (const auto& [agent, expected] : callers) {
            const Answer r =
                c.post ? post(*agent, c.target, c.body,
                              c.target == upload ? "application/octet-stream" : "application/json")
                       : as(*agent, c.target);
            EXPECT_EQ(r.status, expected)
                << c.what << " as " << (agent->cookie.empty() ? "nobody" : agent->cookie) << ": "
                << r.body.dump();
            if (c.post && r.status == 200 && c.target == "/api/requests") ++allowedPosts;
        }
    }
    EXPECT_EQ(requests(), allowedPosts);
    EXPECT_EQ(allowedPosts, 4);
    // The viewer's attempts are in the audit, under its name.
    EXPECT_EQ(
        pg->count("SELECT count(*) FROM vez.audit WHERE action = 'forbidden' AND actor = 'vera'"),
        3);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.audit WHERE action = 'request'"), 4);
    // Rows carry who and from where, queued for the workstation to decide.
    EXPECT_EQ(pg->exec("lab",
                       "SELECT string_agg(DISTINCT requested_by || '@' || requested_from || ':' || "
                       "state, ',') FROM vez_control.requests"),
              "anna@127.0.0.1:queued,oleg@127.0.0.1:queued\n");
}

// A POST whose session is right but whose CSRF token is missing, wrong or another session's is
// what another site's page could make a browser send: refused, and nothing is written.
TEST_F(ControlDashboard, ChangesWithoutTheirSessionsCsrfTokenAreRefused) {
    const Agent oleg = login("oleg"), anna = login("anna");
    ASSERT_NE(oleg.csrf, anna.csrf);
    const long long program = pg->count(
        "INSERT INTO vez.programs (name, content, added_by) VALUES ('seed', 'x', 'test') "
        "RETURNING program_id");
    for (const std::string& token :
         {std::string(""), std::string("0"), oleg.csrf.substr(1), anna.csrf}) {
        Agent forged = oleg;
        forged.csrf = "";
        const Answer r =
            post(forged, "/api/requests", startBody(program), "application/json", token);
        EXPECT_EQ(r.status, 403) << "token '" << token << "': " << r.body.dump();
    }
    // A form a page elsewhere could post, with the cookie the browser adds.
    EXPECT_EQ(post(Agent{oleg.cookie, ""}, "/api/requests", "workstation=x&channel=3",
                   "application/x-www-form-urlencoded")
                  .status,
              403);
    EXPECT_EQ(post(Agent{oleg.cookie, ""}, "/logout", "{}").status, 403);
    EXPECT_EQ(requests(), 0);
    EXPECT_EQ(post(oleg, "/api/requests", startBody(program)).status, 200);
    EXPECT_EQ(requests(), 1);
}

// A session id planted before the login never carries it; logging out ends the session, and a
// request captured before is not taken again, with the old cookie or under a new login.
TEST_F(ControlDashboard, SessionsAreNewAtEachLoginAndACapturedRequestIsNotTakenAgain) {
    const Agent first = login("oleg");
    const auto [status, second] = loginForm("oleg", password("oleg"), "127.0.0.1", first.cookie);
    EXPECT_EQ(status, 303);
    EXPECT_NE(second, first.cookie);
    EXPECT_EQ(as(first, "/api/programs").status, 401) << "the session the login replaced ended";
    EXPECT_EQ(as(Agent{second, ""}, "/api/programs").status, 200);
    EXPECT_EQ(as(Agent{"vez_session=" + std::string(64, 'a'), ""}, "/api/programs").status, 401);

    const Agent oleg = login("oleg");
    const long long program = pg->count(
        "INSERT INTO vez.programs (name, content, added_by) VALUES ('seed', 'x', 'test') "
        "RETURNING program_id");
    ASSERT_EQ(post(oleg, "/api/requests", startBody(program)).status, 200);
    ASSERT_EQ(post(oleg, "/logout", "{}").status, 200);
    EXPECT_EQ(post(oleg, "/api/requests", startBody(program)).status, 401) << "replayed";
    const Agent again = login("oleg");
    EXPECT_EQ(post(Agent{again.cookie, ""}, "/api/requests", startBody(program), "application/json",
                   oleg.csrf)
                  .status,
              403)
        << "the old session's token under a new session";
    EXPECT_EQ(requests(), 1);

    // An account disabled meanwhile loses its rights in the session it has.
    users("disable oleg");
    EXPECT_EQ(post(again, "/api/requests", startBody(program)).status, 403);
    EXPECT_EQ(loginForm("oleg", password("oleg")).second, "") << "nor may it log in";
    EXPECT_EQ(requests(), 1);
}

// Guessing is throttled by address and by account: an account guessed at from many addresses
// closes for all of them (its right password too), while others still log in; an address that
// guesses at many names closes for every name.
TEST_F(ControlDashboard, LoginsAreThrottledPerAccountAndPerAddress) {
    const char* const addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4",
                                     "127.0.0.5", "127.0.0.6", "127.0.0.7"};
    for (const char* from : addresses) {
        EXPECT_EQ(loginForm("oleg", "wrong-guess", from).first, 303) << from;
    }
    EXPECT_EQ(loginForm("oleg", password("oleg"), "127.0.0.8").first, 429)
        << "the account is closed whichever address asks";
    EXPECT_FALSE(loginForm("anna", password("anna"), "127.0.0.8").second.empty())
        << "another account is not";

    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(loginForm("nobody" + std::to_string(k), "guess", "127.0.0.9").first, 303);
    }
    EXPECT_EQ(loginForm("vera", password("vera"), "127.0.0.9").first, 429)
        << "the address is closed whichever name it tries";
    EXPECT_FALSE(loginForm("vera", password("vera"), "127.0.0.10").second.empty());

    EXPECT_EQ(audits("login_failed"), 12);
    EXPECT_EQ(audits("login"), 2);
    EXPECT_EQ(pg->exec("lab", "SELECT address FROM vez.audit WHERE actor = 'nobody0'"),
              "127.0.0.9\n");

    // Behind a TLS proxy every client comes from the loopback: each is told apart by the address
    // the proxy gives.
    start({"--behind-tls"});
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(
            loginForm("guess" + std::to_string(k), "guess", "127.0.0.1", "", "10.7.7.7").first,
            303);
    }
    EXPECT_EQ(loginForm("anna", password("anna"), "127.0.0.1", "", "10.7.7.7").first, 429);
    EXPECT_FALSE(loginForm("anna", password("anna"), "127.0.0.1", "", "10.7.7.8").second.empty())
        << "another client behind the same proxy";
    EXPECT_EQ(pg->exec("lab", "SELECT address FROM vez.audit WHERE actor = 'guess0'"),
              "10.7.7.7\n");
}

// The server refuses what it can tell is wrong without asking the workstation: a channel the
// workstation does not have, a workstation that is not there, a program not in the library,
// file names that are paths, and fields out of shape.
TEST_F(ControlDashboard, RequestsTheServerCanTellAreWrongAreRefusedAndQueueNothing) {
    const Agent oleg = login("oleg");
    const long long program = pg->count(
        "INSERT INTO vez.programs (name, content, added_by) VALUES ('seed', 'x', 'test') "
        "RETURNING program_id");
    pg->exec("lab", "DELETE FROM vez.channel_state WHERE channel = 8");
    struct Case {
        std::string body;
        int status;
    };
    const auto with = [&](const char* field, json value) {
        json j = json::parse(startBody(program));
        j[field] = std::move(value);
        return j.dump();
    };
    const std::vector<Case> cases = {
        {startBody(program, 3, "other-bench:/home/vez/lab"), 404},
        {startBody(program, 8), 404},
        {startBody(program, 9), 400},
        {startBody(program, 0), 400},
        {startBody(program + 100), 400},
        {with("result_file", "../etc/passwd.txt"), 400},
        {with("result_file", "/tmp/x.txt"), 400},
        {with("result_file", "C:\\\\x.txt"), 400},
        {with("result_file", "cell.csv"), 400},
        {with("result_file", ".txt"), 400},
        {with("object_name", ""), 400},
        {with("object_name", "a\nb"), 400},
        {with("object_name", std::string(65, 'x')), 400},
        {with("action", "erase"), 400},
        {with("channel", "3"), 400},
        {"not json", 400},
        {"[1,2]", 400},
    };
    for (const Case& c : cases) {
        const Answer r = post(oleg, "/api/requests", c.body);
        EXPECT_EQ(r.status, c.status) << c.body << ": " << r.body.dump();
        EXPECT_TRUE(r.body["error"].is_string()) << c.body;
    }
    EXPECT_EQ(requests(), 0);
    // A program superseded meanwhile is not started either.
    const Answer added =
        post(oleg, "/api/programs?name=seed", example(), "application/octet-stream");
    ASSERT_EQ(added.status, 200) << added.body.dump();
    EXPECT_EQ(post(oleg, "/api/requests", startBody(program)).status, 400);
    EXPECT_EQ(post(oleg, "/api/requests", startBody(added.body["program_id"])).status, 200);
    EXPECT_EQ(requests(), 1);
}

// What the window's checks refuse never reaches the library, and the reason is given; the
// example program goes in whole, with its steps as the window describes them, and supersedes
// the program of its name.
TEST_F(ControlDashboard, ProgramsTheChecksRefuseAreNotAddedAndTheReasonIsGiven) {
    const Agent oleg = login("oleg");
    const std::string good = example();
    std::string comma = good;
    comma.replace(comma.find("2.7"), 3, "2,7");
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "line 1"},
        {"cut short", good.substr(0, good.size() / 2), "is missing"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10) +
             std::string(2000, '\xff'),
         "line 1"},
        {"a decimal comma", comma, "decimal comma"},
        {"a huge number", "99999999999999999999\r\n" + good.substr(good.find('\n') + 1), "line 1"},
    };
    for (const Case& c : cases) {
        const Answer r = post(oleg, "/api/programs?name=bad", c.bytes, "application/octet-stream");
        EXPECT_EQ(r.status, 422) << c.what << ": " << r.body.dump();
        EXPECT_NE(r.body.value("error", "").find(c.reason), std::string::npos)
            << c.what << ": " << r.body.dump();
    }
    EXPECT_EQ(
        post(oleg, "/api/programs?name=big", std::string(20000, '1'), "application/octet-stream")
            .status,
        413);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.programs"), 0);
    EXPECT_EQ(audits("program_refused"), static_cast<long long>(cases.size()));

    const Answer first =
        post(oleg, "/api/programs?name=supercap", good, "application/octet-stream");
    ASSERT_EQ(first.status, 200) << first.body.dump();
    const Answer second =
        post(oleg, "/api/programs?name=supercap", good, "application/octet-stream");
    ASSERT_EQ(second.status, 200);
    const json list = as(oleg, "/api/programs").body["programs"];
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["program_id"], second.body["program_id"]);
    EXPECT_EQ(list[0]["added_by"], "oleg");
    EXPECT_EQ(pg->count("SELECT superseded_by FROM vez.programs WHERE program_id = " +
                        first.body["program_id"].dump()),
              second.body["program_id"].get<long long>());
    const Answer view = as(oleg, "/api/programs/" + second.body["program_id"].dump());
    EXPECT_TRUE(view.body["problem"].is_null()) << view.body.dump();
    ASSERT_FALSE(view.body["steps"].empty()) << view.body.dump();
    EXPECT_EQ(view.body["steps"], first.body["steps"]);
    std::string hex;
    for (const unsigned char b : good)
        hex += {"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.programs WHERE content = decode('" + hex +
                        "', 'hex') AND program_id = " + second.body["program_id"].dump()),
              1)
        << "the bytes are kept as they came";
}

// What the workstation answers (set here as its ingester would) is what the page reads back;
// the audit is read only by admins and the dashboard's role cannot change it.
TEST_F(ControlDashboard, OutcomesAreReadBackAndTheAuditIsAppendOnlyToTheDashboard) {
    const Agent oleg = login("oleg"), anna = login("anna");
    const Answer added =
        post(oleg, "/api/programs?name=supercap", example(), "application/octet-stream");
    ASSERT_EQ(added.status, 200);
    const Answer queued = post(oleg, "/api/requests", startBody(added.body["program_id"]));
    ASSERT_EQ(queued.status, 200);
    pg->exec("lab",
             "UPDATE vez_control.requests SET state = 'refused', reason = 'канал занят', "
             "updated_at = now() WHERE request_id = " +
                 queued.body["request_id"].dump());
    const json r = as(oleg, "/api/requests").body["requests"][0];
    EXPECT_EQ(r["state"], "refused");
    EXPECT_EQ(r["reason"], "канал занят");
    EXPECT_EQ(r["program"], "supercap");
    EXPECT_EQ(r["requested_by"], "oleg");

    const json audit = as(anna, "/api/audit?limit=3").body["audit"];
    ASSERT_EQ(audit.size(), 3u) << audit.dump();
    EXPECT_EQ(audit[0]["action"], "request");
    EXPECT_EQ(audit[1]["action"], "program_added");
    EXPECT_EQ(audit[0]["actor"], "oleg");
    const json accounts = as(anna, "/api/accounts").body["accounts"];
    EXPECT_EQ(accounts.size(), 3u) << accounts.dump();
    EXPECT_EQ(accounts.dump().find("argon"), std::string::npos) << "no hash leaves the server";

    lab::Pg dashboardRole(pg->url("lab", "vez_dashboard"));
    for (const char* sql : {"UPDATE vez.audit SET detail = ''", "DELETE FROM vez.audit",
                            "UPDATE vez_control.requests SET state = 'done'",
                            "UPDATE vez_control.accounts SET role = 'admin'",
                            "UPDATE vez.programs SET content = 'x'"}) {
        EXPECT_THROW(dashboardRole.exec(sql), lab::PgError) << sql;
    }
    lab::Pg readerRole(pg->url("lab", "vez_reader"));
    EXPECT_THROW(readerRole.exec("SELECT * FROM vez.audit"), lab::PgError);
}

// vezctl users and vezctl programs on the database's side: what they refuse, passwords kept only
// as Argon2id hashes, a refused program never added, and each change in the audit.
TEST_F(ControlDashboard, VezctlManagesAccountsAndProgramsAndAuditsEachChange) {
    const std::string db = " --db " + pg->url();
    const auto withPassword = [](const std::string& pw) { return "printf '%s\\n' '" + pw + "' |"; };
    EXPECT_EQ(vezctl("users add oleg --role admin" + db, withPassword("another-password")).status,
              1)
        << "a name taken";
    EXPECT_EQ(vezctl("users add kim --role viewer" + db, withPassword("short")).status, 2);
    EXPECT_EQ(vezctl("users add kim --role root" + db, withPassword("long-enough-pw")).status, 2);
    EXPECT_EQ(vezctl("users add 'k m' --role viewer" + db, withPassword("long-enough-pw")).status,
              2);
    const CommandRun passwd = vezctl("users passwd oleg" + db, withPassword("oleg-new-password"));
    ASSERT_EQ(passwd.status, 0) << passwd.out;
    EXPECT_EQ(passwd.out.find("oleg-new-password"), std::string::npos);
    EXPECT_EQ(loginForm("oleg", password("oleg")).second, "") << "the old password";
    EXPECT_FALSE(loginForm("oleg", "oleg-new-password").second.empty());
    const CommandRun list = vezctl("users list" + db);
    EXPECT_NE(list.out.find("oleg"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("operator"), std::string::npos) << list.out;
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_control.accounts WHERE password_hash LIKE "
                        "'$argon2id$%' AND password_hash NOT LIKE '%secret%'"),
              3);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.audit WHERE action = 'user_add' AND actor LIKE "
                        "'vezctl:%'"),
              3);
    EXPECT_EQ(audits("user_passwd"), 1);

    std::string comma = example();
    comma.replace(comma.find("2.7"), 3, "2,7");
    const std::string bad = path("bad.prg");
    std::ofstream(bad, std::ios::binary) << comma;
    const CommandRun refused = vezctl("programs add " + bad + db);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("decimal comma"), std::string::npos) << refused.out;
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.programs"), 0);
    const CommandRun added = vezctl("programs add " + std::string(VEZ_SOURCE_DIR) +
                                    "/examples/supercap-esr-cycle.prg" + db);
    EXPECT_EQ(added.status, 0) << added.out;
    EXPECT_NE(vezctl("programs list" + db).out.find("supercap-esr-cycle"), std::string::npos);
    EXPECT_EQ(audits("program_added"), 1);
}

}  // namespace
}  // namespace vez::testing
