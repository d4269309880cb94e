#pragma once
// Names and colours of the analyzer's channel mode codes, as the operator sees them.

#include <cstdint>
#include <string>

namespace vez {

// The font colours of the live displays.
enum class TextColour { Black, Green, Magenta, Red };

// Empty for a code the analyzer does not define.
std::string modeText(std::uint8_t mode);
TextColour modeColour(std::uint8_t mode);

}  // namespace vez
