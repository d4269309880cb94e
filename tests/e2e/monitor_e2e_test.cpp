#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../vezctl/run_vezctl.h"
#include "core/live_state.h"
#include "scratch_dir.h"
#include "sim/cell.h"
#include "sim/units.h"
#include "sim_process.h"

namespace vez {
namespace {

using nlohmann::json;

std::vector<std::string> keys(const json& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items()) names.push_back(name);
    return names;  // sorted, as json objects keep them
}

// One channel object: every field of its type; an analyzer's channel idles on the cell,
// a slot beyond the analyzer's channels holds nothing.
void expectChannel(const json& ch, bool present, double cellVolts) {
    EXPECT_EQ(keys(ch), (std::vector<std::string>{"current", "cycle", "esr", "mode", "modeText",
                                                  "rangeCode", "step", "voltage"}));
    for (const char* integer : {"mode", "cycle", "step", "rangeCode"}) {
        EXPECT_TRUE(ch.at(integer).is_number_unsigned()) << integer;
    }
    EXPECT_TRUE(ch.at("modeText").is_string());
    for (const char* measured : {"voltage", "current", "esr"}) {
        EXPECT_TRUE(ch.at(measured).is_number()) << measured;
    }
    EXPECT_EQ(ch.value("mode", -1), present ? kModeIdle : 0);
    EXPECT_EQ(ch.value("modeText", ""), present ? "ПРОСТОЙ" : "ИНИЦИАЛИЗ.");
    EXPECT_EQ(ch.value("cycle", -1), 0);
    EXPECT_EQ(ch.value("step", -1), 0);
    // The cell's own voltage, within the channel's sensor error (gain 5e-4, offset 2 mV).
    EXPECT_NEAR(ch.value("voltage", -1.0), present ? cellVolts : 0.0, 0.005);
    EXPECT_EQ(ch.value("current", -1.0), 0.0);
    EXPECT_EQ(ch.value("esr", -1.0), 0.0);
    // An idle channel rests on its finest range.
    EXPECT_EQ(ch.value("rangeCode", -1), present ? sim::kRangeCount - 1 : 0);
}

// vezctl monitor --json against a two-channel analyzer whose channels idle on half-charged
// Li-ion cells: every line one JSON object of the device fields and eight channel objects.
// Once the link is up it stays up, and the device clock runs on from line to line.
TEST(VezctlMonitor, PrintsOneJsonObjectASecondWithTheLiveState) {
    test::SimProcess sim({"--model", "VUR-02"});
    ASSERT_GT(sim.port(), 0);
    const vez::testing::ScratchDir dir;
    VezctlProcess monitor(
        "monitor --host 127.0.0.2 --port " + std::to_string(sim.port()) + " --json",
        dir.file("err.txt"));
    const double cellVolts =
        sim::Cell(sim::defaultCell(sim::Chemistry::LiIon), 1).openCircuitVoltage();

    // Three lines from the one where the link came up.
    int linked = 0;
    std::uint64_t lastClock = 0;
    while (linked < 3) {
        const auto line = monitor.nextLine();
        ASSERT_TRUE(line) << "the monitor ended: " << slurp(dir.file("err.txt"));
        const json j = json::parse(*line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << *line;
        if (linked == 0 && !j.value("link", false)) continue;  // still connecting
        ++linked;
        SCOPED_TRACE(*line);
        EXPECT_EQ(keys(j), (std::vector<std::string>{"channelCount", "channels", "clockTicks",
                                                     "deviceType", "link", "recordsWaiting"}));
        EXPECT_EQ(j.value("link", false), true) << "the link stays up";
        EXPECT_EQ(j.value("deviceType", 0), 20) << "VUR-02";
        EXPECT_EQ(j.value("channelCount", 0), 2);
        EXPECT_EQ(j.value("recordsWaiting", -1), 0) << "nothing is recorded";
        ASSERT_TRUE(j.at("clockTicks").is_number_unsigned());
        const auto clock = j.at("clockTicks").get<std::uint64_t>();
        EXPECT_GT(clock, lastClock) << "the device clock runs";
        lastClock = clock;
        ASSERT_TRUE(j.at("channels").is_array());
        ASSERT_EQ(j.at("channels").size(), static_cast<std::size_t>(kChannels));
        for (int c = 0; c < kChannels; ++c) {
            SCOPED_TRACE(c + 1);
            expectChannel(j.at("channels").at(c), c < 2, cellVolts);
        }
    }
    monitor.interrupt();
    EXPECT_EQ(monitor.wait().status, 0) << "Ctrl-C ends it";
}

}  // namespace
}  // namespace vez
