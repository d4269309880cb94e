#pragma once
// A request's target decoded: the path and the query's names and values as valid UTF-8 without
// NUL. Bytes from outside reach a query, a JSON answer or a log line only as such text; anything
// else is refused whole, never cut short at a NUL nor passed on to fail later.

#include <optional>
#include <string>
#include <string_view>

#include "dashboard/http_exchange.h"

namespace vez::dashboard {

struct Target {
    std::string path;
    NameValues query;
    // The first value of that name.
    std::optional<std::string> param(std::string_view name) const;
};

// nullopt for a broken %-escape or bytes that are not such text.
std::optional<Target> decodeTarget(std::string_view path, const NameValues& query);

// %XX escapes decoded (and '+' as a blank when `plusIsBlank`, as a query writes it).
std::optional<std::string> decodeText(std::string_view raw, bool plusIsBlank);

}  // namespace vez::dashboard
