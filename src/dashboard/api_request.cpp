/*
 * Translates a request target into a typed ApiCall. The outcome is one of three: a call, nullopt
 * when the path names nothing known, or BadRequest when the path is known but a parameter is not
 * acceptable. parseApiCall compares the fixed paths first, then splits off a test id and looks at
 * what follows it. The helpers above it read one parameter each and treat an empty value as not
 * given.
 */
#include "dashboard/api_request.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/number_text.h"
#include "lab/chart_points.h"
#include "lab/compare_queries.h"

namespace vez::dashboard {
namespace {

// A whole number within [low, high], or `fallback` when the parameter is not given.
long long integer(const Target& t, const char* name, long long fallback, long long low,
                  long long high) {
    const auto text = t.param(name);
    // The fallback is returned unchecked, so callers can pass a value outside the range to
    // recognise a missing parameter.
    if (!text || text->empty()) return fallback;
    const auto v = parseInteger(*text);
    if (!v || *v < low || *v > high) {
        throw BadRequest(std::string("«") + name + "»: целое от " + std::to_string(low) + " до " +
                         std::to_string(high) + ", а не «" + *text + "»");
    }
    return *v;
}

std::optional<double> real(const Target& t, const char* name) {
    const auto text = t.param(name);
    // nullopt leaves the bound open, to be filled from the test's own time range when the call is
    // answered.
    if (!text || text->empty()) return std::nullopt;
    const auto v = parseNumber(*text);
    if (!v) throw BadRequest(std::string("«") + name + "»: число, а не «" + *text + "»");
    return v;
}

// A day of the calendar as YYYY-MM-DD, the year from 1 on.
std::optional<std::string> date(const Target& t, const char* name) {
    const auto text = t.param(name);
    if (!text || text->empty()) return std::nullopt;
    const std::string& d = *text;
    const bool shape = d.size() == 10 && d[4] == '-' && d[7] == '-';
    const auto y = shape ? parseInteger(d.substr(0, 4)) : std::nullopt;
    const auto m = shape ? parseInteger(d.substr(5, 2)) : std::nullopt;
    const auto day = shape ? parseInteger(d.substr(8, 2)) : std::nullopt;
    // Only digits and hyphens may remain, whatever else parseInteger would accept.
    const bool digits = shape && d.find_first_not_of("0123456789-") == std::string::npos;
    // The range tests come first, so the calendar types are built from sensible numbers only.
    // 2024-02-30 passes them and is refused by ok().
    if (!digits || !y || !m || !day || *y < 1 || *m < 1 || *m > 12 || *day < 1 || *day > 31 ||
        !std::chrono::year_month_day(std::chrono::year(static_cast<int>(*y)),
                                     std::chrono::month(static_cast<unsigned>(*m)),
                                     std::chrono::day(static_cast<unsigned>(*day)))
             .ok()) {
        throw BadRequest(std::string("«") + name + "»: дата ГГГГ-ММ-ДД, а не «" + d + "»");
    }
    return d;
}

// The id of "/api/tests/{id}" and what follows it ("" or "/points" and so on).
std::optional<std::pair<long long, std::string_view>> testPath(std::string_view path) {
    constexpr std::string_view kPrefix = "/api/tests/";
    if (path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    path.remove_prefix(kPrefix.size());
    // find_first_not_of gives npos when digits run to the end, and min turns that into the length.
    // "/api/tests/42/points" yields 42 and "/points".
    const std::size_t digits = std::min(path.find_first_not_of("0123456789"), path.size());
    // Eighteen digits always fit into a long long; a longer id is treated as an unknown path, not
    // as an error.
    if (digits == 0 || digits > 18) return std::nullopt;
    const auto id = parseInteger(path.substr(0, digits));
    if (!id) return std::nullopt;
    // The rest is a view into the caller's path and is valid only as long as that is.
    return std::pair{*id, path.substr(digits)};
}

std::optional<analysis::CsvKind> csvKind(std::string_view which) {
    if (which == "points") return analysis::CsvKind::Points;
    if (which == "cycles") return analysis::CsvKind::Cycles;
    if (which == "dqdv") return analysis::CsvKind::Dqdv;
    if (which == "dvdq") return analysis::CsvKind::Dvdq;
    return std::nullopt;
}

// "1,5,10": the tests compared, each once, in the order given.
std::vector<long long> testList(const Target& t) {
    const std::string text = t.param("tests").value_or("");
    std::vector<long long> tests;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto id = parseInteger(std::string_view(text).substr(from, comma - from));
        if (!id || *id <= 0) throw BadRequest("«tests»: номера испытаний через запятую");
        // Repeats are dropped before the limit is applied: "1,1,5" counts as two tests.
        if (std::find(tests.begin(), tests.end(), *id) == tests.end()) tests.push_back(*id);
        // After the last number this is one past the size, which ends the loop. A trailing comma
        // lands exactly on the size and is accepted too.
        from = comma + 1;
    }
    if (tests.empty()) throw BadRequest("нужны «tests»");
    if (tests.size() > lab::kMostCompared) {
        throw BadRequest("не больше " + std::to_string(lab::kMostCompared) + " испытаний");
    }
    return tests;
}

}  // namespace

std::optional<ApiCall> parseApiCall(const Target& t) {
    if (t.path == "/api/overview") return OverviewCall{};
    if (t.path == "/api/tests") {
        lab::TestSearch s;
        s.object = t.param("object").value_or("");
        s.analyzer = t.param("analyzer").value_or("");
        // 0 lies outside 1 to 8 and so means that no channel was given.
        s.channel = static_cast<int>(integer(t, "channel", 0, 1, 8));
        s.from = date(t, "from");
        s.to = date(t, "to");
        s.limit = integer(t, "limit", 100, 1, 1000);
        s.offset = integer(t, "offset", 0, 0, 1LL << 40);
        return TestsCall{std::move(s)};
    }
    if (t.path == "/api/events") {
        lab::EventPage page;
        page.limit = integer(t, "limit", 200, 1, 1000);
        // Likewise 0 here: a given value starts at 1.
        page.before = integer(t, "before", 0, 1, std::numeric_limits<std::int64_t>::max());
        return EventsCall{page};
    }
    if (t.path == "/api/alerts") {
        return AlertsCall{static_cast<int>(integer(t, "limit", 200, 1, 1000))};
    }
    if (t.path == "/api/cells") return CellsCall{t.param("batch")};
    constexpr std::string_view kCell = "/api/cells/";
    // Requires at least one character after the prefix; everything behind it, further slashes
    // included, is the cell's identifier.
    if (t.path.size() > kCell.size() && t.path.compare(0, kCell.size(), kCell) == 0) {
        return CellCall{t.path.substr(kCell.size())};
    }
    if (t.path == "/api/compare") {
        // A batch wins over "tests", which is then not even parsed.
        if (const auto batch = t.param("batch")) return CompareCall{{}, *batch};
        return CompareCall{testList(t), std::nullopt};
    }
    const auto test = testPath(t.path);
    if (!test) return std::nullopt;
    // From here on the path has a valid id, and only the remainder decides the call.
    const auto [id, rest] = *test;
    if (rest.empty()) return TestCall{id};
    if (rest == "/bdf") return BdfCall{id, t.param("institution").value_or("lab")};
    if (rest == "/cycles") return CyclesCall{id};
    if (rest == "/points") {
        PointsCall c;
        c.test = id;
        c.width = static_cast<int>(integer(t, "width", 1000, 1, lab::kMaxChartWidth));
        c.from = real(t, "from");
        c.to = real(t, "to");
        // Catches a reversed range before any query, but only when both ends are given; with one
        // end the test's own times are needed.
        if (c.from && c.to && !(*c.from <= *c.to)) throw BadRequest("«from» после «to»");
        return c;
    }
    if (rest == "/dqdv") {
        // A cycle number as the database keeps it: a 32-bit integer.
        const long long cycle =
            integer(t, "cycle", -1, 0, std::numeric_limits<std::int32_t>::max());
        // The fallback of -1 is below the accepted range, so it can only mean that the parameter
        // is missing, and there is no default cycle to fall back on.
        if (cycle < 0) throw BadRequest("нужен «cycle»");
        return DqdvCall{id, cycle};
    }
    constexpr std::string_view kCsv = "/csv/";
    if (rest.substr(0, kCsv.size()) == kCsv) {
        // An unknown kind falls through to the final nullopt, like any other unknown path.
        if (const auto kind = csvKind(rest.substr(kCsv.size()))) return CsvCall{id, *kind};
    }
    return std::nullopt;
}

}  // namespace vez::dashboard
