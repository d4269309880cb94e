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
    const std::string log = (dir_ / "recorder.log").string();
    const std::vector<std::string> base = {"--dir", dir_.string(), "--port",
                                           std::to_string(sim.port())};
    std::vector<std::string> first = base;
    first.insert(first.end(), {"--start", "1=" + (dir_ / "cap.txt").string()});
    const auto waitFor = [&](const std::string& what, std::size_t from) {
        for (int i = 0; i < 300 && text(log).find(what, from) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return text(log).find(what, from) != std::string::npos;
    };
    {
        test::RecorderProcess recorder(first, log);
        ASSERT_TRUE(waitFor("channel 1 started", 0)) << text(log);
        // Points reach the files before the stop.
        for (int i = 0; i < 100 && !fs::exists(dir_ / "cap-00000001.txt"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(recorder.stop(SIGTERM), 0);
    }
    EXPECT_NE(text(log).find("stopped; settings saved"), std::string::npos);
    const auto recorded = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename().string().rfind("cap-0", 0) == 0) bytes += entry.file_size();
        }
        return bytes;
    };
    const auto before = recorded();
    {
        test::RecorderProcess recorder(base, log);
        for (int i = 0; i < 300 && recorded() <= before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_GT(recorded(), before) << "recording goes on after the restart";
        EXPECT_EQ(recorder.stop(SIGTERM), 0);
    }
    EXPECT_TRUE(fs::exists(dir_ / "Recording.chk"));
}

}  // namespace
}  // namespace vez
