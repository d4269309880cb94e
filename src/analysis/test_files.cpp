/*
 * Finds the files of one test from a path that names it or one of its files. The path is cut down
 * to the test's name; the name's directory is then searched for RAW parts, and the CLK file is
 * looked up by its exact name. A directory that cannot be opened gives no parts.
 */
#include "analysis/test_files.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/number_text.h"
#include "recording/point_processing.h"

namespace vez::analysis {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTxt = ".txt";
constexpr std::string_view kClkSuffix = "-CLK.txt";
constexpr std::size_t kPartDigits = 8;
constexpr std::size_t kPartSuffix = 1 + kPartDigits + 4;  // "-NNNNNNNN.txt"

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The cycle a file name ending in "-NNNNNNNN.txt" names.
std::optional<long long> partCycle(std::string_view name) {
    if (name.size() < kPartSuffix || !endsWith(name, kTxt)) return std::nullopt;
    // In "cell-00000012.txt" the tail is "-00000012.txt" and the digits are "00000012", so the
    // cycle is 12.
    const std::string_view tail = name.substr(name.size() - kPartSuffix);
    const std::string_view digits = tail.substr(1, kPartDigits);
    if (tail[0] != '-' || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return parseInteger(digits);
}

std::vector<RawPart> partsOf(const std::string& testName) {
    const fs::path test(testName);
    const std::string stem = test.filename().string() + "-";
    std::vector<RawPart> parts;
    std::error_code error;
    const fs::path dir = test.has_parent_path() ? test.parent_path() : fs::path(".");
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string file = entry.path().filename().string();
        const auto cycle = partCycle(file);
        // The stem already holds the dash that kPartSuffix counts, hence the - 1. The length keeps
        // out tests whose names merely begin alike: for NAME "a", "a-b-00000001.txt" starts with
        // "a-" but has 16 characters, not 14.
        if (cycle && file.size() == stem.size() + kPartSuffix - 1 && file.rfind(stem, 0) == 0) {
            parts.push_back({*cycle, entry.path().string()});
        }
    }
    // Directory entries come in no set order, and readTestPlan takes the front part as the first.
    std::sort(parts.begin(), parts.end(),
              [](const RawPart& a, const RawPart& b) { return a.cycle < b.cycle; });
    return parts;
}

TestFiles filesOf(std::string testName) {
    TestFiles files;
    files.parts = partsOf(testName);
    const std::string clk = testName + std::string(kClkSuffix);
    std::error_code error;
    if (fs::exists(clk, error)) files.clkPath = clk;
    files.name = std::move(testName);
    return files;
}

}  // namespace

std::string rawPartPath(const std::string& testName, long long cycle) {
    return testName + rawPartSuffix(static_cast<std::uint32_t>(cycle)).insert(0, "-");
}

// A path "a-00000001.txt" is tried first as the result file of a test "a-00000001"; only if that
// test has neither parts nor a CLK file is it taken as part 1 of "a".
TestFiles findTestFiles(const std::string& path) {
    const std::string_view p = path;
    // The chosen name comes first: its own name may look like a part's.
    if (endsWith(p, kTxt)) {
        TestFiles files = filesOf(std::string(p.substr(0, p.size() - kTxt.size())));
        if (!files.parts.empty() || !files.clkPath.empty()) return files;
    }
    if (endsWith(p, kClkSuffix))
        return filesOf(std::string(p.substr(0, p.size() - kClkSuffix.size())));
    if (partCycle(p)) return filesOf(std::string(p.substr(0, p.size() - kPartSuffix)));
    // The name is filled in even when nothing was found, so callers must look at the parts and the
    // CLK path.
    return filesOf(std::string(endsWith(p, kTxt) ? p.substr(0, p.size() - kTxt.size()) : p));
}

}  // namespace vez::analysis
