#pragma once
// A whole file as it is on the disk, for tests that read back what a program wrote or said, and
// how often a program said something.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vez::testing {

// Empty when the file cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline long occurrences(const std::string& text, const std::string& what) {
    long n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace vez::testing
