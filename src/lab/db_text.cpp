/*
 * Decides by bytes alone whether text from the files can go into a database column or is a mode
 * mnemonic. The UTF-8 check walks from lead byte to lead byte, and its length test must come
 * before the continuation bytes are looked at.
 */
#include "lab/db_text.h"

#include <algorithm>

namespace vez::lab {
namespace {

// The continuation bytes a UTF-8 lead byte announces; -1 for a byte that leads nothing.
int continuationBytes(unsigned char lead) {
    if (lead < 0x80) return 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

}  // namespace

bool isDatabaseText(std::string_view text) {
    std::size_t k = 0;
    while (k < text.size()) {
        const auto lead = static_cast<unsigned char>(text[k]);
        const int more = continuationBytes(lead);
        // The last test refuses a character cut off by the end and keeps at() inside the text: a
        // two-byte lead at index 4 of 5 bytes gives 4 + 1 >= 5.
        if (lead == 0 || more < 0 || k + static_cast<std::size_t>(more) >= text.size()) {
            return false;
        }
        const auto at = [&](int m) {
            return static_cast<unsigned char>(text[k + static_cast<std::size_t>(m)]);
        };
        for (int m = 1; m <= more; ++m) {
            if ((at(m) & 0xC0) != 0x80) return false;
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) >= 0xA0) ||
            (lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) >= 0x90)) {
            return false;
        }
        k += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

bool isMnemonic(std::string_view text) {
    // The length is compared first, so an empty text does not pass all_of().
    return text.size() == 3 && (text == "???" || std::all_of(text.begin(), text.end(), [](char c) {
                                    return c >= 'A' && c <= 'Z';
                                }));
}

}  // namespace vez::lab
