/*
 * Wraps a listening socket and single connections, none of which makes the caller wait. Each
 * object owns its descriptor, and -1 marks a closed one, on which reads and writes return 0.
 * Failures while setting up the listener throw, whereas a failing connection closes itself, so
 * callers learn of it through open().
 */
#include "sim/tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vez::sim {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// The source is left at -1, so its destructor cannot close the descriptor that moved here.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), written_(std::exchange(other.written_, 0)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak if it were overwritten unclosed.
        close();
        fd_ = std::exchange(other.fd_, -1);
        written_ = std::exchange(other.written_, 0);
    }
    return *this;
}

TcpConnection::~TcpConnection() { close(); }

void TcpConnection::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::size_t TcpConnection::read(std::span<std::uint8_t> out) {
    if (fd_ < 0) return 0;
    const ssize_t n = ::recv(fd_, out.data(), out.size(), MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    // Zero means that the peer has ended its stream. Having nothing to read yet, or a signal
    // cutting in, is no reason to close.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) close();
    return 0;
}

std::size_t TcpConnection::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || bytes.empty()) return 0;
    // MSG_NOSIGNAL turns a write to a vanished peer into an error instead of a SIGPIPE. The socket
    // may take only part of the bytes, and the rest is left to the caller.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
        written_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) close();
    return 0;
}

TcpListener::~TcpListener() {
    if (fd_ >= 0) ::close(fd_);
}

void TcpListener::listen(const std::string& address, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "not an IPv4 address: " + address);
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) fail("socket");
    // Lets the port be bound again while connections of an earlier run linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        fail("bind " + address + ":" + std::to_string(port));
    }
    if (::listen(fd_, 4) != 0) fail("listen");
    // With port 0 the kernel picks one, so the real number has to be read back.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

std::optional<TcpConnection> TcpListener::acceptNewest() {
    std::optional<TcpConnection> newest;
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The listener does not block, so an empty queue ends the loop here.
        if (fd < 0) break;
        // Without Nagle's delay small frames leave at once.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        newest = TcpConnection(fd);  // a reconnecting workstation has given up the older one
    }
    return newest;
}

}  // namespace vez::sim
