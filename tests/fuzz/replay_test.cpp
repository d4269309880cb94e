// Every seed and every input that once failed, of every fuzz target, through the
// target's own code: a crash stops the test, a throw or a non-zero return fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace vez::fuzz {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    Target run;
};

const Case kTargets[] = {
    {"checkpoint_fuzz", checkpointFuzz}, {"control_fuzz", controlFuzz},
    {"clk_fuzz", clkFuzz},           {"dashboard_fuzz", dashboardFuzz}, {"lab_fuzz", labFuzz},
    {"meter_fuzz", meterFuzz},       {"prg_fuzz", prgFuzz},
    {"raw_fuzz", rawFuzz},           {"record_fuzz", recordFuzz}, {"scan_fuzz", scanFuzz},
    {"settings_fuzz", settingsFuzz}, {"status_fuzz", statusFuzz}, {"switch_fuzz", switchFuzz},
};

// Failures name the target rather than the bytes of its row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const fs::path kFuzzDir = fs::path(VEZ_SOURCE_DIR) / "fuzz";

// In name order, so that targets that keep state between inputs replay the same way.
// A directory that git keeps empty holds only a hidden placeholder.
std::vector<fs::path> inputs(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().front() != '.') files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzReplay, EveryKeptInputRunsCleanly) {
    const Case& target = GetParam();
    const auto seeds = inputs(kFuzzDir / "seeds" / target.name);
    EXPECT_FALSE(seeds.empty()) << "no seeds for " << target.name;
    auto all = seeds;
    const auto regressions = inputs(kFuzzDir / "regressions" / target.name);
    all.insert(all.end(), regressions.begin(), regressions.end());
    for (const fs::path& file : all) {
        const auto bytes = bytesOf(file);
        int result = -1;
        EXPECT_NO_THROW(result = target.run(bytes.data(), bytes.size())) << file;
        EXPECT_EQ(result, 0) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// A target added to fuzz/ without seeds or without a row above would go unreplayed.
TEST(FuzzTargets, EverySourceHasSeedsAndIsReplayed) {
    std::set<std::string> sources, seedDirs, replayed;
    for (const auto& entry : fs::directory_iterator(kFuzzDir)) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".cpp" && name.ends_with("_fuzz")) sources.insert(name);
    }
    for (const auto& entry : fs::directory_iterator(kFuzzDir / "seeds")) {
        seedDirs.insert(entry.path().filename().string());
    }
    for (const Case& c : kTargets) replayed.insert(c.name);
    EXPECT_EQ(sources, replayed);
    EXPECT_EQ(seedDirs, replayed);
}

}  // namespace
}  // namespace vez::fuzz
