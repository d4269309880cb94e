/*
 * Opens a pseudo-terminal, publishes its slave end under a COM-style link and exchanges bytes
 * through the master end. Both nextLine and take first drain the master into one shared inbox, so
 * bytes taken by one are gone for the other.
 */
#include "sim/pty_port.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vez::sim {

PtyPort::~PtyPort() {
    if (!link_.empty()) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove(link_, ignored);
    }
    unplug();
}

// Resetting both descriptors to -1 makes a second call harmless, as when the destructor follows an
// explicit unplug.
void PtyPort::unplug() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

void PtyPort::open(const std::string& directory, int portNumber) {
    // Raw mode stops the terminal from echoing or translating the bytes.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::filesystem::create_directories(directory);
    link_ = directory + "/COM" + std::to_string(portNumber);
    // A link left by an earlier run would make create_symlink fail.
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(::ttyname(slave_), link_);
}

void PtyPort::receive() {
    char buffer[256];
    // The master is non-blocking, so read returns -1 once it is drained, which ends the loop.
    for (ssize_t n; master_ >= 0 && (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
        inbox_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string PtyPort::take() {
    receive();
    return std::exchange(inbox_, {});
}

std::optional<std::string> PtyPort::nextLine() {
    receive();
    const std::size_t end = inbox_.find('\n');
    if (end == std::string::npos) {
        // A stream without line ends is noise; keep only a command's worth.
        if (inbox_.size() > 256) inbox_.erase(0, inbox_.size() - 256);
        return std::nullopt;
    }
    std::string line = inbox_.substr(0, end);
    inbox_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void PtyPort::write(std::string_view bytes) {
    if (master_ < 0) return;
    if (::write(master_, bytes.data(), bytes.size()) < 0) return;  // nobody listening
}

}  // namespace vez::sim
