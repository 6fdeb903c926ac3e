/*
 * Runs a loopback TCP endpoint that misbehaves in the way chosen at construction. listen() comes
 * first: it binds a port picked by the system, which port() then reports. The silent and closing
 * kinds use a QTcpServer whose signal leads to accept(), so they need a running event loop to
 * count or drop clients. The unreachable kind works on raw sockets held until destruction and
 * needs no event loop.
 */
#include "troublepeer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// A non-blocking connect to 127.0.0.1:port; the socket, or -1.
int connectlater(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // The connect result is ignored: a non-blocking attempt normally reports EINPROGRESS and
    // carries on in the kernel.
    return fd;
}

} // namespace

troublepeer::troublepeer(kind what, QObject *parent) : QObject(parent), m_kind(what) {}

troublepeer::~troublepeer()
{
    for (const int fd : std::as_const(m_fillers)) {
        ::close(fd);
    }
    if (m_listenfd >= 0) {
        ::close(m_listenfd);
    }
}

const char *troublepeer::name(kind what)
{
    switch (what) {
    case kind::silent:
        return "silent";
    case kind::closing:
        return "closing";
    case kind::unreachable:
        return "unreachable";
    }
    return "";
}

bool troublepeer::listen()
{
    if (m_kind != kind::unreachable) {
        m_server = std::make_unique<QTcpServer>();
        QObject::connect(m_server.get(), &QTcpServer::newConnection, this, [this] { accept(); });
        if (!m_server->listen(QHostAddress::LocalHost, 0)) {
            return false;
        }
        m_port = m_server->serverPort();
        return true;
    }
    // A queue of one that is never accepted from: once it holds a connection, further connection
    // requests are dropped and their connects hang.
    m_listenfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenfd < 0) {
        return false;
    }
    // Zero-initialised, so sin_port is 0 and bind picks a free port; getsockname then writes the
    // real one back into the same struct.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (::bind(m_listenfd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0 ||
        ::listen(m_listenfd, 0) != 0 ||
        ::getsockname(m_listenfd, reinterpret_cast<sockaddr *>(&at), &len) != 0) {
        return false;
    }
    m_port = ntohs(at.sin_port);
    for (int i = 0; i < 3; ++i) {
        const int fd = connectlater(m_port);
        if (fd >= 0) {
            m_fillers << fd;
        }
    }
    return !m_fillers.isEmpty();
}

void troublepeer::accept()
{
    // One signal may stand for several waiting connections, so drain them all.
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        ++m_accepted;
        if (m_kind == kind::closing) {
            // abort() drops the connection at once, without waiting as a graceful close may;
            // deleteLater() then frees the socket before the server goes.
            client->abort();
            client->deleteLater();
        } else {
            m_clients << client;
        }
    }
}
