#pragma once
// One HTTP request as the dashboard's routes get it, and the answer they give. The server hands
// over a request only once it is whole and within every bound; its target is as the client sent
// it (the routes decode it, and refuse what does not decode); the routes never see a socket.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vez::dashboard {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string path;  // as sent: still percent-encoded
    NameValues query;  // as sent, split into names and values
    NameValues headers;
    std::string body;
    std::string peer;  // the client's address

    // The first header of that name, in any case.
    std::optional<std::string_view> header(std::string_view name) const;
};

// Where a streamed answer goes piece by piece; false once the client is gone.
using ChunkWriter = std::function<bool(std::string_view)>;

struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    NameValues headers;
    // When set, the body is made by this, after the headers went out, into a bounded buffer the
    // client drains at its own pace; false ends the answer short.
    std::function<bool(const ChunkWriter&)> stream;
};

}  // namespace vez::dashboard
