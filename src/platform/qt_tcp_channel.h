#pragma once
// The analyzer and switch connections of the window: a QTcpSocket that is never
// read from a signal, only polled by the timer ticks. Errors are swallowed.

#include <QTcpSocket>

#include "core/byte_channel.h"

namespace vez {

class QtTcpChannel : public ByteChannel {
public:
    QtTcpChannel();
    void open(const std::string& address, std::uint16_t port) override;
    void close() override;
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override;
    void write(const std::uint8_t* data, std::size_t size) override;

private:
    QTcpSocket socket_;
};

}  // namespace vez
