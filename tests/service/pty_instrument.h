#pragma once
// An instrument's end of a pseudo-terminal, reached by the workstation as "COM n" through
// a COMn link in a directory named by VEZ_COM_DIR.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/serial_path.h"

namespace vez::test {

class PtyInstrument {
public:
    PtyInstrument(const std::filesystem::path& comDir, int portNumber) {
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        link_ = comDir / ("COM" + std::to_string(portNumber));
        std::filesystem::create_directories(comDir);
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(::ttyname(slave), link_);
        ::close(slave);
        ::setenv(kComDirVariable, comDir.c_str(), 1);
    }
    ~PtyInstrument() {
        unplug();
        std::filesystem::remove(link_);
    }
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    // Everything the workstation wrote since the last call.
    std::string take() {
        std::string got;
        char buffer[256];
        for (ssize_t n; master_ >= 0 && (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    void answer(std::string_view bytes) {
        if (::write(master_, bytes.data(), bytes.size()) < 0) return;
    }
    // The adapter pulled out: the workstation's end sees the device gone.
    void unplug() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::filesystem::path link_;
};

}  // namespace vez::test
