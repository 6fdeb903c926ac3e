#pragma once
// TCP peers on loopback that a networked tracer may turn into: one that accepts and never speaks, one
// that accepts and closes at once, and one that cannot be reached (its connection queue is full, so a
// connect neither succeeds nor fails until the caller gives up).

#include <QList>
#include <QObject>

#include <memory>

class QTcpServer;
class QTcpSocket;

class troublepeer : public QObject
{
public:
    enum class kind { silent, closing, unreachable };

    explicit troublepeer(kind what, QObject *parent = nullptr);
    ~troublepeer() override;

    // Starts listening on 127.0.0.1; false when that failed.
    bool listen();
    quint16 port() const { return m_port; }
    // Connections accepted so far (silent and closing peers).
    int accepted() const { return m_accepted; }

    static const char *name(kind what);

private:
    void accept();

    kind m_kind;
    quint16 m_port = 0;
    int m_accepted = 0;
    std::unique_ptr<QTcpServer> m_server;
    QList<QTcpSocket *> m_clients; // silent peer's connections, owned by the server
    int m_listenfd = -1;           // the unreachable peer's socket
    QList<int> m_fillers;          // connections that fill its queue
};
