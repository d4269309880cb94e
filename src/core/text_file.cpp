/*
 * Converts between text files on disk and UTF-8 lines in memory. Reading loads the bytes whole,
 * turns them into UTF-8 and lets TextLineReader cut them. Writing goes the other way:
 * encodeTextLines joins the lines and converts them once, and the bytes then replace the file or
 * go at its end.
 */
#include "core/text_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/atomic_file.h"
#include "core/cp1251.h"

namespace vez {
namespace {

const char* find(const char* from, const char* end, char c) {
    const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return at ? static_cast<const char*>(at) : end;
}

// Enough for the lines of CR LF and LF text, so the vector is allocated once.
std::size_t lineCount(std::string_view text) {
    if (text.empty()) return 0;
    const char* const end = text.data() + text.size();
    std::size_t breaks = 0;
    for (const char* lf = find(text.data(), end, '\n'); lf != end; lf = find(lf + 1, end, '\n')) {
        ++breaks;
    }
    // Text "a\r\nb\r\n" has two LFs and reserves 3, one more than it needs; CR-only text reserves
    // 1 and the vector grows.
    return breaks + 1;
}

}  // namespace

// memchr finds the breaks, each kept until the line it ends: a loop over every byte cost
// more than applying the ten thousand lines of a Settings.bin.
TextLineReader::TextLineReader(std::string_view utf8)
    : at_(utf8.data()), end_(utf8.data() + utf8.size()), cr_(end_), lf_(end_) {
    // An empty view may hold a null pointer, which memchr must not be given.
    if (at_ == end_) return;
    cr_ = find(at_, end_, '\r');
    lf_ = find(at_, end_, '\n');
}

std::string_view TextLineReader::next() {
    if (at_ == end_) return {};
    // Only a break left behind at_ is searched for again, so text without any CR is scanned for it
    // once.
    if (cr_ < at_) cr_ = find(at_, end_, '\r');
    if (lf_ < at_) lf_ = find(at_, end_, '\n');
    const char* const eol = std::min(cr_, lf_);
    const std::string_view line(at_, static_cast<std::size_t>(eol - at_));
    at_ = eol == end_ ? end_ : eol + 1;
    // CR LF is one break: in "a\r\nb" the first call stops at the CR, steps over the LF too and
    // leaves at_ on the b.
    if (eol == cr_ && at_ != end_ && *at_ == '\n') ++at_;
    return line;
}

std::vector<std::string> splitTextLines(std::string_view utf8) {
    std::vector<std::string> lines;
    lines.reserve(lineCount(utf8));
    for (TextLineReader reader(utf8); !reader.atEnd();) lines.emplace_back(reader.next());
    return lines;
}

std::vector<std::string> decodeTextLines(std::string_view cp1251) {
    return splitTextLines(cp1251ToUtf8(cp1251));
}

std::string encodeTextLines(const std::vector<std::string>& lines) {
    std::string utf8;
    for (const std::string& line : lines) {
        utf8 += line;
        utf8 += "\r\n";
    }
    return utf8ToCp1251(utf8);
}

std::optional<std::string> readTextFileUtf8(const std::string& path) {
    // Binary mode keeps the line ends as they are on disk. An empty file gives an empty text, not
    // nullopt.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return cp1251ToUtf8(bytes);
}

std::optional<std::vector<std::string>> readTextFile(const std::string& path) {
    auto text = readTextFileUtf8(path);
    if (!text) return std::nullopt;
    return splitTextLines(*text);
}

bool writeTextFile(const std::string& path, const std::vector<std::string>& lines) {
    return writeFileAtomically(path, encodeTextLines(lines));
}

bool appendTextFile(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    const std::string bytes = encodeTextLines(lines);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in fail().
    out.close();
    return !out.fail();
}

}  // namespace vez
