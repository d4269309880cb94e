#pragma once
// "COM n" on a POSIX terminal device: exclusive, raw 9600 8N1, no flow control, DTR and
// RTS inactive, non-blocking. For the Qt-free tools and the tests (pseudo-terminals).

#include "core/serial_channel.h"
#include "platform/pending_bytes.h"

namespace vez {

class PosixSerialChannel : public SerialChannel {
public:
    PosixSerialChannel() = default;
    ~PosixSerialChannel() override;
    PosixSerialChannel(const PosixSerialChannel&) = delete;
    PosixSerialChannel& operator=(const PosixSerialChannel&) = delete;

    bool open(int portNumber) override;
    void close() override;
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override;
    std::size_t waiting() const override;
    void write(const std::uint8_t* data, std::size_t size) override;
    bool lost() const override { return lost_; }

private:
    void flush();

    int fd_ = -1;
    bool lost_ = false;
    PendingBytes pending_;
};

}  // namespace vez
