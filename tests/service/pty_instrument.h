#pragma once
// An instrument's end of a pseudo-terminal, the simulator's own port, reached by the
// workstation as "COM n" through VEZ_COM_DIR.

#include <cstdlib>
#include <filesystem>

#include "platform/serial_path.h"
#include "sim/pty_port.h"

namespace vez::test {

class PtyInstrument : public sim::PtyPort {
public:
    PtyInstrument(const std::filesystem::path& comDir, int portNumber) {
        open(comDir.string(), portNumber);
        ::setenv(kComDirVariable, comDir.c_str(), 1);
    }
};

}  // namespace vez::test
