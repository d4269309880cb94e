/*
 * Builds a command's closing message from what is on disk, taking only the point count from the
 * caller. It scans the folder of the result name for numbered parts, sorts them to name the first
 * and last, and adds the CLK file if there is one. A folder that cannot be opened sets the error
 * code and reads as "no RAW part".
 */
#include "result_summary.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vez::ctl {
namespace {

namespace fs = std::filesystem;

// NAME-00000012.txt for the base NAME.
bool isRawPart(const std::string& file, const std::string& base) {
    constexpr std::size_t kDigits = 8;
    // For the base "cap" the length must be 3 + 1 + 8 + 4 = 16. Testing it first keeps the index
    // and iterators below in range.
    if (file.size() != base.size() + 1 + kDigits + 4 || file.compare(0, base.size(), base) != 0 ||
        file[base.size()] != '-' || !file.ends_with(".txt")) {
        return false;
    }
    return std::all_of(file.begin() + static_cast<long>(base.size()) + 1, file.end() - 4,
                       [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; });
}

}  // namespace

std::string resultSummary(const std::string& out, long points) {
    const fs::path path(out);
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string base = path.stem().string();
    std::vector<std::string> parts;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (isRawPart(name, base)) parts.push_back(name);
    }
    // Directory order is unspecified; with zero-padded digits, text order is number order.
    std::sort(parts.begin(), parts.end());
    std::string text = "wrote " + std::to_string(points) + " points: ";
    if (parts.empty()) {
        text += "no RAW part";
    } else {
        text += std::to_string(parts.size()) + (parts.size() == 1 ? " RAW part " : " RAW parts ") +
                (folder / parts.front()).string();
        if (parts.size() > 1) text += " .. " + parts.back();
    }
    const fs::path clk = folder / (base + "-CLK.txt");
    if (fs::exists(clk, error)) text += ", " + clk.string();
    return text;
}

}  // namespace vez::ctl
