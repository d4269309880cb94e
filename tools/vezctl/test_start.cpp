/*
 * Checks a result file's name and folder and derives its lock path, all from the path text and one
 * write probe.
 */
#include "test_start.h"

#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"

namespace vez::ctl {

bool resultFileName(const std::string& out) {
    // More than four characters, so a bare ".txt" is refused.
    return out.size() > 4 && out.compare(out.size() - 4, 4, ".txt") == 0;
}

std::optional<std::string> resultFilesProblem(const std::string& out) {
    const std::error_code why = atomicWriteProblem(out);
    if (!why) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    return "the result files " + out + " cannot be written in " +
           (folder.empty() ? std::string(".") : folder.string()) + ": " + why.message();
}

std::string resultLockPath(const std::string& out) {
    // Needs a name that passed resultFileName: "cap.txt" gives "cap.lock".
    return out.substr(0, out.size() - 4) + ".lock";
}

}  // namespace vez::ctl
