#pragma once
// A JSON document with the line each of its values stands on, so that a file an operator wrote
// can be refused with the line to look at, not only with what is wrong.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vez::alerts {

struct JsonWithLines {
    nlohmann::json value;
    // JSON pointer ("/rules/0/kinds") to its 1-based line.
    std::map<std::string, int> lines;
    int lineOf(const std::string& pointer) const;
};

struct JsonProblem {
    int line = 0;
    std::string reason;
};

// The parsed document, or where and why it does not parse.
std::optional<JsonWithLines> parseJsonWithLines(std::string_view text, JsonProblem& problem);

}  // namespace vez::alerts
