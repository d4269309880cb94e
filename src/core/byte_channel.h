#pragma once
// The byte stream the link and serial logic talk through. TCP sockets, serial
// ports and test peers implement it; reads never block.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vez {

class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    // Starts opening; for TCP the connection completes later without blocking.
    virtual void open(const std::string& address, std::uint16_t port) = 0;
    virtual void close() = 0;
    // Copies up to maxBytes that have already arrived; 0 when none or on error.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) = 0;
    // Queues the bytes for sending; errors are swallowed (the link test notices).
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

}  // namespace vez
