#include "lab/row_json.h"

#include "core/number_text.h"

namespace vez::lab {

using nlohmann::json;

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed since forever.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat8 = 701, kInt2Array = 1005;

json arrayOfIntegers(const std::string& text) {
    json out = json::array();
    std::size_t k = 1;  // after "{"
    while (k < text.size()) {
        const std::size_t end = text.find_first_of(",}", k);
        if (end == std::string::npos || end == k) break;
        out.push_back(parseInteger(std::string_view(text).substr(k, end - k)).value_or(0));
        k = end + 1;
    }
    return out;
}

}  // namespace

// A row as an object named by the query's columns, each value in its JSON type.
json rowJson(const PgResult& r, int row) {
    json out = json::object();
    for (int c = 0; c < r.columns(); ++c) {
        json& v = out[r.name(c)];
        if (r.isNull(row, c)) continue;  // stays null
        switch (r.type(c)) {
            case kBool:
                v = r.text(row, c) == "t";
                break;
            case kInt2:
            case kInt4:
            case kInt8:
                v = r.integer(row, c);
                break;
            case kFloat8:
                v = r.real(row, c);
                break;
            case kInt2Array:
                v = arrayOfIntegers(r.text(row, c));
                break;
            default:
                v = r.text(row, c);
                break;
        }
    }
    return out;
}

json rowsJson(const PgResult& r) {
    json out = json::array();
    for (int k = 0; k < r.rows(); ++k) out.push_back(rowJson(r, k));
    return out;
}

// A time as the pages take it: ISO 8601 in UTC.
std::string iso(const std::string& column, const std::string& as) {
    return "to_char(" + column + " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') AS " + as;
}

}  // namespace vez::lab
