/*
 * Resolves a host through getaddrinfo, restricted to IPv4, and returns the first address found as
 * dotted text.
 */
#include "host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

namespace vez::ctl {

std::string hostAddress(const std::string& host, const std::string& option) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty host skips the lookup and takes the same error path as an unknown name.
    const int error =
        host.empty() ? EAI_NONAME : ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0) {
        throw std::invalid_argument(option + " " + host + ": no IPv4 address (the name does not " +
                                    "resolve: " + ::gai_strerror(error) + ")");
    }
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because the hints allow AF_INET results only. The text is copied out before
    // the list is freed.
    const auto* ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return text;
}

}  // namespace vez::ctl
