/*
 * Turns stored bytes into lines and judges what those lines hold. One loader takes bytes from
 * memory and the other reads a file in pieces, both through the same splitter. The cycle search
 * takes its candidate from the end of the lines and lets the validation confirm it against the
 * whole view.
 */
#include "recording/stored_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "recording/line_splitter.h"
#include "recording/raw_columns.h"

namespace vez {
namespace {

constexpr std::size_t kHeaderSearchLines = 68;

}  // namespace

LineList decodeResultLines(std::string_view bytes) {
    LineSplitter splitter(bytes.size());
    splitter.add(bytes);
    return splitter.finish();
}

std::optional<LineList> loadResultLines(const std::string& path) {
    const OpenFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A size that cannot be had is no reason to fail: 0 goes in and the file is still read to its
    // end.
    LineSplitter splitter(error ? 0 : static_cast<std::size_t>(size));
    std::array<char, 1 << 16> piece;
    while (const std::size_t n = std::fread(piece.data(), 1, piece.size(), file.get())) {
        splitter.add({piece.data(), n});
    }
    // fread returns 0 at the end and on an error alike; without this a half-read file would pass
    // as whole.
    if (std::ferror(file.get())) return std::nullopt;
    return splitter.finish();
}

int findCycle(const LineList& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (const auto cycle = readInteger(*it, kCycleColumn)) {
            // The last numbered line decides: if it reads 7 and an earlier one 6, the result is
            // -1, not 6.
            return validateRawView(lines, static_cast<int>(*cycle)) ? static_cast<int>(*cycle) : -1;
        }
    }
    return -1;
}

bool validateRawView(const LineList& lines, int cycle) {
    if (cycle == -1) return false;
    const std::size_t searched = std::min(lines.size(), kHeaderSearchLines);
    // Searched backwards, so of several headers the last one within the limit is taken, and only
    // its time column is checked.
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
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return columnText(line, kGeneralMarkColumn) == kGeneralMark &&
               readNumber(line, kCycleColumn).has_value() &&
               std::all_of(kClkFigureColumns.begin(), kClkFigureColumns.end(),
                           [&line](Column column) { return readNumber(line, column).has_value(); });
    }));
}

}  // namespace vez
