#pragma once
// A whole file as it is on the disk, for tests that read back what a program wrote or said.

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

}  // namespace vez::testing
