#pragma once
// vez-sim as a process of its own, for tests of the command-line programs against it.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vez::test {

class SimProcess {
public:
    // Starts vez-sim on 127.0.0.2 with a free port and the given further options.
    explicit SimProcess(const std::vector<std::string>& options) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {VEZ_SIM_PATH, "--address", "127.0.0.2", "--port", "0"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, VEZ_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start vez-sim");
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // "vez-sim: DUR-08 listening on 127.0.0.2:PORT". The pipe stays open, so that
        // anything the simulator prints later does not end it.
        output_ = ::fdopen(out[0], "r");
        char line[256] = {};
        if (std::fgets(line, sizeof line, output_)) {
            const std::string s = line;
            port_ = std::stoi(s.substr(s.rfind(':') + 1));
        }
    }
    ~SimProcess() { stop(); }
    // Ends the simulator; its truth file is complete afterwards. What it printed after its
    // announcements (its closing summary).
    std::string stop() {
        if (pid_ <= 0) return {};
        ::kill(pid_, SIGTERM);
        resume();
        ::waitpid(pid_, nullptr, 0);
        std::string rest;
        char line[512];
        while (std::fgets(line, sizeof line, output_)) rest += line;
        std::fclose(output_);
        pid_ = 0;
        return rest;
    }
    int port() const { return port_; }
    // The analyzer, its switch and instruments stop answering, and go on again.
    void pause() const { ::kill(pid_, SIGSTOP); }
    void resume() const { ::kill(pid_, SIGCONT); }
    // The port of a further device it announced: "vez-sim: switch listening on A:PORT".
    int nextAnnouncedPort() {
        char line[256] = {};
        if (!std::fgets(line, sizeof line, output_)) return 0;
        const std::string s = line;
        return std::stoi(s.substr(s.rfind(':') + 1));
    }

private:
    pid_t pid_ = 0;
    FILE* output_ = nullptr;
    int port_ = 0;
};

}  // namespace vez::test
