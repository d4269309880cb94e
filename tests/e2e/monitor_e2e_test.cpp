#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim_process.h"

namespace vez {
namespace {

std::vector<std::string> outputLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[8192];
    while (std::fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
    ::pclose(p);
    return lines;
}

// vezctl monitor --json against a two-channel analyzer: one object a second with the
// device fields and eight channel objects, the link up and the clock running.
TEST(VezctlMonitor, PrintsOneJsonObjectASecondWithTheLiveState) {
    test::SimProcess sim({"--model", "VUR-02"});
    ASSERT_GT(sim.port(), 0);
    const auto lines = outputLines(std::string(VEZCTL_PATH) +
                                   " monitor --host 127.0.0.2 --port " + std::to_string(sim.port()) +
                                   " --seconds 3 --json");
    ASSERT_GE(lines.size(), 2u);
    const std::string& last = lines.back();
    for (const char* field : {"\"link\":true", "\"deviceType\":20", "\"channelCount\":2",
                              "\"clockTicks\":", "\"recordsWaiting\":0", "\"channels\":[{"}) {
        EXPECT_NE(last.find(field), std::string::npos) << field << " in " << last;
    }
    std::size_t channels = 0;
    for (std::size_t at = last.find("\"modeText\":\"ПРОСТОЙ\""); at != std::string::npos;
         at = last.find("\"modeText\":\"ПРОСТОЙ\"", at + 1)) {
        ++channels;
    }
    EXPECT_GE(channels, 2u) << "both channels of the analyzer idle";
    for (const char* field : {"\"mode\":", "\"cycle\":", "\"step\":", "\"voltage\":", "\"current\":",
                              "\"rangeCode\":", "\"esr\":"}) {
        EXPECT_NE(last.find(field), std::string::npos) << field;
    }
    EXPECT_EQ(last.back(), '\n');
    EXPECT_EQ(last[0], '{');
}

}  // namespace
}  // namespace vez
