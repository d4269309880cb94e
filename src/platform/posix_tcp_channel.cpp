/*
 * Queues outgoing bytes and pushes them to a non-blocking socket on writes and reads alike, so a
 * command given while the connection is still being made leaves on a later call. A descriptor of
 * -1 means closed, and reads, writes and waits then return at once.
 */
#include "platform/posix_tcp_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vez {
namespace {


}  // namespace

PosixTcpChannel::~PosixTcpChannel() { close(); }

void PosixTcpChannel::open(const std::string& address, std::uint16_t port) {
    close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    // Only a numeric IPv4 address is taken; a host name is not looked up and leaves the channel
    // closed.
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A non-blocking connect normally ends in EINPROGRESS; the descriptor is kept then, so
    // isOpen() is true before the peer has answered.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 &&
        errno != EINPROGRESS) {
        close();
    }
}

void PosixTcpChannel::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

std::size_t PosixTcpChannel::read(std::uint8_t* buffer, std::size_t maxBytes) {
    if (fd_ < 0) return 0;
    // Reading drives sending too: a loop that only polls for input still gets the queued bytes
    // out.
    flush();
    const ssize_t n = ::recv(fd_, buffer, maxBytes, MSG_DONTWAIT);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void PosixTcpChannel::write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) return;
    pending_.add(data, size);
    flush();
}

std::size_t PosixTcpChannel::waitForBytes(std::size_t count, int timeoutMs) {
    if (fd_ < 0) return 0;
    // With the low-water mark at `count`, poll() reports readable only once that many
    // bytes are queued (or the peer closed).
    const int lowWater = static_cast<int>(count);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, timeoutMs);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
    int available = 0;
    if (::ioctl(fd_, FIONREAD, &available) != 0) return 0;
    return static_cast<std::size_t>(available);
}

void PosixTcpChannel::flush() {
    // Would block, still connecting, or dead: what is left goes at the next try.
    pending_.flush([this](const std::uint8_t* data, std::size_t size) {
        // Without MSG_NOSIGNAL a send to a closed peer raises SIGPIPE, which by default ends the
        // process.
        return ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    });
}

}  // namespace vez
