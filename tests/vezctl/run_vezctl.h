#pragma once
// Runs the vezctl program as the operator does, for the command tests.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace vez {

struct Result {
    int status = -1;
    std::string out;
};

// Runs vezctl with its standard error in `errPath`.
inline Result vezctl(const std::string& args, const std::string& errPath) {
    const std::string command = std::string(VEZCTL_PATH) + " " + args + " 2>" + errPath;
    Result r;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vez
