#include "platform/posix_serial_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial_path.h"

namespace vez {
namespace {

bool configure(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, B9600) != 0 || ::cfsetospeed(&t, B9600) != 0) return false;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return false;
    // Pseudo-terminals have no modem lines; a real port gets DTR and RTS inactive.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    return true;
}

// The device is gone, not just quiet.
bool gone(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

}  // namespace

PosixSerialChannel::~PosixSerialChannel() { close(); }

bool PosixSerialChannel::open(int portNumber) {
    close();
    const std::string path = serialDevicePath(portNumber);
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (::ioctl(fd_, TIOCEXCL) != 0 || !configure(fd_)) {
        close();
        return false;
    }
    return true;
}

void PosixSerialChannel::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    lost_ = false;
    pending_.clear();
}

std::size_t PosixSerialChannel::read(std::uint8_t* buffer, std::size_t maxBytes) {
    if (fd_ < 0) return 0;
    flush();
    const ssize_t n = ::read(fd_, buffer, maxBytes);
    if (n < 0 && gone(errno)) lost_ = true;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t PosixSerialChannel::waiting() const {
    if (fd_ < 0) return 0;
    // The terminal counts only what its line discipline has taken from the driver; a poll
    // makes it take what has arrived, as a read would.
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, 0);
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void PosixSerialChannel::write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) return;
    pending_.add(data, size);
    flush();
}

void PosixSerialChannel::flush() {
    pending_.flush([this](const std::uint8_t* data, std::size_t size) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && gone(errno)) {
            lost_ = true;
            pending_.clear();
        }
        return n;
    });
}

}  // namespace vez
