/*
 * Runs a serial port through Qt's buffered device: reads and writes touch Qt's buffers, and the
 * event loop moves the bytes to and from the port. The port's error state serves as the lost flag,
 * which is why opening and closing clear it.
 */
#include "platform/qt_serial_channel.h"

#include "platform/serial_path.h"

namespace vez {

QtSerialChannel::QtSerialChannel() {
    port_.setReadBufferSize(64);
}

bool QtSerialChannel::open(int portNumber) {
    close();
    port_.setPortName(QString::fromStdString(serialDevicePath(portNumber)));
    if (!port_.open(QIODevice::ReadWrite)) return false;
    // The chain stops at the first setting refused, and the port is then closed rather than left
    // half configured.
    const bool configured = port_.setBaudRate(QSerialPort::Baud9600) &&
                            port_.setDataBits(QSerialPort::Data8) &&
                            port_.setParity(QSerialPort::NoParity) &&
                            port_.setStopBits(QSerialPort::OneStop) &&
                            port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        close();
        return false;
    }
    // Pseudo-terminals have no modem lines, so these may fail harmlessly.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    // A refused line change leaves an error behind, which must not linger in the state lost()
    // reads.
    port_.clearError();
    return true;
}

void QtSerialChannel::close() {
    if (port_.isOpen()) port_.close();
    // Cleared even when the port was not open, since a failed open leaves its error set.
    port_.clearError();
}

std::size_t QtSerialChannel::read(std::uint8_t* buffer, std::size_t maxBytes) {
    if (!port_.isOpen()) return 0;
    const qint64 n = port_.read(reinterpret_cast<char*>(buffer), static_cast<qint64>(maxBytes));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t QtSerialChannel::waiting() const {
    const qint64 n = port_.isOpen() ? port_.bytesAvailable() : 0;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void QtSerialChannel::write(const std::uint8_t* data, std::size_t size) {
    if (!port_.isOpen()) return;
    port_.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

bool QtSerialChannel::lost() const {
    return port_.error() == QSerialPort::ResourceError;
}

}  // namespace vez
