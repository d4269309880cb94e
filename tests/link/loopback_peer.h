#pragma once
// The analyzer's end of a real loopback TCP connection, for tests that feed the
// poll loop hand-made bytes and read back the packets it answers with.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vez::test {

class LoopbackPeer {
public:
    LoopbackPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 4) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackPeer() {
        dropConnection();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

    // Waits for the workstation to connect; false on time-out.
    bool accept(int timeoutMs = 2000) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        dropConnection();
        conn_ = ::accept(listener_, nullptr, nullptr);
        return conn_ >= 0;
    }
    void dropConnection() {
        if (conn_ >= 0) ::close(conn_);
        conn_ = -1;
    }
    void send(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("peer send failed");
            done += static_cast<std::size_t>(n);
        }
    }
    // The next `count` bytes, or fewer if they do not arrive within the time-out.
    std::vector<std::uint8_t> receive(std::size_t count, int timeoutMs = 2000) {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < count) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            std::uint8_t buf[4096];
            const std::size_t want = std::min(sizeof buf, count - bytes.size());
            const ssize_t n = ::recv(conn_, buf, want, 0);
            if (n <= 0) break;
            bytes.insert(bytes.end(), buf, buf + n);
        }
        return bytes;
    }
    // The next `expected` packets, or fewer if they do not arrive within the time-out.
    std::vector<std::vector<std::uint8_t>> packets(std::size_t expected, int timeoutMs = 2000) {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < expected * 512) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            std::uint8_t buf[4096];
            const std::size_t want = std::min(sizeof buf, expected * 512 - bytes.size());
            const ssize_t n = ::recv(conn_, buf, want, 0);
            if (n <= 0) break;
            bytes.insert(bytes.end(), buf, buf + n);
        }
        std::vector<std::vector<std::uint8_t>> out;
        for (std::size_t at = 0; at + 512 <= bytes.size(); at += 512) {
            out.emplace_back(bytes.begin() + at, bytes.begin() + at + 512);
        }
        return out;
    }
private:
    int listener_ = -1;
    int conn_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace vez::test
