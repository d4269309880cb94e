#include "recording/checkpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/settings_file.h"
#include "recording/result_files.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;

// Sixteen cycles of a discharge and a charge, four points to a frame. Under the logarithmic
// save rule with 20 cycles, cycles 11, 13 and 15 live only in memory.
std::vector<std::vector<MeasuredPoint>> testFrames() {
    std::vector<std::vector<MeasuredPoint>> frames(1);
    for (std::uint32_t cycle = 1; cycle <= 16; ++cycle) {
        for (std::uint8_t step = 0; step < 2; ++step) {
            for (int k = 1; k <= 6; ++k) {
                const bool discharge = step == 0;
                if (frames.back().size() == 4) frames.emplace_back();
                frames.back().push_back(MeasuredPoint{
                    0, cycle, step, static_cast<std::uint8_t>(discharge ? 11 : 23), k * 10.0 + 0.3,
                    discharge ? 4.0 - 0.013 * k - 0.001 * cycle : 3.7 + 0.0021 * k,
                    discharge ? -1.0 - 0.0007 * k : 0.5 + 0.0003 * k, k == 3 ? 0.0123 + cycle * 1e-4 : 0.0});
            }
        }
    }
    return frames;
}

// The checkpoint with channel 1's step charge, the tenth line of its section, replaced.
std::string withStepCharge(std::string text, const std::string& value) {
    std::size_t at = text.find("channel 1\n");
    for (int line = 0; line < 9; ++line) at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, value);
}

// How the workstation was killed, relative to the frame it was handling.
enum class Kill {
    AfterCommit,     // the checkpoint written, the acknowledgement not yet sent
    BeforeCommit,    // the lines flushed, the checkpoint not yet written
};

class CheckpointTest : public RecordingTest {
protected:
    // Channel 1's test under the logarithmic rule, recorded from the settings directory `sub`,
    // whose Settings.bin is saved once, just after the start.
    void startIn(const std::string& sub) {
        settingsDir = dir_ / sub;
        fs::create_directories(settingsDir);
        station.app.settingsDir = settingsDir.string();
        program().cyclesText = "20";
        station.requests.cycles[0] = 20;
        program().saveLog = true;
        program().saveEvery = 12;
        // ESR pulses scale the discharge's current and carry its codes across steps.
        step(0).esrPeriodCode = 3;
        step(0).esrDurationCode = 5;
        chooseAndStart(sub + "/cell");
        station.app.ready = true;
        saveSettings(station);
        messages();
    }
    // The process dies; a new one starts from the settings directory as the window does,
    // and the analyzer's model is known again before its frames come.
    void restart() {
        station = Station();
        applyDesignDefaults(station);
        loadSettings(station, settingsDir.string());
        installRecording(station);
        restoreRecording(station);
        station.app.ready = true;
        station.device.deviceType = 21;
    }
    // Every result file of the run, by name.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::directory_iterator(settingsDir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("cell", 0) == 0) {
                out[name] = fileBytes(fs::relative(entry.path(), dir_).string());
            }
        }
        return out;
    }
    fs::path settingsDir;
};

TEST_F(CheckpointTest, AWorkstationKilledAtAnyFrameRecordsExactlyWhatAnUninterruptedOneDoes) {
    const auto frames = testFrames();
    startIn("whole");
    for (const auto& frame : frames) feedFrame(frame);
    const auto expected = files();
    ASSERT_TRUE(expected.count("cell-00000012.txt"));
    ASSERT_FALSE(expected.count("cell-00000011.txt")) << "cycle 11 must be one the rule drops";
    ASSERT_TRUE(expected.count("cell-CLK.txt"));

    // Kills in saved and unsaved cycles, at cycle and step changes and in between.
    const std::map<std::size_t, Kill> kills = {
        {3, Kill::AfterCommit},   {7, Kill::BeforeCommit}, {29, Kill::BeforeCommit},
        {30, Kill::AfterCommit},  {32, Kill::BeforeCommit}, {33, Kill::AfterCommit},
        {37, Kill::BeforeCommit}, {38, Kill::AfterCommit},  {41, Kill::BeforeCommit},
        {44, Kill::AfterCommit},  {45, Kill::BeforeCommit}};
    setUpStation();
    startIn("killed");
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto kill = kills.find(f);
        if (kill == kills.end()) {
            feedFrame(frames[f]);
            continue;
        }
        for (const MeasuredPoint& p : frames[f]) station.hooks.processMeasuredPoint(station, p);
        if (kill->second == Kill::AfterCommit) {
            station.hooks.recordFrameDone(station);
        } else {
            flushResultFiles(station);
        }
        restart();
        // Lines past the checkpoint are cut, and said so; none are after a commit.
        for (const std::string& m : messages()) {
            EXPECT_EQ(kill->second, Kill::BeforeCommit) << "frame " << f << ": " << m;
            EXPECT_THAT(m, ::testing::StartsWith("  Канал №1: отрезано строк, записанных после "
                                                 "контрольной точки: "))
                << "frame " << f;
        }
        // Never acknowledged: the analyzer sends the frame again.
        feedFrame(frames[f]);
    }
    const auto got = files();
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got.at(name), bytes) << name;
    }
}

TEST_F(CheckpointTest, ACheckpointOfAnotherTestOrADamagedOneIsNotApplied) {
    startIn("run");
    const auto frames = testFrames();
    for (std::size_t f = 0; f < 20; ++f) feedFrame(frames[f]);
    const fs::path checkpoint = settingsDir / kCheckpointFileName;
    const std::string written = fileBytes(fs::relative(checkpoint, dir_).string());
    ASSERT_NE(written.find("cell-00000007.txt"), std::string::npos);
    const auto partSize = fs::file_size(settingsDir / "cell-00000007.txt");

    // Lines past the checkpoint are cut only when the checkpoint is whole and of this test.
    const auto appendGarbage = [&] {
        std::ofstream(settingsDir / "cell-00000007.txt", std::ios::app) << "x\r\n";
    };
    struct Case {
        std::string name, checkpointBytes;
        bool cut, damaged;
    };
    const std::string damaged =
        "  Файл состояния записи результатов поврежден: запись продолжается по файлу настроек!";
    const std::string cutOne =
        "  Канал №1: отрезано строк, записанных после контрольной точки: 1 (Анализатор передаст "
        "их снова).";
    std::string otherTest = written;
    otherTest.replace(otherTest.find("cell-CLK.txt"), 12, "cell2-CLK.txt");
    const std::vector<Case> cases = {
        {"whole", written, true, false},
        {"another test's CLK file", otherTest, false, false},
        {"cut short", written.substr(0, written.size() / 2), false, true},
        {"a newer layout", "VEZ recording checkpoint 2" + written.substr(written.find('\n')),
         false, true},
        {"a step charge that is not a number", withStepCharge(written, "nan"), false, true},
        {"empty", "", false, true},
    };
    for (const Case& c : cases) {
        fs::resize_file(settingsDir / "cell-00000007.txt", partSize);
        appendGarbage();
        std::ofstream(checkpoint, std::ios::binary | std::ios::trunc) << c.checkpointBytes;
        restart();
        EXPECT_EQ(fs::file_size(settingsDir / "cell-00000007.txt"), c.cut ? partSize : partSize + 3)
            << c.name;
        std::vector<std::string> said;
        if (c.damaged) said.push_back(damaged);
        if (c.cut) said.push_back(cutOne);
        EXPECT_EQ(messages(), said) << c.name;
    }
}

TEST_F(CheckpointTest, ACheckpointThatCannotBeWrittenLeavesTheFrameUnacknowledged) {
    startIn("run");
    const auto frames = testFrames();
    feedFrame(frames[0]);
    const std::uint16_t acknowledged = station.device.ackFrameNumber;
    // A directory where the checkpoint would go: it cannot be replaced.
    fs::remove(settingsDir / kCheckpointFileName);
    fs::create_directories(settingsDir / (std::string(kCheckpointFileName) + ".tmp"));
    station.device.decodingFrameNumber = static_cast<std::uint16_t>(acknowledged + 1);
    const auto rawBefore = fileBytes("run/cell-00000001.txt");
    feedFrame(frames[1]);
    EXPECT_EQ(station.device.ackFrameNumber, acknowledged);
    EXPECT_EQ(fileBytes("run/cell-00000001.txt"), rawBefore);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "  Не удалось сохранить состояние записи результатов!"});
    fs::remove_all(settingsDir / (std::string(kCheckpointFileName) + ".tmp"));
    feedFrame(frames[1]);
    EXPECT_EQ(station.device.ackFrameNumber, acknowledged + 1);
    EXPECT_NE(fileBytes("run/cell-00000001.txt"), rawBefore);
}

// The analyzer repeats a frame until it hears of it, and a slow disk lets copies pile up: a
// copy whose points were all taken is acknowledged without committing the checkpoint again.
TEST_F(CheckpointTest, ACopyOfATakenFrameIsAcknowledgedWithoutANewCommit) {
    startIn("run");
    const auto frames = testFrames();
    const auto inode = [&] {
        struct stat st {};
        return ::stat((settingsDir / kCheckpointFileName).c_str(), &st) == 0 ? st.st_ino : 0;
    };
    station.device.decodingFrameNumber = 7;
    feedFrame(frames[0]);
    const auto committed = inode();
    ASSERT_NE(committed, 0u);
    const auto raw = fileBytes("run/cell-00000001.txt");
    for (int copy = 0; copy < 3; ++copy) {
        station.device.ackFrameNumber = 0;
        feedFrame(frames[0]);
        EXPECT_EQ(station.device.ackFrameNumber, 7);
        EXPECT_EQ(inode(), committed) << "copy " << copy;
    }
    EXPECT_EQ(fileBytes("run/cell-00000001.txt"), raw);
    station.device.decodingFrameNumber = 8;
    feedFrame(frames[1]);
    EXPECT_EQ(station.device.ackFrameNumber, 8);
    EXPECT_NE(inode(), committed) << "a frame with new points is committed";
}

}  // namespace
}  // namespace vez::testing
