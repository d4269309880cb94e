#pragma once
// What text the database takes from the files: a damaged line can hold any bytes, and a row the
// server refuses would stop its whole transaction, and with it everything after, for good.

#include <string_view>

namespace vez::lab {

// UTF-8 without NUL, as a text column of a UTF-8 database takes it.
bool isDatabaseText(std::string_view text);
// A mode mnemonic of a result line: three capital letters, or "???" for a code without one.
bool isMnemonic(std::string_view text);

}  // namespace vez::lab
