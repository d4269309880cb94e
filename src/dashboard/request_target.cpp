/*
 * Turns the raw path and query into text by undoing the %-escapes. The check for acceptable text
 * comes after decoding, so a bad byte written as an escape is caught like a plain one. Path and
 * query share one decoder and differ only in how '+' is read, and one bad piece refuses the whole
 * target.
 */
#include "dashboard/request_target.h"

#include "lab/db_text.h"

namespace vez::dashboard {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> decodeText(std::string_view raw, bool plusIsBlank) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const char c = raw[k];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes (k + 2 is 2, size 3) and gives 4
            // * 16 + 1 = 65, 'A', while "%4" is refused.
            if (k + 2 >= raw.size()) return std::nullopt;
            const int hi = hexDigit(raw[k + 1]), lo = hexDigit(raw[k + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            // Decoded output is not scanned again, so "%2541" becomes "%41" and not "A".
            k += 2;
        } else {
            out.push_back(plusIsBlank && c == '+' ? ' ' : c);
        }
    }
    if (!lab::isDatabaseText(out)) return std::nullopt;
    return out;
}

std::optional<std::string> Target::param(std::string_view name) const {
    for (const auto& [n, v] : query) {
        if (n == name) return v;
    }
    return std::nullopt;
}

std::optional<Target> decodeTarget(std::string_view path, const NameValues& query) {
    Target out;
    auto decodedPath = decodeText(path, false);
    if (!decodedPath) return std::nullopt;
    out.path = std::move(*decodedPath);
    for (const auto& [rawName, rawValue] : query) {
        auto name = decodeText(rawName, true);
        auto value = decodeText(rawValue, true);
        if (!name || !value) return std::nullopt;
        out.query.emplace_back(std::move(*name), std::move(*value));
    }
    return out;
}

}  // namespace vez::dashboard
