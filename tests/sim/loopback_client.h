#pragma once
// A plain blocking TCP client on loopback, standing in for the workstation.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vez::sim::test {

class LoopbackClient {
public:
    LoopbackClient(const std::string& address, std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~LoopbackClient() { ::close(fd_); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return connected_; }

    void send(std::span<const std::uint8_t> bytes) {
        ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // Whatever has arrived; waits for the first byte at most `timeoutMs` (loopback delivers
    // at once, the bound only keeps a broken test from hanging).
    std::vector<std::uint8_t> receive(int timeoutMs = 1000) {
        std::vector<std::uint8_t> out;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return out;
        std::uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                closedByPeer_ = closedByPeer_ || n == 0;
                break;
            }
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    bool closedByPeer() const { return closedByPeer_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByPeer_ = false;
};

}  // namespace vez::sim::test
