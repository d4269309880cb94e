#pragma once
// vezctl run to its end, with its output and errors together, as a journal has them.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vez::testing {

struct CommandRun {
    int status = -1;
    std::string out;
};

inline CommandRun vezctl(const std::string& args, const std::string& env = "") {
    CommandRun r;
    FILE* p = ::popen((env + " " + VEZCTL_PATH + " " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace vez::testing
