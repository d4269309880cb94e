// Power cuts while `vezctl record` records eight channels of vez-sim onto a file system that
// keeps only what was made durable (tests/e2e/power_cut_fs.py, on FUSE): right after a
// frame's commit, between a frame's lines reaching the disk and its checkpoint, and at any
// call, start-up included. After each cut the recorder starts again on what the disk held;
// in the end every point the analyzer stored is in the RAW parts once and every CLK line is
// there once with its figures, as if the power had never failed.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "core/durable_io.h"
#include "eight_channels.h"
#include "env_number.h"
#include "file_text.h"
#include "recording/live_state_file.h"
#include "recorder_process.h"
#include "scratch_dir.h"
#include "sim_process.h"

namespace vez {
namespace {

namespace fs = std::filesystem;
using namespace test::eight;
using testing::envNumber;
using testing::occurrences;
using testing::slurp;
using Clock = std::chrono::steady_clock;

constexpr double kSpeed = 300;

// The calls the file system counted since the cut was armed, by kind (each operation's name,
// and "ops", "data" and "commit" as it counts towards a cut), and the seconds since the last.
struct DiskCalls {
    std::map<std::string, long> calls;
    double idleSeconds = 0;
    long operator[](const std::string& kind) const {
        const auto at = calls.find(kind);
        return at == calls.end() ? 0 : at->second;
    }
};

// The file system's process: commands on its standard input, what it says on its output.
class PowerCutDisk {
public:
    PowerCutDisk(const fs::path& mountpoint, int seed) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            const std::string seedText = std::to_string(seed);
            ::execl(kPython, kPython, POWER_CUT_FS, mountpoint.c_str(), seedText.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        commands_ = in[1];
        said_ = out[0];
        // It says "ready" once mounted, however long that takes; a minute is beyond any machine.
        ready_ = waitFor("ready", 60'000);
    }
    ~PowerCutDisk() {
        if (pid_ <= 0) return;
        send("quit");
        ::close(commands_);
        ::waitpid(pid_, nullptr, 0);
        ::close(said_);
    }
    bool ready() const { return ready_; }
    void send(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(commands_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) ready_ = false;
    }
    // Reads what the file system says until `word`; false after `ms` without it. A cut said
    // while waiting for something else is kept for the next wait for it.
    bool waitFor(const std::string& word, int ms) {
        if (word == "cut" && cutSaid_) {
            cutSaid_ = false;
            return true;
        }
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (const auto line = nextLine(end)) {
            if (*line == word) return true;
            if (*line == "cut") cutSaid_ = true;
        }
        return false;
    }
    // Its counts since the last arm; nothing when it does not answer within five seconds.
    std::optional<DiskCalls> report() {
        send("report");
        const auto end = Clock::now() + std::chrono::seconds(5);
        DiskCalls counts;
        bool counted = false;
        while (const auto line = nextLine(end)) {
            std::istringstream words(*line);
            std::string first;
            words >> first;
            if (first == "cut") cutSaid_ = true;
            if (first == "report") {
                counted = true;
                for (std::string kind; words >> kind;) {
                    const auto eq = kind.find('=');
                    counts.calls[kind.substr(0, eq)] = std::stol(kind.substr(eq + 1));
                }
            }
            if (first == "idle" && counted && words >> counts.idleSeconds) return counts;
        }
        return std::nullopt;
    }

private:
    std::optional<std::string> nextLine(Clock::time_point end) {
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd p{said_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[256];
            const ssize_t n = ::read(said_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    static constexpr const char* kPython = "/usr/bin/python3";  // Debian's, with python3-fusepy
    pid_t pid_ = -1;
    int commands_ = -1, said_ = -1;
    std::string buffer_;
    bool ready_ = false, cutSaid_ = false;
};

// The last `n` lines of a text.
std::string lastLines(const std::string& text, int n) {
    std::size_t at = text.size();
    for (int k = 0; k <= n && at != std::string::npos && at > 0; ++k) at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::string describe(const DiskCalls& d) {
    std::string text;
    for (const auto& [kind, n] : d.calls) text += kind + "=" + std::to_string(n) + " ";
    return text + "(last call " + std::to_string(d.idleSeconds) + " s ago)";
}

// Calls of the armed kind that do not grow for this long mean the cut will not come: the
// recorder makes no headway towards its moment. Progress, not time, is waited on.
constexpr auto kNoHeadway = std::chrono::seconds(20);

// Waits for the armed cut while the recorder makes headway towards it. When it makes none,
// says why: the file system no longer answers, the recorder died, the link stalls (the
// recorder still touches the disk but syncs no data) or the recorder is slow (no calls).
std::optional<std::string> waitForCut(PowerCutDisk& disk, const std::string& kind,
                                      test::RecorderProcess& recorder, const fs::path& work) {
    long counted = -1, opsThen = 0;
    auto lastHeadway = Clock::now();
    for (;;) {
        if (disk.waitFor("cut", 1000)) return std::nullopt;
        const auto calls = disk.report();
        if (!calls) return "the FUSE process is stuck: it does not answer";
        if (!recorder.running()) return "the recorder died; the disk: " + describe(*calls);
        if ((*calls)[kind] > counted) {
            counted = (*calls)[kind];
            opsThen = (*calls)["ops"];
            lastHeadway = Clock::now();
            continue;
        }
        if (Clock::now() - lastHeadway < kNoHeadway) continue;
        const std::string stat = slurp("/proc/" + std::to_string(recorder.pid()) + "/stat");
        const auto state = parseLiveState(slurp(work / kLiveStateFileName));
        const std::string facts =
            "; the disk: " + describe(*calls) + "; /proc stat: " + stat.substr(0, 80) +
            "; live state: " +
            (state ? std::string(state->linkUp ? "link up" : "link down") + ", " +
                         std::to_string(state->recordsWaiting) + " records waiting"
                   : std::string("unreadable"));
        if ((*calls)["ops"] > opsThen) return "the link stalls (ops rise, data flat)" + facts;
        return "the recorder is slow (no calls for " + std::to_string(calls->idleSeconds) + " s)" +
               facts;
    }
}

TEST(PowerCut, EveryPointTheAnalyzerStoredIsRecordedOnceThroughCutsAtAnyMoment) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse on this machine";
    const testing::ScratchDir scratch;
    const fs::path mount = scratch.path() / "disk";
    fs::create_directory(mount);
    PowerCutDisk disk(mount, 5);
    ASSERT_TRUE(disk.ready()) << "the power-cut file system did not mount (python3-fusepy?)";
    const fs::path work = mount / "work", results = mount / "results";
    fs::create_directory(work);
    fs::create_directory(results);
    for (const fs::path& d : {mount, work, results}) ASSERT_TRUE(syncDirectory(d.string()));
    std::array<ChannelSetup, kChannels> setups;
    writeSettings(work, "127.0.0.2", setups);
    if (HasFatalFailure()) return;

    const fs::path truthPath = scratch.path() / "truth.txt";
    const std::string log = (scratch.path() / "recorder.log").string();
    // Real time while the tests start: a channel starts only while the analyzer holds nothing.
    test::SimProcess sim({"--speed", std::to_string(kSpeed), "--warm-up", "8", "--cells", cellList(),
                          "--truth", truthPath.string(), "--seed", "3"});
    const std::vector<std::string> base = {"--dir", work.string(), "--port",
                                           std::to_string(sim.port())};
    std::vector<std::string> first = base;
    first.insert(first.end(), {"--start", startSpec(results)});
    auto recorder = std::make_unique<test::RecorderProcess>(first, log);
    ASSERT_TRUE(test::allChannelsStarted(log, std::chrono::seconds(60))) << slurp(log);

    // The moments, drawn from a fixed seed: after the k-th commit, after the k-th sync of a
    // frame's lines, after the k-th call of any kind (a small k falls into the start-up).
    std::mt19937 random(11);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const long cuts = envNumber("VEZ_POWER_CUTS", 24);
    for (long i = 0; i < cuts; ++i) {
        const char* kinds[] = {"commit", "data", "ops"};
        const std::string kind = kinds[i % 3];
        const int k = kind == "commit" ? pick(1, 25) : kind == "data" ? pick(1, 60) : pick(1, 80);
        disk.send("arm " + kind + " " + std::to_string(k));
        if (!recorder) recorder = std::make_unique<test::RecorderProcess>(base, log);
        if (const auto late = waitForCut(disk, kind, *recorder, work)) {
            ADD_FAILURE() << "cut " << i + 1 << " (" << kind << " " << k
                          << ") did not come at its moment: " << *late
                          << "\nthe recorder said last:\n" << lastLines(slurp(log), 8);
            disk.send("cut");
            ASSERT_TRUE(disk.waitFor("cut", 10'000));
        }
        recorder->kill();
        recorder.reset();
        disk.send("reset");
        ASSERT_TRUE(disk.waitFor("reset", 10'000));
    }
    // Power stays on: the recorder records a while and stops cleanly.
    recorder = std::make_unique<test::RecorderProcess>(base, log);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_EQ(recorder->stop(), 0);
    sim.stop();

    int stepsCompared = 0;
    // The disk of this test is slower than the analyzer at this speed: points may still wait
    // in the analyzer at the stop, unacknowledged.
    const Tally total = checkAgainstTruth(results, test::readTruthFile(truthPath), setups,
                                          std::nullopt, stepsCompared);
    const std::string said = slurp(log);
    std::printf("power cuts: %ld; %ld points, %ld CLK lines; lost %ld, duplicated %ld, corrupted "
                "%ld, CLK lines missing %ld, CLK figures wrong %ld; lines cut after a "
                "checkpoint at %ld restarts\n",
                cuts, total.points, total.clkLines, total.lost, total.duplicated, total.corrupted,
                total.clkMissing, total.clkWrong,
                occurrences(said, "отрезано строк, записанных после контрольной точки"));
    EXPECT_EQ(total.lost, 0);
    EXPECT_EQ(total.duplicated, 0);
    EXPECT_EQ(total.corrupted, 0);
    EXPECT_EQ(total.clkMissing, 0);
    EXPECT_EQ(total.clkWrong, 0);
    EXPECT_GT(total.points, 1000);
    EXPECT_EQ(occurrences(said, "короче, чем записано"), 0) << "a disk that keeps its syncs";
    EXPECT_EQ(occurrences(said, "vezctl record:"), 0) << "every start recorded";
}

}  // namespace
}  // namespace vez
