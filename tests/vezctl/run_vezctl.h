#pragma once
// Runs the vezctl program as the operator does, for the command tests.

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "file_text.h"

namespace vez {

struct Result {
    int status = -1;
    std::string out;
};

// Runs vezctl with its standard error in `errPath`; `prefix` goes before it on the command line.
inline Result vezctl(const std::string& args, const std::string& errPath,
                     const std::string& prefix = "") {
    const std::string command = prefix + std::string(VEZCTL_PATH) + " " + args + " 2>" + errPath;
    Result r;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// As vezctl(), ended after `seconds` (status 124) when it has not ended by then: a command that
// would wait for good fails its test instead of hanging it.
inline Result vezctlWithin(int seconds, const std::string& args, const std::string& errPath) {
    return vezctl(args, errPath, "timeout " + std::to_string(seconds) + " ");
}

// vezctl running beside the test, its standard output read line by line as it prints,
// so that a test can act on what it has reached (Ctrl-C once a run is under way).
class VezctlProcess {
public:
    // Starts vezctl with its standard error in `errPath`.
    VezctlProcess(const std::string& args, const std::string& errPath) {
        // The shell names its own process and becomes vezctl in it.
        const std::string command =
            "echo $$; exec " + std::string(VEZCTL_PATH) + " " + args + " 2>" + errPath;
        out_ = ::popen(command.c_str(), "r");
        if (const auto pid = nextLine()) pid_ = std::stoi(*pid);
    }
    ~VezctlProcess() {
        if (!out_) return;
        send(SIGKILL);
        wait();
    }
    VezctlProcess(const VezctlProcess&) = delete;
    VezctlProcess& operator=(const VezctlProcess&) = delete;

    // The next line it printed, without its line end; nullopt once its output has ended.
    std::optional<std::string> nextLine() {
        std::string line;
        char buf[4096];
        while (out_ && std::fgets(buf, sizeof buf, out_)) {
            line += buf;
            if (line.back() == '\n') {
                line.pop_back();
                return line;
            }
        }
        return line.empty() ? std::nullopt : std::optional(line);
    }
    // Ctrl-C.
    void interrupt() const { send(SIGINT); }
    // What a service manager or `kill` sends.
    void terminate() const { send(SIGTERM); }
    // Reads what it prints until it ends: that output and its exit status (-1 when a
    // signal ended it).
    Result wait() {
        Result r;
        while (const auto line = nextLine()) r.out += *line + "\n";
        const int st = out_ ? ::pclose(out_) : -1;
        out_ = nullptr;
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }

private:
    // Never to pid 0, which would be the test's own process group.
    void send(int number) const {
        if (pid_ > 0) ::kill(pid_, number);
    }

    FILE* out_ = nullptr;
    pid_t pid_ = 0;
};

using testing::slurp;

}  // namespace vez
