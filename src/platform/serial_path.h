#pragma once
// Which device "COM n" is. With VEZ_COM_DIR set, it is the link DIR/COMn (how the
// simulator's pseudo-terminals and the tests are reached, and how a lab can name its
// adapters exactly). Otherwise COM1..COM16 are /dev/ttyS0..15, COM17..COM32 are
// /dev/ttyUSB0..15 and COM33..COM48 are /dev/ttyACM0..15.

#include <string>

namespace vez {

inline constexpr const char* kComDirVariable = "VEZ_COM_DIR";

std::string serialDevicePath(int portNumber);

}  // namespace vez
