#pragma once
// A client that writes whatever bytes a test chooses, from a loopback address it chooses: what a
// browser never sends (a body without end, headers without end, a request sent slowly).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vez::testing {

class RawConnection {
public:
    RawConnection(int port, const char* from = "127.0.0.1")
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
            throw std::runtime_error("cannot connect from " + std::string(from));
        }
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the server has closed the connection (or will take nothing for a second).
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) != 1 || (p.revents & (POLLERR | POLLHUP))) return false;
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // What the server sends until it closes, or until it has been quiet for `quiet`.
    std::string receive(std::chrono::milliseconds quiet = std::chrono::milliseconds(2000)) {
        std::string out;
        char buf[65536];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(quiet.count())) != 1) return out;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return out;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Whether the server closes the connection within `wait`, having sent nothing.
    bool closedByServer(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && ::recv(fd_, &c, 1, 0) <= 0;
    }

private:
    int fd_;
};

// The status code of a response's first line, 0 when there is none.
inline int statusOf(const std::string& response) {
    return response.rfind("HTTP/1.", 0) == 0 && response.size() > 12
               ? std::stoi(response.substr(9, 3))
               : 0;
}

}  // namespace vez::testing
