#pragma once
// A small HTTP/1.1 server on a loopback port for the tests of the HTTP, SOAP and upload clients.
// It runs on its own thread (the clients block the test's thread), serves one request per
// connection, records every request and answers through a handler that the test gives.
// Other test programs compile httptestserver.cpp through a one-line file that includes it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace httptest
{

using headerlist = QList<QPair<QByteArray, QByteArray>>;

struct request {
    QByteArray method;
    QByteArray target; // as sent: "/path?query", or "http://host/path" when sent to a proxy
    headerlist headers;
    QByteArray body;

    // The first header of that name (case ignored); empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The path of the target, without the query and without scheme and host.
    QByteArray path() const;
};

struct response {
    int status = 200;
    QByteArray reason = "OK";
    headerlist headers;
    QByteArray body;
    // No Content-Length: the body ends when the connection closes.
    bool nolength = false;
    // Content-Length announces this many bytes when >= 0 (the body sent may be shorter).
    qint64 announcedlength = -1;
    // After the body the connection stays open until the client gives up or the server stops.
    bool stall = false;
    // Nothing at all is sent: the server took the request and never answers (stays open as stall).
    bool silent = false;
    // When set, the body trickles: one byte at a time, this called before each byte with its place,
    // then a pause of tricklegap milliseconds. The body ends early when the client closes.
    std::function<void(qsizetype)> trickle;
    int tricklegap = 5;
    // After the body, this many more bytes of floodbyte, as fast as the client takes them; the flood
    // ends early when the client closes. Counted in the server's floodsent.
    qint64 flood = 0;
    char floodbyte = 'x';

    static response text(int status, const QByteArray &reason, const QByteArray &body = QByteArray());
};

// One part of a multipart/form-data body.
struct formpart {
    QByteArray name;
    QByteArray filename; // empty for a text field
    QByteArray contenttype;
    QByteArray data;
    bool hasfilename = false;
};
// The parts of a multipart/form-data request, in order; empty when the body is not one.
QList<formpart> parseform(const request &req);

class server
{
public:
    using handler = std::function<response(const request &)>;

    // Without a handler every request gets "404 Not Found".
    explicit server(handler h = handler());
    ~server();
    server(const server &) = delete;
    server &operator=(const server &) = delete;

    bool listening() const { return m_listenfd >= 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString &path = QStringLiteral("/")) const;

    void sethandler(handler h);
    QList<request> requests() const;
    void clearrequests();
    // Bytes of flood sent so far (over every request).
    qint64 floodsent() const { return m_floodsent.load(); }

private:
    void run();
    void serve(int fd);
    bool readrequest(int fd, request &req);

    int m_listenfd = -1;
    int m_stoppipe[2] = {-1, -1};
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    handler m_handler;
    QList<request> m_requests;
    std::atomic<qint64> m_floodsent{0};
    std::thread m_thread;
};

} // namespace httptest
