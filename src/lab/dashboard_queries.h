#pragma once
// What the lab's dashboard shows, read from the schema `vez` as JSON documents: the live state of
// every analyzer, the tests found by a search, one test with its events, and the lab's events.
// Every value from outside goes to the server as a bound parameter.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "lab/pg.h"

namespace vez::lab {

// A request the dashboard cannot answer as asked; its text says why, for the one who asked.
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A live state older than this is not shown as live.
inline constexpr int kStaleSeconds = 10;

nlohmann::json overview(Pg& db);

// A query parameter by name, if the request has it.
using QueryParam = std::function<std::optional<std::string>(const std::string&)>;

// object, analyzer (parts of the names, any case), channel, from and to (dates YYYY-MM-DD),
// limit, offset. Running tests first, then the newest.
nlohmann::json findTests(Pg& db, const QueryParam& param);

// nullopt when there is no such test.
std::optional<nlohmann::json> testDetail(Pg& db, long long testId);

// limit, before (an event number: older ones only). Newest first.
nlohmann::json labEvents(Pg& db, const QueryParam& param);

// A whole number within [low, high] from a parameter, or `fallback` when it is not given.
long long integerParam(const QueryParam& param, const std::string& name, long long fallback,
                       long long low, long long high);
std::optional<double> realParam(const QueryParam& param, const std::string& name);

}  // namespace vez::lab
