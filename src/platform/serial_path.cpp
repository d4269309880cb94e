/*
 * Builds the path as text only, without checking that the device exists; an empty directory
 * variable counts as unset.
 */
#include "platform/serial_path.h"

#include <cstdlib>

namespace vez {

std::string serialDevicePath(int portNumber) {
    const std::string number = std::to_string(portNumber);
    if (const char* dir = std::getenv(kComDirVariable); dir && *dir) {
        return std::string(dir) + "/COM" + number;
    }
    // Zero-based: COM18 gives k = 17, hence /dev/ttyUSB1.
    const int k = portNumber - 1;
    if (k < 16) return "/dev/ttyS" + std::to_string(k);
    if (k < 32) return "/dev/ttyUSB" + std::to_string(k - 16);
    return "/dev/ttyACM" + std::to_string(k - 32);
}

}  // namespace vez
