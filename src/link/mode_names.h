#pragma once
// Names and colours of the analyzer's channel mode codes, as the operator sees them.

#include <cstdint>
#include <string>

namespace vez {

enum class ModeColour { Black, Green, Magenta, Red };

// Empty for a code the analyzer does not define.
std::string modeText(std::uint8_t mode);
ModeColour modeColour(std::uint8_t mode);

}  // namespace vez
