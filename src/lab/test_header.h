#pragma once
// What a test's headers say of it, for the lab's table of tests, and what makes it itself (with
// its files' place): its CLK header with the start time, or, for a test without a CLK file, the
// header of its first RAW part with its first point. Read twice or followed by two ingesters, a
// test is the same; a new test under reused file names is another.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vez::lab {

struct TestHeader {
    std::string model;          // "DUR-08"; empty for a device the workstation did not know
    std::string address;        // the analyzer's address
    std::vector<int> channels;  // the channel (the master) first, then its slaves
    std::string objectName;
    std::string program;                 // the header's program lines, one per line
    std::string startedAt;               // ISO 8601 in UTC; empty when the header gives no start
    std::optional<std::time_t> started;  // the same moment
    std::string birth;                   // the lines that make the test itself
};

// From the first bytes of the test's CLK file (`clk`) or of its first RAW part. nullopt while
// they do not hold the whole header (and, for a RAW part, its first point).
std::optional<TestHeader> readTestHeader(std::string_view front, bool clk);

// "dd.mm.yyyy hh:mm:ss" in this computer's time zone (as the workstation writes its start and
// stop times); nullopt when it does not read.
std::optional<std::time_t> localTime(std::string_view text);
// ISO 8601 in UTC.
std::string utcText(std::time_t t);

}  // namespace vez::lab
