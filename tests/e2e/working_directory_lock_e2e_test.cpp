#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_text.h"
#include "platform/file_lock.h"
#include "recorder_process.h"
#include "scratch_dir.h"
#include "sim_process.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string said;
};

// `command` run by the shell with its output in `out`; a command that does not end within
// 20 s is ended (status 124), so that one that waits for good fails instead of hanging.
Ran runBounded(const std::string& command, const std::string& out) {
    const int st = std::system(("timeout 20 " + command + " >" + out + " 2>&1").c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, testing::slurp(out)};
}

std::uintmax_t rawBytes(const fs::path& dir) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("cap-", 0) == 0) bytes += entry.file_size();
    }
    return bytes;
}

// A second `vezctl record --dir D` beside a running one cut the first one's lines at its start,
// then both wrote the same RAW parts. The second recorder, a window and `vezctl settings` in D
// are refused at once, naming the holder; the first records on untouched, and once it has
// ended the directory is free again.
TEST(WorkingDirectoryLock, ASecondRecorderOnOneDirectoryIsRefusedAtOnceNamingTheFirst) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string d = dir.string();
    const std::string prg = std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg";
    ASSERT_EQ(runBounded(std::string(VEZCTL_PATH) + " settings --dir " + d +
                             " --host 127.0.0.2 --prg " + prg,
                         scratch.file("settings.txt"))
                  .status,
              0);
    test::SimProcess sim({"--speed", "50", "--cell", "supercap"});
    ASSERT_GT(sim.port(), 0);
    const std::string port = std::to_string(sim.port());
    const std::string log = scratch.file("first.log");
    test::RecorderProcess first({"--dir", d, "--port", port, "--start", "1=" + d + "/cap.txt"},
                                log);
    ASSERT_TRUE(test::logSays(log, "channel 1 started", std::chrono::seconds(30)))
        << testing::slurp(log);
    const std::string holder = "held by process " + std::to_string(first.pid());

    struct Case {
        std::string command;
        std::string says;
    };
    std::vector<Case> cases = {
        {std::string(VEZCTL_PATH) + " record --dir " + d + " --port " + port,
         "vezctl record: the working directory " + d + " is in use: " + holder},
        {std::string(VEZCTL_PATH) + " settings --dir " + d + " --manual",
         "vezctl settings: the working directory " + d + " is in use: " + holder},
    };
#ifdef VEZ_PATH
    cases.push_back({"env -C " + d + " QT_QPA_PLATFORM=offscreen " + VEZ_PATH,
                     "vez: the working directory is in use (" + holder + ")"});
#endif
    for (const Case& c : cases) {
        const std::uintmax_t before = rawBytes(dir);
        const Ran second = runBounded(c.command, scratch.file("second.txt"));
        EXPECT_EQ(second.status, 1) << c.command << "\n" << second.said;
        EXPECT_NE(second.said.find(c.says), std::string::npos) << second.said;
        EXPECT_TRUE(first.running());
        EXPECT_GE(rawBytes(dir), before) << "no line of the first recorder was cut";
    }
    EXPECT_EQ(first.stop(SIGTERM), 0);
    EXPECT_EQ(testing::slurp(log).find("отрезано"), std::string::npos) << testing::slurp(log);
    EXPECT_FALSE(fs::exists(dir / "vez.lock")) << "an ended recorder leaves no lock file";

    const std::string again = scratch.file("again.log");
    test::RecorderProcess next({"--dir", d, "--port", port}, again);
    EXPECT_TRUE(test::logSays(again, "recording from", std::chrono::seconds(30)))
        << testing::slurp(again);
    EXPECT_EQ(next.stop(SIGTERM), 0) << testing::slurp(again);
}

// `vezctl run` into the files another process records is refused before the analyzer hears of
// it, naming that process.
TEST(WorkingDirectoryLock, ARunIntoResultFilesAnotherProcessRecordsIsRefusedNamingIt) {
    const testing::ScratchDir scratch;
    const FileLock held(scratch.file("cap.lock"));
    ASSERT_TRUE(held.held()) << held.refusal();
    const std::string prg = std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg";
    const Ran run =
        runBounded(std::string(VEZCTL_PATH) + " run --host 127.0.0.2 --port 1" +
                       " --channel 1 --prg " + prg + " --out " + scratch.file("cap.txt"),
                   scratch.file("run.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.said.find("vezctl run: " + scratch.file("cap.txt") +
                      " is being recorded already: held by process " + std::to_string(::getpid())),
        std::string::npos)
        << run.said;
}

}  // namespace
}  // namespace vez
