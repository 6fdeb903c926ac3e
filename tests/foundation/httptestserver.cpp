/*
 * Answers HTTP requests over plain POSIX sockets, and takes apart the multipart forms that clients
 * upload. One background thread waits for a connection, reads one request from it, records it,
 * asks the handler for a response and sends that before it accepts the next. The test's thread
 * shares the handler and the recorded requests with it, both under one mutex. A pipe carries the
 * stop signal: its read end is watched beside the sockets, so that a wait for a client also ends
 * when the server is destroyed.
 */
#include "httptestserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace httptest
{

namespace
{

// Longest wait for a client that stops sending in the middle of a request.
constexpr int readtimeoutms = 10000;

// Resetting the caller's variable to -1 makes a second call harmless, and makes listening() false
// after a failed bind.
void closefd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool sendall(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // send() may take only part of the data, so the loop goes on from done. MSG_NOSIGNAL makes
        // a client that has gone away an error return here; otherwise SIGPIPE would by default end
        // the whole test process.
        const ssize_t n =
            ::send(fd, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray headervalue(const headerlist &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// A parameter of a header value such as: form-data; name="file"; filename="a.oma"
QByteArray headerparam(const QByteArray &value, const QByteArray &param, bool *found = nullptr)
{
    // An absent parameter and one given as "" both return an empty value; found tells them apart,
    // which parseform needs for hasfilename.
    if (found)
        *found = false;
    const QList<QByteArray> items = value.split(';');
    for (const QByteArray &item : items) {
        const QByteArray t = item.trimmed();
        const qsizetype eq = t.indexOf('=');
        if (eq < 0 || t.left(eq).trimmed().compare(param, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray v = t.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        if (found)
            *found = true;
        return v;
    }
    return QByteArray();
}

} // namespace

QByteArray request::header(const QByteArray &name) const
{
    return headervalue(headers, name);
}

QByteArray request::path() const
{
    QByteArray p = target;
    const qsizetype scheme = p.indexOf("://");
    if (scheme >= 0) {
        const qsizetype slash = p.indexOf('/', scheme + 3);
        p = slash < 0 ? QByteArray("/") : p.mid(slash);
    }
    const qsizetype query = p.indexOf('?');
    return query < 0 ? p : p.left(query);
}

response response::text(int status, const QByteArray &reason, const QByteArray &body)
{
    response r;
    r.status = status;
    r.reason = reason;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return r;
}

QList<formpart> parseform(const request &req)
{
    QList<formpart> parts;
    const QByteArray type = req.header("Content-Type");
    if (!type.trimmed().startsWith("multipart/form-data"))
        return parts;
    const QByteArray delimiter = "--" + headerparam(type, "boundary");
    const QByteArray &body = req.body;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        if (body.mid(start, 2) == "--")
            break;  // the closing delimiter
        start += 2; // CR LF after the delimiter
        // The line break before a delimiter belongs to the delimiter, so it is searched for here
        // and stays out of the part's data. A part with no delimiter after it is dropped, and the
        // parts found before it are still returned.
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(start, next - start);
        // Only the first blank line separates headers from data; later ones are part of the
        // content.
        const qsizetype split = raw.indexOf("\r\n\r\n");
        if (split < 0)
            break;
        formpart part;
        for (const QByteArray &line : raw.left(split).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = l.left(colon).trimmed();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                part.name = headerparam(value, "name");
                part.filename = headerparam(value, "filename", &part.hasfilename);
            } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                part.contenttype = value;
            }
        }
        part.data = raw.mid(split + 4);
        parts.append(part);
        // Skips just the CR LF, so at stands on the "--" of the next delimiter, as the top of the
        // loop expects.
        at = next + 2;
    }
    return parts;
}

server::server(handler h) : m_handler(std::move(h))
{
    // The pipe comes first because the thread polls it from its first moment. Each early return
    // leaves m_listenfd at -1 and no thread to join.
    if (::pipe(m_stoppipe) != 0)
        return;
    m_listenfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenfd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back for url() and
    // port().
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_listenfd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenfd, 16) != 0 ||
        ::getsockname(m_listenfd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        closefd(m_listenfd);
        return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

server::~server()
{
    if (m_thread.joinable()) {
        const char stop = 'x';
        // Nothing reads this byte, so the pipe stays readable and every later poll on it returns
        // at once, however deep in a request the thread is.
        [[maybe_unused]] const ssize_t n = ::write(m_stoppipe[1], &stop, 1);
        m_thread.join();
    }
    closefd(m_listenfd);
    closefd(m_stoppipe[0]);
    closefd(m_stoppipe[1]);
}

QString server::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void server::sethandler(handler h)
{
    std::lock_guard lock(m_mutex);
    // A request already being answered keeps the old handler, since serve works on its own copy.
    m_handler = std::move(h);
}

QList<request> server::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void server::clearrequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void server::run()
{
    for (;;) {
        pollfd fds[2] = {{m_listenfd, POLLIN, 0}, {m_stoppipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int fd = ::accept4(m_listenfd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                serve(fd);
                closefd(fd);
            }
        }
    }
}

// Reads until the wanted number of bytes is buffered; false on close, error, time-out or stop.
static bool fill(int fd, int stopfd, QByteArray &buffer, qsizetype wanted)
{
    // wanted is the total size of the buffer, not the bytes to add. More may arrive than asked
    // for; the surplus stays for the next step. The time-out applies to each wait, not to the
    // whole request.
    while (buffer.size() < wanted) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopfd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, readtimeoutms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents)
            return false;
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
    }
    return true;
}

bool server::readrequest(int fd, request &req)
{
    QByteArray buffer;
    qsizetype end = -1;
    while ((end = buffer.indexOf("\r\n\r\n")) < 0)
        if (!fill(fd, m_stoppipe[0], buffer, buffer.size() + 1))
            return false;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            req.headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }
    // What remains is the start of the body, which may have arrived along with the headers.
    buffer.remove(0, end + 4);
    // A client that sent this header may hold its body back until it gets the interim answer, so
    // it must go out before the body is read.
    if (req.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        sendall(fd, "HTTP/1.1 100 Continue\r\n\r\n");

    if (req.header("Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) == 0) {
        for (;;) {
            qsizetype lineend = -1;
            while ((lineend = buffer.indexOf("\r\n")) < 0)
                if (!fill(fd, m_stoppipe[0], buffer, buffer.size() + 1))
                    return false;
            bool ok = false;
            const qsizetype size = buffer.left(lineend).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            // For "5\r\nhello\r\n0\r\n\r\n", lineend is 1 and 1 + 2 + 5 + 2 = 10 bytes are needed:
            // size line, data and closing line break. Removing them leaves the zero chunk, which
            // ends the body.
            if (!fill(fd, m_stoppipe[0], buffer, lineend + 2 + size + 2))
                return false;
            req.body.append(buffer.mid(lineend + 2, size));
            buffer.remove(0, lineend + 2 + size + 2);
            if (size == 0)
                return true;
        }
    }
    // Without the header this is 0, so nothing more is read and the body is empty.
    const qsizetype length = req.header("Content-Length").toLongLong();
    if (!fill(fd, m_stoppipe[0], buffer, length))
        return false;
    req.body = buffer.left(length);
    return true;
}

void server::serve(int fd)
{
    request req;
    // A request that did not arrive whole is neither recorded nor answered.
    if (!readrequest(fd, req))
        return;
    handler h;
    {
        // The lock ends before the handler runs, so a handler may itself call requests() or
        // sethandler() without deadlock. The request is recorded first, so a client holding its
        // answer can count on finding it there.
        std::lock_guard lock(m_mutex);
        m_requests.append(req);
        h = m_handler;
    }
    const response r = h ? h(req) : response::text(404, "Not Found", "Not Found");
    if (r.silent) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stoppipe[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        return;
    }

    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
    for (const auto &header : r.headers)
        out += header.first + ": " + header.second + "\r\n";
    if (!r.nolength)
        out += "Content-Length: " +
               QByteArray::number(r.announcedlength >= 0 ? r.announcedlength : r.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (r.trickle) {
        // The head goes out alone, so the client has it before the first body byte is due.
        if (!sendall(fd, out))
            return;
        for (qsizetype i = 0; i < r.body.size(); ++i) {
            r.trickle(i);
            if (!sendall(fd, r.body.mid(i, 1)))
                return;
            pollfd stop = {m_stoppipe[0], POLLIN, 0};
            // This wait is also the pause between bytes: it lasts tricklegap milliseconds unless
            // the stop byte cuts it short.
            if (::poll(&stop, 1, r.tricklegap) > 0)
                return;
        }
        // The trickled body is already sent; an empty out makes the sendall below do nothing.
        out.clear();
    } else {
        out += r.body;
    }
    if (!sendall(fd, out))
        return;
    if (r.flood > 0) {
        const QByteArray chunk(64 * 1024, r.floodbyte);
        for (qint64 sent = 0; sent < r.flood;) {
            // A flood of 100000 bytes goes out as 65536 and then 34464.
            const QByteArray piece =
                chunk.left(static_cast<qsizetype>(qMin<qint64>(chunk.size(), r.flood - sent)));
            if (!sendall(fd, piece))
                return;
            sent += piece.size();
            m_floodsent += piece.size();
            pollfd stop = {m_stoppipe[0], POLLIN, 0};
            if (::poll(&stop, 1, 0) > 0)
                return;
        }
    }
    if (r.stall) {
        // Keep the connection open until the client closes it or the server stops.
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stoppipe[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        return;
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes away.
    char drain[512];
    // Closing a socket with unread input can reset the connection and cost the client the end of
    // the response. So input is discarded until the client closes, an error occurs or a second
    // passes in silence.
    pollfd pfd = {fd, POLLIN, 0};
    while (::poll(&pfd, 1, 1000) > 0 && ::recv(fd, drain, sizeof drain, 0) > 0) {
    }
}

} // namespace httptest
