#pragma once
// The names the dashboard answers under. A web page served from a name the attacker controls can
// point that name at 127.0.0.1 (DNS rebinding) and read a dashboard open on the loopback: such a
// request carries the attacker's name in its Host header, so only the dashboard's own names are
// answered: its listen address, localhost, names given by --host-name, and any address written
// as digits (a page reached by its address is not a rebinding).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vez::dashboard {

class HostNames {
public:
    HostNames(const std::string& listenHost, const std::vector<std::string>& more);
    // The Host header of a request; a request without one (HTTP/1.0, not a browser) passes.
    bool allows(std::optional<std::string_view> host) const;

private:
    std::vector<std::string> names_;
};

}  // namespace vez::dashboard
