#pragma once
// Windows-1251 at the file boundary: every string in memory is UTF-8, every text
// file of the system is CP1251 on disk.

#include <string>
#include <string_view>

namespace vez {

// A character that CP1251 cannot hold (or a broken UTF-8 sequence) becomes "?",
// so a file is always written whole rather than refused for one odd letter.
std::string utf8ToCp1251(std::string_view utf8);

// The one byte CP1251 leaves unassigned (0x98) reads as "?".
std::string cp1251ToUtf8(std::string_view cp1251);

}  // namespace vez
