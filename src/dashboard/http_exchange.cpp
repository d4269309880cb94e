/*
 * Looks up request headers by name, ignoring case.
 */
#include "dashboard/http_exchange.h"

#include <algorithm>
#include <cctype>

namespace vez::dashboard {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        // The view points into this request's own headers, so it must not outlive the request or a
        // change to them.
        if (sameName(n, name)) return v;
    }
    return std::nullopt;
}

}  // namespace vez::dashboard
