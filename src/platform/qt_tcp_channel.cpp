/*
 * Keeps one socket object and reuses it for each connection. Opening or closing aborts the old
 * connection at once, and bytes it had not sent are discarded. Outside the connected state a read
 * returns 0 and a write is dropped, not kept for when the connection comes up.
 */
#include "platform/qt_tcp_channel.h"

#include <QHostAddress>

namespace vez {

QtTcpChannel::QtTcpChannel() {
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void QtTcpChannel::open(const std::string& address, std::uint16_t port) {
    socket_.abort();
    socket_.connectToHost(QString::fromStdString(address), port);
}

void QtTcpChannel::close() { socket_.abort(); }

std::size_t QtTcpChannel::read(std::uint8_t* buffer, std::size_t maxBytes) {
    if (socket_.state() != QAbstractSocket::ConnectedState) return 0;
    const qint64 n = socket_.read(reinterpret_cast<char*>(buffer), static_cast<qint64>(maxBytes));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void QtTcpChannel::write(const std::uint8_t* data, std::size_t size) {
    if (socket_.state() != QAbstractSocket::ConnectedState) return;
    socket_.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    // The answer leaves within the tick that made it, not at the next event loop pass.
    socket_.flush();
}

}  // namespace vez
