#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/settings_file.h"
#include "program/editor.h"
#include "program/prg_file.h"
#include "recording/raw_columns.h"
#include "recorder_process.h"
#include "sim_process.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

class VezctlRecord : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vez_record_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // DIR/Settings.bin naming the analyzer at `host` (none when empty), channel 1's program
    // the supercapacitor example.
    void writeSettings(const std::string& host) {
        Station s;
        applyDesignDefaults(s);
        s.app.settingsDir = dir_.string();
        s.analyzer.address = host;
        ASSERT_TRUE(loadProgramInto(
            s, 0, std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg"));
        showProgram(s, 0);
        s.app.ready = true;
        saveSettings(s);
    }
    std::string text(const fs::path& path) const {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string log() const { return (dir_ / "recorder.log").string(); }
    std::vector<std::string> args(const test::SimProcess& sim) const {
        return {"--dir", dir_.string(), "--port", std::to_string(sim.port())};
    }
    // Whether the recorders' log holds `what` after byte `from`, within half a minute.
    bool waitFor(const std::string& what, std::size_t from) const {
        for (int i = 0; i < 300 && text(log()).find(what, from) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return text(log()).find(what, from) != std::string::npos;
    }
    // The RAW part of DIR/cap.txt being written; empty before the first.
    fs::path lastPart() const {
        fs::path part;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("cap-0", 0) == 0 && entry.path() > part) part = entry.path();
        }
        return part;
    }
    // The last point in the RAW parts; empty before the first.
    std::string lastPointLine() const {
        const fs::path part = lastPart();
        std::istringstream lines(part.empty() ? std::string() : text(part));
        std::string line, last;
        while (std::getline(lines, line)) {
            if (readInteger(line, kCycleColumn)) last = line;
        }
        return last;
    }
    // Channel 1 started into DIR/cap.txt and recorded until its points reach the files, then
    // stopped as systemd stops it.
    void recordAWhile(const test::SimProcess& sim) {
        std::vector<std::string> first = args(sim);
        first.insert(first.end(), {"--start", "1=" + (dir_ / "cap.txt").string()});
        test::RecorderProcess recorder(first, log());
        ASSERT_TRUE(waitFor("channel 1 started", 0)) << text(log());
        for (int i = 0; i < 100 && lastPointLine().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(recorder.stop(SIGTERM), 0);
    }
    fs::path dir_;
};

TEST_F(VezctlRecord, RefusesWhatItCannotUseWithAClearMessage) {
    struct Case {
        std::string args;
        bool settings;
        int status;
        std::string message;
    };
    const std::string d = dir_.string();
    const std::vector<Case> cases = {
        {"--dir " + d, false, 1, "Settings.bin does not exist"},
        {"--dir " + d, true, 1, "names no analyzer"},
        {"--dir " + d + " --start 9=" + d + "/a.txt", true, 2, "--start takes N=NAME.txt"},
        {"--dir " + d + " --start 1=" + d + "/a.csv", true, 2, "--start takes N=NAME.txt"},
        {"--start 1=" + d + "/a.txt", true, 2, "--dir"},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / kSettingsFileName);
        if (c.settings) writeSettings("");
        const fs::path out = dir_ / "out.txt";
        const std::string command =
            std::string(VEZCTL_PATH) + " record " + c.args + " > " + out.string() + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
        EXPECT_NE(text(out).find(c.message), std::string::npos) << c.args << "\n" << text(out);
    }
}

// Started under systemd, stopped with SIGTERM, started again: the test goes on in the same
// result files, and the settings say so.
TEST_F(VezctlRecord, SigtermClosesTheFilesAndARestartGoesOnRecording) {
    writeSettings("127.0.0.2");
    test::SimProcess sim({"--speed", "50", "--cell", "supercap"});
    recordAWhile(sim);
    EXPECT_NE(text(log()).find("stopped; settings saved"), std::string::npos);
    const auto recorded = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename().string().rfind("cap-0", 0) == 0) bytes += entry.file_size();
        }
        return bytes;
    };
    const auto before = recorded();
    {
        test::RecorderProcess recorder(args(sim), log());
        for (int i = 0; i < 300 && recorded() <= before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_GT(recorded(), before) << "recording goes on after the restart";
        EXPECT_EQ(recorder.stop(SIGTERM), 0);
    }
    EXPECT_TRUE(fs::exists(dir_ / "Recording.chk"));
}

// After a restart the report printed until the link was up said "cycle 0 step 1" beside the
// file being recorded: it says where recording stopped, the last point in the files.
TEST_F(VezctlRecord, UntilTheLinkIsUpTheReportShowsWhereRecordingStopped) {
    writeSettings("127.0.0.2");
    std::vector<std::string> restart;
    {
        test::SimProcess sim({"--speed", "50", "--cell", "supercap"});
        recordAWhile(sim);
        restart = args(sim);
    }  // the analyzer is gone: the link stays down
    const std::string last = lastPointLine();
    const auto cycle = readInteger(last, kCycleColumn);
    const auto step = readInteger(last, kStepColumn);
    ASSERT_TRUE(cycle && step) << "no point recorded";

    const std::size_t from = text(log()).size();
    test::RecorderProcess recorder(restart, log());
    ASSERT_TRUE(waitFor("  channel 1  ", from)) << text(log());
    const std::string report = text(log()).substr(text(log()).find("  channel 1  ", from));
    EXPECT_EQ(report.substr(0, report.find('\n')),
              "  channel 1  cycle " + std::to_string(*cycle) + "  step " + std::to_string(*step) +
                  "  points 0  " + lastPart().string());
    EXPECT_EQ(recorder.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace vez
