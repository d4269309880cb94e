/*
 * Decides whether a Host header names this dashboard. The header loses its port, then it and the
 * accepted names go through the same lower(), so case and one final dot do not matter.
 */
#include "dashboard/host_names.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace vez::dashboard {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!out.empty() && out.back() == '.') out.pop_back();  // "localhost." is localhost
    return out;
}

bool isAddress(const std::string& h) {
    in_addr v4{};
    in6_addr v6{};
    return ::inet_pton(AF_INET, h.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, h.c_str(), &v6) == 1;
}

// The name of a Host header without its port: "name:8080", "[::1]:8080".
std::string withoutPort(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        // For "[::1]:8080" the bracket closes at 4, and the 3 characters from 1 give "::1".
        // Without a closing bracket the text is kept whole and matches no address.
        const std::size_t end = host.find(']');
        return end == std::string_view::npos ? std::string(host)
                                             : std::string(host.substr(1, end - 1));
    }
    const std::size_t colon = host.find(':');
    return std::string(colon == std::string_view::npos ? host : host.substr(0, colon));
}

}  // namespace

HostNames::HostNames(const std::string& listenHost, const std::vector<std::string>& more) {
    names_.push_back("localhost");
    names_.push_back(lower(listenHost));
    for (const std::string& n : more) names_.push_back(lower(n));
}

bool HostNames::allows(std::optional<std::string_view> host) const {
    if (!host) return true;
    const std::string name = lower(withoutPort(*host));
    // Any address written as digits passes here, not just the one listened on.
    return isAddress(name) || std::find(names_.begin(), names_.end(), name) != names_.end();
}

}  // namespace vez::dashboard
