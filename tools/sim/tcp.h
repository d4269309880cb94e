#pragma once
// Non-blocking POSIX TCP: a listening socket and the one connection it serves.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vez::sim {

class TcpConnection {
public:
    TcpConnection() = default;
    explicit TcpConnection(int fd) : fd_(fd) {}
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    ~TcpConnection();

    bool open() const { return fd_ >= 0; }
    void close();
    // Bytes available now, at most out.size(); closes the connection when the peer has gone.
    std::size_t read(std::span<std::uint8_t> out);
    // Writes what the socket takes now; closes the connection on an error.
    std::size_t write(std::span<const std::uint8_t> bytes);
    // Bytes handed to the socket on this connection so far.
    std::uint64_t bytesWritten() const { return written_; }

private:
    int fd_ = -1;
    std::uint64_t written_ = 0;
};

class TcpListener {
public:
    TcpListener() = default;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    ~TcpListener();

    // Binds and listens; throws std::system_error when the address cannot be taken.
    void listen(const std::string& address, std::uint16_t port);
    // The port actually bound (useful when 0 asked for any).
    std::uint16_t port() const { return port_; }
    // The most recent pending connection, if any; older pending ones are closed.
    std::optional<TcpConnection> acceptNewest();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace vez::sim
