/*
 * Walks the interfaces in the order Qt lists them and returns at the first match, so on a machine
 * with several adapters up that order decides the result.
 */
#include "platform/local_address.h"

#include <QNetworkInterface>

namespace vez {

std::string localHostAddress() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) return e.ip().toString().toStdString();
        }
    }
    return "127.0.0.1";
}

}  // namespace vez
