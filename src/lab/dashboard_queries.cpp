/*
 * Runs the dashboard's queries and shapes their rows into JSON documents. The column lists for
 * tests and events are shared, so a test looks the same in a search result and in its detail, and
 * so does an event in a test and in the lab's list. Optional conditions are added to the SQL as
 * text with numbered placeholders, and their values are put into Params in the same order. The
 * functions keep no state between calls except those constant column lists.
 */
#include "lab/dashboard_queries.h"

#include <map>

#include "core/number_text.h"
#include "lab/chart_points.h"
#include "lab/row_json.h"
#include "link/mode_names.h"

namespace vez::lab {
namespace {

using nlohmann::json;

// Black leaves the switch and shares the last return with values outside the enum, so the result
// is a valid string for whatever number arrives.
const char* colourName(TextColour c) {
    switch (c) {
        case TextColour::Green: return "green";
        case TextColour::Magenta: return "magenta";
        case TextColour::Red: return "red";
        case TextColour::Black: break;
    }
    return "black";
}

// Built once, at the first call. The query that uses it must name the table `t`; "running" is
// derived from the missing end time and is not a column of its own.
const std::string& testColumns() {
    static const std::string columns =
        "t.test_id, t.workstation, t.analyzer, t.channel, t.channels, t.object_name, "
        "t.result_file, " +
        iso("t.started_at", "started_at") + ", " + iso("t.ended_at", "ended_at") +
        ", t.end_reason, t.ended_at IS NULL AS running";
    return columns;
}

// The query that uses it must name the table `e`.
const std::string& eventColumns() {
    static const std::string columns = "e.event_id, " + iso("e.at", "at") +
                                       ", e.workstation, e.analyzer, e.channel, e.kind, e.detail";
    return columns;
}

// A part of a name for ILIKE, its own % and _ taken as they are.
std::string likePattern(const std::string& part) {
    // The backslash is ILIKE's escape character, so it is escaped as well. The part a_1% becomes
    // %a\_1\%%, where only the first and the last % are wildcards.
    std::string out = "%";
    for (const char c : part) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "%";
}

}  // namespace

json overview(Pg& db) {
    // The lateral join finds at most one running test per channel, the one with the highest
    // number, and ON true keeps the channels that have none; their test_id and object_name are
    // null.
    const PgResult r = db.exec(
        "SELECT cs.workstation, cs.analyzer, cs.channel, cs.mode, cs.mode_code, cs.cycle, "
        "cs.step, cs.voltage_v, cs.current_a, cs.esr_ohm, cs.link_up, cs.records_waiting, "
        "cs.writing_blocked, cs.test, cs.scheme, " +
            iso("cs.seen_at", "seen_at") +
            // By the workstation's own time: every start of an ingester publishes again.
            ", cs.seen_at < now() - make_interval(secs => $1) AS stale, "
            "t.test_id, t.object_name, " +
            iso("now()", "now") +
            " FROM vez.channel_state cs LEFT JOIN LATERAL (SELECT test_id, object_name FROM "
            "vez.tests t WHERE t.workstation = cs.workstation AND t.channel = cs.channel AND "
            "t.ended_at IS NULL ORDER BY t.test_id DESC LIMIT 1) t ON true "
            "ORDER BY cs.analyzer, cs.workstation, cs.channel",
        Params().integer(kStaleSeconds));
    json out = {{"now", nullptr}, {"analyzers", json::array()}};
    // Workstation to its place in the "analyzers" array. An index stays valid when the array
    // grows, which a reference to an element would not.
    std::map<std::string, std::size_t> cards;
    for (int k = 0; k < r.rows(); ++k) {
        json tile = rowJson(r, k);
        // The server's time is the same in each row of one query, so it does not matter which row
        // sets it last.
        out["now"] = tile["now"];
        const std::string ws = tile["workstation"];
        // The array's size before the push is the new card's index: 0 for the first workstation, 1
        // for the second. For a known workstation the stored index is kept.
        auto [it, fresh] = cards.try_emplace(ws, out["analyzers"].size());
        if (fresh) {
            // The card takes its values from the first row of its workstation; later rows add only
            // their channel.
            out["analyzers"].push_back({{"workstation", ws},
                                        {"analyzer", tile["analyzer"]},
                                        {"link_up", tile["link_up"]},
                                        {"stale", tile["stale"]},
                                        {"writing_blocked", tile["writing_blocked"]},
                                        {"records_waiting", tile["records_waiting"]},
                                        {"seen_at", tile["seen_at"]},
                                        {"channels", json::array()}});
        }
        // Column 4, counted from 0, is cs.mode_code. A column put before it in the SELECT would
        // make this read another value.
        tile["colour"] = colourName(modeColour(static_cast<std::uint8_t>(r.integer(k, 4))));
        // These are already on the card or at the top of the document. The loop must come after
        // the card is made, since that reads them from the tile.
        for (const char* card : {"workstation", "analyzer", "records_waiting", "seen_at", "now"}) {
            tile.erase(card);
        }
        out["analyzers"][it->second]["channels"].push_back(std::move(tile));
    }
    // With no channel rows nothing has set the time, so it is asked for by itself.
    if (out["now"].is_null()) out["now"] = db.exec("SELECT " + iso("now()", "now")).text(0, 0);
    return out;
}

json findTests(Pg& db, const TestSearch& search) {
    std::string where = "true";
    Params p;
    int n = 0;
    // The condition ends in "$" and gets the next number here, so each bind() needs exactly one
    // value added to `p` after it and before the next bind(). With an object and a channel set,
    // the name becomes $1 and the channel $2.
    const auto bind = [&](const std::string& condition) {
        where += " AND " + condition + std::to_string(++n);
    };
    if (!search.object.empty()) {
        // ILIKE folds case by the collation, so naming an ICU one keeps the match independent of
        // the database's own locale.
        bind("t.object_name COLLATE \"und-x-icu\" ILIKE $");
        p.text(likePattern(search.object));
    }
    if (!search.analyzer.empty()) {
        bind("t.analyzer COLLATE \"und-x-icu\" ILIKE $");
        p.text(likePattern(search.analyzer));
    }
    if (search.channel != 0) {
        bind("t.channel = $");
        p.integer(search.channel);
    }
    if (search.from) {
        // The cast has to follow the number that bind() puts last, giving for example "$3::date".
        bind("t.started_at >= $");
        where += "::date";
        p.text(*search.from);
    }
    if (search.to) {
        // The day after `to`, exclusive, so that the last day counts whole: a `to` of the 5th
        // takes starts up to the midnight that begins the 6th.
        bind("t.started_at < 1 + $");
        where += "::date";
        p.text(*search.to);
    }
    const long long limit = search.limit, offset = search.offset;
    // Both are integers, so their text can hold nothing but a number. Kept out of the parameters,
    // they leave `p` fitting the count query too, which has no page.
    const std::string page = " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);
    // False sorts before true, which puts running tests first. The test number settles equal start
    // times, so that the order does not vary from page to page.
    const PgResult rows = db.exec("SELECT " + testColumns() + " FROM vez.tests t WHERE " + where +
                                      " ORDER BY t.ended_at IS NOT NULL, t.started_at DESC NULLS "
                                      "LAST, t.test_id DESC" + page,
                                  p);
    // The same conditions without the page, so the total covers all matches and not just those
    // returned.
    const PgResult total = db.exec("SELECT count(*) FROM vez.tests t WHERE " + where, p);
    return {{"total", total.integer(0, 0)}, {"tests", rowsJson(rows)}};
}

std::optional<json> testDetail(Pg& db, long long testId) {
    const PgResult t = db.exec(
        "SELECT " + testColumns() + ", t.program FROM vez.tests t WHERE t.test_id = $1",
        Params().integer(testId));
    if (t.rows() == 0) return std::nullopt;
    json out = {{"test", rowJson(t, 0)}, {"time_range", nullptr}};
    // Stays null when the test has no range to give.
    if (const auto range = testTimeRange(db, testId)) {
        out["time_range"] = {{"from", range->from}, {"to", range->to}};
    }
    json cycles = json::array();
    const PgResult c = db.exec(
        "SELECT cycle FROM vez.cycle_spans WHERE test_id = $1 ORDER BY cycle",
        Params().integer(testId));
    for (int k = 0; k < c.rows(); ++k) cycles.push_back(c.integer(k, 0));
    out["cycles"] = std::move(cycles);
    // Its analyzer's events while it ran: of its channels, and of the analyzer as a whole.
    out["events"] = rowsJson(db.exec(
        "SELECT " + eventColumns() +
            " FROM vez.events e JOIN vez.tests t ON t.test_id = $1 WHERE e.workstation = "
            "t.workstation AND (e.channel IS NULL OR e.channel = ANY (t.channels)) AND e.at >= "
            "t.started_at - interval '1 minute' AND (t.ended_at IS NULL OR e.at <= t.ended_at + "
            "interval '1 minute') ORDER BY e.at, e.event_id LIMIT 1000",
        Params().integer(testId)));
    const std::string base = "/api/tests/" + std::to_string(testId) + "/csv/";
    out["csv"] = {{"points", base + "points"},
                  {"cycles", base + "cycles"},
                  {"dqdv", base + "dqdv"},
                  {"dvdq", base + "dvdq"}};
    return out;
}

json labEvents(Pg& db, const EventPage& page) {
    Params p;
    // The limit is bound first so that it is $1 with or without the `before` condition, which then
    // takes $2.
    p.integer(page.limit);
    std::string where;
    if (page.before != 0) {
        where = " WHERE e.event_id < $2";
        p.integer(page.before);
    }
    return {{"events", rowsJson(db.exec("SELECT " + eventColumns() + " FROM vez.events e" +
                                            where + " ORDER BY e.event_id DESC LIMIT $1",
                                        p))}};
}

}  // namespace vez::lab
