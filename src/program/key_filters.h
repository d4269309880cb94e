#pragma once
// Which typed characters the editor's fields accept. They filter typing only; the
// preparation catches any text that is not a number.

namespace vez {

inline constexpr char32_t kBackspace = U'\b';

inline bool isDigitKey(char32_t c) { return c >= U'0' && c <= U'9'; }

// The cycle count: digits only.
inline bool acceptsDigitKey(char32_t c) { return isDigitKey(c) || c == kBackspace; }

// Step values, limits and the -dU threshold: signed decimal numbers.
inline bool acceptsSignedNumberKey(char32_t c) {
    return acceptsDigitKey(c) || c == U'-' || c == U'.';
}

}  // namespace vez
