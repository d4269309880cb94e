#pragma once
// The system's text files: one value or row per line, CP1251 with CR LF on disk,
// UTF-8 lines in memory.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vez {

// Splits at CR LF, CR or LF alike. A line break ends a line, so a final break
// does not add an empty line; text after the last break is a line of its own.
std::vector<std::string> splitTextLines(std::string_view utf8);

// The same lines one at a time, as views into the text: a reader that stops early
// does not pay for splitting the rest.
class TextLineReader {
public:
    explicit TextLineReader(std::string_view utf8);
    bool atEnd() const { return at_ == end_; }
    // The next line; an empty one once at the end.
    std::string_view next();

private:
    const char* at_;
    const char* end_;
    // The next CR and LF at or after at_, or end_.
    const char* cr_;
    const char* lf_;
};

// CP1251 bytes to UTF-8 lines, and UTF-8 lines to CP1251 bytes with CR LF after
// every line, the last one included.
std::vector<std::string> decodeTextLines(std::string_view cp1251);
std::string encodeTextLines(const std::vector<std::string>& lines);

// nullopt when the file cannot be opened or read.
std::optional<std::vector<std::string>> readTextFile(const std::string& path);
// The same file as one UTF-8 text, not split into lines.
std::optional<std::string> readTextFileUtf8(const std::string& path);
// Writes the whole file anew, atomically: a failed or interrupted write leaves the old file
// as it was. False when it cannot be written.
bool writeTextFile(const std::string& path, const std::vector<std::string>& lines);
// Appends lines, creating the file when missing.
bool appendTextFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace vez
