#pragma once
// "COM n" on QSerialPort for the window: exclusive, 9600 8N1, no flow control, DTR and
// RTS inactive. Reads take what the event loop has buffered; writes are queued.

#include <QSerialPort>

#include "core/serial_channel.h"

namespace vez {

class QtSerialChannel : public SerialChannel {
public:
    QtSerialChannel();
    bool open(int portNumber) override;
    void close() override;
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override;
    std::size_t waiting() const override;
    void write(const std::uint8_t* data, std::size_t size) override;
    bool lost() const override;

private:
    QSerialPort port_;
};

}  // namespace vez
