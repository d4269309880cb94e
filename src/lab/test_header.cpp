/*
 * Takes the lab's description of a test from the first lines of one of its files. readTestHeader
 * cuts the text to whole lines, finds the column header and treats what lies above it as the test
 * header: the device line, the object line, then the program lines with the start time among them.
 * The start is read as local time by localTime and given back as UTC by utcText. The lines that
 * identify the test are gathered on the way into `birth`, so the result is given only once all of
 * them are there.
 */
#include "lab/test_header.h"

#include <ctime>

#include "analysis/test_plan.h"
#include "core/number_text.h"
#include "core/text_file.h"
#include "recording/raw_columns.h"

namespace vez::lab {
namespace {

constexpr std::string_view kDevice = "Прибор: ";
constexpr std::string_view kAddress = "  IP: ";
constexpr std::string_view kChannel = "  Канал";  // "  Канал: K" or "  Каналы: K, L"
constexpr std::string_view kObject = "Объект: ";
constexpr std::string_view kStarted = "Начало тестирования: ";

bool startsWith(std::string_view s, std::string_view with) {
    return s.substr(0, with.size()) == with;
}

// The first header line: the device and its address, then the channel or the group.
void readDeviceLine(std::string_view line, TestHeader& h) {
    if (startsWith(line, kDevice)) {
        line.remove_prefix(kDevice.size());
        const std::size_t ip = line.find(kAddress);
        h.model = std::string(line.substr(0, ip));
        line.remove_prefix(ip == std::string_view::npos ? line.size() : ip + kAddress.size());
    }
    // Searched from the end, so the last match counts. Without a match rfind gives npos, and
    // substr(0, npos) takes the rest of the line as the address.
    const std::size_t channel = line.rfind(kChannel);
    h.address = std::string(line.substr(0, channel));
    h.channels = analysis::headerChannels(line);
}

}  // namespace

std::optional<std::time_t> localTime(std::string_view text) {
    if (text.size() != 19 || text[2] != '.' || text[5] != '.' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t n) {
        return parseInteger(text.substr(at, n)).value_or(-1);
    };
    std::tm local{};
    local.tm_mday = static_cast<int>(field(0, 2));
    local.tm_mon = static_cast<int>(field(3, 2)) - 1;
    local.tm_year = static_cast<int>(field(6, 4)) - 1900;
    local.tm_hour = static_cast<int>(field(11, 2));
    local.tm_min = static_cast<int>(field(14, 2));
    local.tm_sec = static_cast<int>(field(17, 2));
    local.tm_isdst = -1;
    // A field that does not read came back as -1 and is caught here; the month and the year are
    // already shifted, so month "00" gives -1 and falls out as well.
    if (local.tm_mday < 1 || local.tm_mon < 0 || local.tm_year < 0 || local.tm_hour < 0 ||
        local.tm_min < 0 || local.tm_sec < 0) {
        return std::nullopt;
    }
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

std::string utcText(std::time_t t) {
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    return std::string(buf, std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc));
}

std::optional<TestHeader> readTestHeader(std::string_view front, bool clk) {
    // Whole lines only: the last one may still be under way.
    const std::size_t lastEnd = front.rfind('\n');
    if (lastEnd == std::string_view::npos) return std::nullopt;
    const std::vector<std::string> lines = decodeTextLines(front.substr(0, lastEnd + 1));
    std::size_t columns = 0;
    while (columns < lines.size() && !isColumnHeader(lines[columns])) ++columns;
    // Two lines at least must stand above the column header, as lines[0] and lines[1] are read
    // below without another check.
    if (columns < 2 || columns == lines.size()) return std::nullopt;
    TestHeader h;
    h.birth = lines[0];
    // `<=` takes the column header line in too.
    for (std::size_t k = 1; k <= columns; ++k) h.birth += "\n" + lines[k];
    if (!clk) {
        // The first point: a line with a cycle number after the column header.
        std::size_t first = columns + 1;
        while (first < lines.size() && !readInteger(lines[first], kCycleColumn)) ++first;
        if (first == lines.size()) return std::nullopt;
        h.birth += "\n" + lines[first];
    }
    readDeviceLine(lines[0], h);
    h.objectName = startsWith(lines[1], kObject) ? lines[1].substr(kObject.size()) : lines[1];
    for (std::size_t k = 2; k < columns; ++k) {
        if (startsWith(lines[k], kStarted)) {
            h.started = localTime(std::string_view(lines[k]).substr(kStarted.size()));
            if (h.started) h.startedAt = utcText(*h.started);
            continue;
        }
        if (!h.program.empty()) h.program += "\n";
        h.program += lines[k];
    }
    return h;
}

}  // namespace vez::lab
