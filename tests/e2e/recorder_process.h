#pragma once
// `vezctl record` (or another vezctl command that runs for good, as `ingest`) as a process of
// its own that a test kills and starts again.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"

extern char** environ;

namespace vez::test {

class RecorderProcess {
public:
    // Starts `vezctl record` (or `command`) with `args`; its output is appended to `log`.
    RecorderProcess(const std::vector<std::string>& args, const std::string& log,
                    const char* command = "record") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> all = {VEZCTL_PATH, command};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid_, VEZCTL_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::runtime_error(std::string("cannot start vezctl ") + command);
    }
    ~RecorderProcess() {
        if (pid_ > 0) kill();
    }
    // The most memory the process has held so far, in kB (0 when unknown).
    long peakKb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string key;
        long value = 0;
        while (status >> key) {
            if (key == "VmHWM:") return (status >> value) ? value : 0;
            status.ignore(1 << 16, '\n');
        }
        return 0;
    }
    pid_t pid() const { return pid_; }
    // Whether it still runs; once it has ended, it is not waited for again.
    bool running() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ > 0;
    }
    // SIGKILL: nothing is flushed or saved.
    void kill() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }
    // Its exit status (-1 when a signal ended it) once it has ended, waiting at most `limit`;
    // nullopt while it still runs.
    std::optional<int> waitWithin(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (pid_ <= 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // SIGINT (Ctrl-C) or SIGTERM (systemd); the exit status.
    int stop(int signal = SIGINT) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
};

// Whether the log says `what` within `limit`.
inline bool logSays(const std::string& log, const std::string& what, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (testing::slurp(log).find(what) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Whether a recorder started with --start for all eight channels says it started the last one
// within `limit`; false at once when it says it could not ("vezctl record: ...").
inline bool allChannelsStarted(const std::string& log, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::string said = testing::slurp(log);
        if (said.find("channel 8 started") != std::string::npos) return true;
        if (said.find("vezctl record:") != std::string::npos) return false;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace vez::test
