#pragma once
// What the lab's dashboard shows, read from the schema `vez` as JSON documents: the live state of
// every analyzer, the tests found by a search, one test with its events, and the lab's events.
// Every value from outside goes to the server as a bound parameter.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "lab/pg.h"

namespace vez::lab {

// A live state older than this is not shown as live.
inline constexpr int kStaleSeconds = 10;

nlohmann::json overview(Pg& db);

// Tests whose names hold these parts (any case), on a channel (0: any), started within the days
// (YYYY-MM-DD, valid dates); a page of them, running tests first, then the newest.
struct TestSearch {
    std::string object, analyzer;
    int channel = 0;
    std::optional<std::string> from, to;
    long long limit = 100, offset = 0;
};
nlohmann::json findTests(Pg& db, const TestSearch& search);

// nullopt when there is no such test.
std::optional<nlohmann::json> testDetail(Pg& db, long long testId);

// Newest first; `before`: an event number, older ones only (0: from the newest).
struct EventPage {
    long long limit = 200, before = 0;
};
nlohmann::json labEvents(Pg& db, const EventPage& page);

}  // namespace vez::lab
