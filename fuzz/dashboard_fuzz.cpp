// Arbitrary bytes as a request to the dashboard: the first line a target ("path?query", split as
// the server splits it), the second a Host header, the third a Cookie header. Whatever the bytes,
// the target decodes to text a query and a JSON answer take or is refused whole, every route's
// parameters are taken or refused with a message, and the error answer is valid JSON.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "dashboard/api_answers.h"
#include "dashboard/api_request.h"
#include "dashboard/dashboard_access.h"
#include "dashboard/host_names.h"
#include "dashboard/request_target.h"
#include "fuzz_targets.h"
#include "lab/db_text.h"

namespace {

std::string_view line(std::string_view& bytes) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    const std::string_view out = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    return out;
}

}  // namespace

int vez::fuzz::dashboardFuzz(const std::uint8_t* data, std::size_t size) {
    using namespace vez::dashboard;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view sent = line(bytes);
    const std::size_t q = std::min(sent.find('?'), sent.size());
    NameValues query;
    for (std::string_view rest = sent.substr(std::min(q + 1, sent.size())); !rest.empty();) {
        const std::size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view pair = rest.substr(0, end);
        const std::size_t eq = std::min(pair.find('='), pair.size());
        query.emplace_back(pair.substr(0, eq), pair.substr(std::min(eq + 1, pair.size())));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    if (const auto target = decodeTarget(sent.substr(0, q), query)) {
        if (!lab::isDatabaseText(target->path)) __builtin_trap();
        for (const auto& [name, value] : target->query) {
            if (!lab::isDatabaseText(name) || !lab::isDatabaseText(value)) __builtin_trap();
        }
        try {
            parseApiCall(*target);
        } catch (const BadRequest& e) {
            const HttpResponse r = jsonError(400, e.what());
            if (!nlohmann::json::parse(r.body, nullptr, false).is_object()) __builtin_trap();
        }
    }
    const HostNames names("127.0.0.1", {"lab.example"});
    names.allows(line(bytes));
    cookieValue(line(bytes), kSessionCookie);
    return 0;
}
