#include "platform/callerinform.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform
{

bool informcaller(const QString &caller)
{
    if (caller.isEmpty())
        return false;
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return false;
    // A connection of our own for the one message: the bus may have changed since the last one.
    const QString name = QStringLiteral("orbilex-caller-inform");
    bool sent = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (bus.isConnected()) {
            QDBusMessage signal =
                QDBusMessage::createSignal(callerdbuspath, callerdbusinterface, callerdbusmember);
            signal << caller << callerjobdonemessage << callerjobdonewparam << 0;
            sent = bus.send(signal);
            // Messages of one connection arrive in order: when the bus answers this call it has the
            // signal.
            if (sent) {
                const QDBusMessage ping = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
                sent = bus.call(ping, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return sent;
}

} // namespace platform
