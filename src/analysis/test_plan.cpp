/*
 * Reads a test's plan from the header of one of its files and scales points to the whole object
 * when several channels work on it. The CLK file is preferred, then the first RAW part. Lines are
 * converted from CP1251 one at a time until the column header: the first gives the channels, and
 * any of them may give the cycle count. Without a file the plan keeps its defaults.
 */
#include "analysis/test_plan.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "core/cp1251.h"
#include "core/number_text.h"
#include "recording/raw_columns.h"

namespace vez::analysis {
namespace {

constexpr std::string_view kChannel = "  Канал";  // "  Канал: K" or "  Каналы: K, L"
constexpr std::string_view kCycles = "Заданное количество циклов: ";
constexpr std::size_t kHeaderBytes = 1 << 16;

}  // namespace

std::vector<int> headerChannels(std::string_view line) {
    std::vector<int> channels;
    // The last occurrence counts, so the same words earlier in the line do not mislead. Searching
    // for the colon from there covers both the singular and the plural form.
    const std::size_t at = line.rfind(kChannel);
    if (at == std::string_view::npos) return channels;
    line.remove_prefix(at);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return channels;
    line.remove_prefix(colon + 1);
    while (!line.empty()) {
        const std::size_t comma = std::min(line.find(','), line.size());
        std::string_view item = line.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        if (const auto k = parseInteger(item)) channels.push_back(static_cast<int>(*k));
        // The last item has no comma after it, and remove_prefix past the end is undefined, hence
        // the limit.
        line.remove_prefix(std::min(comma + 1, line.size()));
    }
    return channels;
}

std::optional<long long> cyclesSet(std::string_view line) {
    if (line.substr(0, kCycles.size()) != kCycles) return std::nullopt;
    std::string_view count = line.substr(kCycles.size());
    // The count may close with a full stop: "500." is read as 500.
    if (!count.empty() && count.back() == '.') count.remove_suffix(1);
    const auto n = parseInteger(count);
    if (!n || *n <= 0) return std::nullopt;
    return n;
}

TestPlan readTestPlan(const TestFiles& files) {
    TestPlan plan;
    // One branch is a temporary, so the whole expression yields a new string, which the reference
    // keeps alive until the function returns.
    const std::string& path = !files.clkPath.empty() ? files.clkPath
                              : files.parts.empty()  ? std::string()
                                                     : files.parts.front().path;
    if (path.empty()) return plan;
    // A header of 48 steps' texts is a few kilobytes; what follows it is not read.
    std::ifstream file(path, std::ios::binary);
    std::string front(kHeaderBytes, '\0');
    file.read(front.data(), static_cast<std::streamsize>(front.size()));
    // Cuts off the zero padding of a file shorter than the buffer; a file that did not open leaves
    // nothing, and the loop is skipped.
    front.resize(static_cast<std::size_t>(file.gcount()));
    std::string_view rest = front;
    for (bool first = true; !rest.empty(); first = false) {
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        const std::string line = cp1251ToUtf8(rest.substr(0, end));
        if (isColumnHeader(line)) break;
        if (first) plan.channels = std::max<int>(1, static_cast<int>(headerChannels(line).size()));
        if (const auto cycles = cyclesSet(line)) plan.cycles = cycles;
        // CR LF yields an empty line between the two, but `first` is false by then, so the
        // channels are not reset.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return plan;
}

// Voltage is left alone, as parallel channels share it, while current, charge and energy add up
// and resistance divides: with 2 channels, 1.5 A and 0.04 Ohm become 3 A and 0.02 Ohm.
TestPoint objectPoint(const TestPoint& point, int channels) {
    if (channels <= 1) return point;
    const double n = channels;
    TestPoint p = point;
    p.amps *= n;
    p.charge *= n;
    p.energy *= n;
    p.dCharge *= n;
    p.dEnergy *= n;
    p.ohms /= n;
    p.texts = {};
    return p;
}

}  // namespace vez::analysis
