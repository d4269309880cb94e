#include "core/text_file.h"

#include <fstream>
#include <iterator>

#include "core/cp1251.h"

namespace vez {
namespace {

bool writeBytes(const std::string& path, const std::vector<std::string>& lines,
                std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    if (!out) return false;
    const std::string bytes = encodeTextLines(lines);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

}  // namespace

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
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

std::optional<std::vector<std::string>> readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return decodeTextLines(bytes);
}

bool writeTextFile(const std::string& path, const std::vector<std::string>& lines) {
    return writeBytes(path, lines, std::ios::trunc);
}

bool appendTextFile(const std::string& path, const std::vector<std::string>& lines) {
    return writeBytes(path, lines, std::ios::app);
}

}  // namespace vez
