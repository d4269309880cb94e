#pragma once
// A non-blocking TCP client on plain POSIX sockets. Connection and send errors are
// swallowed: the link test notices a dead link by the missing frames.

#include <cstdint>
#include <string>

#include "core/byte_channel.h"
#include "platform/pending_bytes.h"

namespace vez {

class PosixTcpChannel : public ByteChannel {
public:
    PosixTcpChannel() = default;
    ~PosixTcpChannel() override;
    PosixTcpChannel(const PosixTcpChannel&) = delete;
    PosixTcpChannel& operator=(const PosixTcpChannel&) = delete;

    void open(const std::string& address, std::uint16_t port) override;
    void close() override;
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override;
    void write(const std::uint8_t* data, std::size_t size) override;

    bool isOpen() const { return fd_ >= 0; }
    // Waits (at most timeoutMs) until at least `count` bytes can be read; returns how
    // many can. Lets a command-line loop block between ticks instead of spinning.
    std::size_t waitForBytes(std::size_t count, int timeoutMs);

private:
    void flush();

    int fd_ = -1;
    // Bytes the kernel did not take yet: a packet is never sent in part and then
    // followed by another, which would garble both on the wire.
    PendingBytes pending_;
};

}  // namespace vez
