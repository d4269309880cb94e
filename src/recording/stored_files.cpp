#include "recording/stored_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "core/cp1251.h"
#include "core/text_file.h"
#include "recording/raw_columns.h"

namespace vez {
namespace {

constexpr std::size_t kHeaderSearchLines = 68;

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

LineList decodeResultLines(std::string_view bytes) {
    // CR and LF are the same bytes in CP1251 and UTF-8, so lines split first and
    // only the few header lines with Cyrillic letters go through the converter.
    LineList lines = splitTextLines(bytes);
    for (std::string& line : lines) {
        if (!isAscii(line)) line = cp1251ToUtf8(line);
    }
    return lines;
}

std::optional<LineList> loadResultLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return decodeResultLines(bytes);
}

int findCycle(const LineList& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (const auto cycle = readInteger(*it, kCycleColumn)) {
            return validateRawView(lines, static_cast<int>(*cycle)) ? static_cast<int>(*cycle) : -1;
        }
    }
    return -1;
}

bool validateRawView(const LineList& lines, int cycle) {
    if (cycle == -1) return false;
    const std::size_t searched = std::min(lines.size(), kHeaderSearchLines);
    const auto header =
        std::find_if(std::make_reverse_iterator(lines.begin() + static_cast<long>(searched)),
                     lines.rend(), [](const std::string& line) { return isColumnHeader(line); });
    if (header == lines.rend() ||
        columnText(*header, kTimeColumn).find_first_not_of(' ') == std::string_view::npos) {
        return false;
    }
    bool found = false;
    for (const std::string& line : lines) {
        const auto number = readInteger(line, kCycleColumn);
        if (!number) continue;
        if (*number != cycle) return false;
        found = true;
    }
    return found;
}

int countCycleLines(const LineList& lines) {
    static constexpr std::array<Column, 10> kFigures = {{
        kCycleColumn,
        {37, 7},
        {44, 9},
        {53, 9},
        {62, 8},
        {70, 7},
        {77, 7},
        {84, 8},
        {92, 6},
        {98, 6},
    }};
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return columnText(line, kGeneralMarkColumn) == kGeneralMark &&
               std::all_of(kFigures.begin(), kFigures.end(),
                           [&line](Column column) { return readNumber(line, column).has_value(); });
    }));
}

}  // namespace vez
