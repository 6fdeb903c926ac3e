// The bounds of a session's input and output against a device that misbehaves at their edges, over a
// pseudo-terminal and over loopback TCP: an unfinished message at, just under and just over the most a
// message may hold; a megabyte of message starts; a flood of empty messages whose answers the device
// does not read. Each valid job after the trouble must be saved, no host message may go out cut, and
// what is dropped is logged by the poll, not by the byte.

#include "tracerlink/vcaobj.h"

#include "eventwait.h"
#include "scriptedstream.h"
#include "tracersim.h"

#include "platform/clock.h"
#include "platform/serialports.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcamessages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace
{

constexpr qsizetype bound = 1024 * 1024; // the most of an unfinished message kept, written out

// Radii sent without a request: a device's job that needs no answer before it.
QStringList jobrecords(int number)
{
    const QList<int> radii = tracersim::shaperadii(400, 4800, 3300, false);
    return QStringList{QStringLiteral("JOB=%1").arg(number)} +
           tracersim::tracerecords("1;400;E;R;F", radii, false);
}

QByteArray jobfilebytes(const QStringList &records)
{
    return vcatobytes(records.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// An FS and then record-like bytes without an end, size bytes in all.
QByteArray unfinished(qsizetype size)
{
    QByteArray bytes(1, vcafs);
    const QByteArray line("R=2500;2510;2520;2530;2540;2550\r\n");
    while (bytes.size() < size)
        bytes += line;
    bytes.truncate(size);
    return bytes;
}

TEST(LinkBound, ReadingAndDroppingShareOneBound)
{
    // The cut drops an unfinished message exactly when the read would stop for it.
    for (const qsizetype size : {bound - 1, bound, bound + 1}) {
        SCOPED_TRACE(size);
        QByteArray buffer = unfinished(size);
        const vcainputcut cut = takevcaunit(buffer, bound);
        EXPECT_EQ(cut.overlong > 0, vcainputfull(size, bound));
        EXPECT_EQ(buffer.isEmpty(), vcainputfull(size, bound));
    }

    // Read in the 4096-byte pieces of a network read, the message lands on the bound exactly.
    for (const qsizetype size : {bound - 1, bound, bound + 1}) {
        SCOPED_TRACE(size);
        platform::FakeClock clock;
        tvcaobj session(&clock);
        auto owned = std::make_unique<scriptedstream>();
        scriptedstream *stream = owned.get();
        session.setstream(std::move(owned));
        const QByteArray bytes = unfinished(size) + vcamessage(jobrecords(1));
        for (qsizetype at = 0; at < bytes.size(); at += 4096)
            stream->chunks << bytes.mid(at, 4096);
        bool found = false;
        for (int poll = 0; poll < 100 && !found; ++poll) {
            session.process();
            found = session.tracefound;
        }
        ASSERT_TRUE(found) << session.loggingtext.mid(0, 20).join('\n').toStdString();
        EXPECT_EQ(session.dataobj->jobdatalist, jobrecords(1));
    }
}

// ---------------------------------------------------------------------------------------------------------
// The device's end of a real link.

class deviceend
{
public:
    virtual ~deviceend() = default;
    // Opens the session's link to this device.
    virtual void connect(tvcaobj &session) = 0;
    // The device writes the bytes, back to back, while the test goes on.
    virtual void write(const QByteArray &bytes) = 0;
    // The device reads nothing until this is called; from then on it takes all the host sends.
    virtual void startreading() = 0;
    // What the host sent, as far as the device read it.
    virtual QByteArray hostbytes() = 0;
    // The device wrote everything it was given.
    virtual bool written() = 0;
    // How many bytes the device has written so far.
    virtual qint64 sent() = 0;
    // Lets the link move bytes (waits a little for them).
    virtual void pump() = 0;
};

constexpr int ptyport = 14;

class ptyend : public deviceend
{
public:
    ~ptyend() override
    {
        stopping = true;
        if (writer.joinable())
            writer.join();
        if (reader.joinable())
            reader.join();
        if (session)
            session->closeport();
        platform::setPortDevice(ptyport, {});
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    void connect(tvcaobj &s) override
    {
        session = &s;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        platform::setPortDevice(ptyport, QString::fromLocal8Bit(name));
        s.portsettings.setportsettings(ptyport, 9600, 8, 0, 1, 0);
        s.openport();
        ASSERT_TRUE(s.vcacom->Opened()) << s.vcacom->Errormessage().toStdString();
    }
    void write(const QByteArray &bytes) override
    {
        if (writer.joinable())
            writer.join();
        done = false;
        writer = std::thread([this, bytes] {
            qsizetype at = 0;
            while (at < bytes.size() && !stopping) {
                const ssize_t n = ::write(master, bytes.constData() + at, size_t(bytes.size() - at));
                if (n > 0) {
                    at += n;
                    total += n;
                } else if (errno == EAGAIN) {
                    pollfd p{master, POLLOUT, 0};
                    ::poll(&p, 1, 20);
                } else {
                    break;
                }
            }
            done = true;
        });
    }
    void startreading() override
    {
        if (reader.joinable())
            return;
        reader = std::thread([this] {
            char buf[4096];
            while (!stopping) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) {
                    QMutexLocker lock(&mutex);
                    got.append(buf, n);
                } else if (n == 0) {
                    return;
                }
            }
        });
    }
    QByteArray hostbytes() override
    {
        QMutexLocker lock(&mutex);
        return got;
    }
    bool written() override { return done; }
    qint64 sent() override { return total; }
    void pump() override
    {
        pollfd p{slave, POLLIN, 0};
        ::poll(&p, 1, 5);
        QCoreApplication::processEvents();
    }

private:
    tvcaobj *session = nullptr;
    int master = -1;
    int slave = -1;
    std::thread writer;
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{true};
    std::atomic<qint64> total{0};
    QMutex mutex;
    QByteArray got;
};

class tcpend : public deviceend
{
public:
    void connect(tvcaobj &s) override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        s.NetMode = true;
        // The pause after connecting passes on a clock of the test's own.
        platform::FakeClock clock;
        platform::ClockOverride useclock(clock);
        ASSERT_TRUE(s.vcaNet->Open(QStringLiteral("127.0.0.1"), server.serverPort()))
            << s.vcaNet->ErrorMessage().toStdString();
        ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(5000));
        peer.reset(server.nextPendingConnection());
        ASSERT_TRUE(peer);
        // What the device does not read stays in the kernel: its receive window stays small.
        peer->setReadBufferSize(4096);
    }
    void write(const QByteArray &bytes) override { queued += peer->write(bytes); }
    void startreading() override
    {
        reading = true;
        peer->setReadBufferSize(0);
    }
    QByteArray hostbytes() override
    {
        if (reading)
            got += peer->readAll();
        return got;
    }
    bool written() override { return peer->bytesToWrite() == 0; }
    qint64 sent() override { return queued - peer->bytesToWrite(); }
    void pump() override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (reading)
            got += peer->readAll();
    }

private:
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    bool reading = false;
    qint64 queued = 0;
    QByteArray got;
};

enum class linkkind { pty, tcp };

class LinkBounds : public ::testing::TestWithParam<linkkind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        session.tracefolder = dir.path();
        if (GetParam() == linkkind::pty)
            device = std::make_unique<ptyend>();
        else
            device = std::make_unique<tcpend>();
        ASSERT_NO_FATAL_FAILURE(device->connect(session));
    }
    void TearDown() override
    {
        device.reset();
        session.closeport();
    }

    // Polls (as the main timer does, the session saving its jobs) until done() holds, or until a minute
    // passed in which the link moved nothing: the device wrote no byte, the session's input buffer
    // stayed as it was and it dropped nothing. A busy machine slows the link; only a stuck one stops it.
    // The dropped-input lines of the session go to lost.
    bool polluntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(60000);
        auto moved = [&] { return std::make_tuple(device->sent(), session.inputbuf.size(), lost.size()); };
        auto last = moved();
        while (!done()) {
            if (moved() != last) {
                last = moved();
                deadline.setRemainingTime(60000);
            } else if (deadline.hasExpired()) {
                return false;
            }
            session.process();
            lost << session.lostlog;
            session.lostlog.clear();
            session.loggingtext.clear();
            device->pump();
        }
        return true;
    }
    bool saved(const QString &name) const { return QFileInfo::exists(dir.filePath(name)); }
    QByteArray filebytes(const QString &name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    platform::FakeClock clock;
    tvcaobj session{&clock};
    std::unique_ptr<deviceend> device;
    QStringList lost;
};

TEST_P(LinkBounds, UnfinishedMessageAtTheBoundAndItsNeighboursLetTheNextJobThrough)
{
    device->startreading();
    int number = 4000;
    for (const qsizetype size : {bound - 1, bound, bound + 1}) {
        SCOPED_TRACE(size);
        const QStringList job = jobrecords(++number);
        device->write(unfinished(size) + vcamessage(job));
        const QString name = QString::number(number) + QStringLiteral(".oma");
        ASSERT_TRUE(polluntil([&] { return saved(name); })) << lost.join('\n').toStdString();
        EXPECT_EQ(filebytes(name), jobfilebytes(job));
        EXPECT_LE(session.inputbuf.size(), bound);
    }
}

TEST_P(LinkBounds, MegabyteOfMessageStartsIsLoggedByThePoll)
{
    device->startreading();
    const QStringList job = jobrecords(5001);
    device->write(QByteArray(1024 * 1024, vcafs) + vcamessage(job));
    ASSERT_TRUE(polluntil([&] { return saved(QStringLiteral("5001.oma")); }))
        << lost.join('\n').toStdString();
    EXPECT_EQ(filebytes(QStringLiteral("5001.oma")), jobfilebytes(job));
    // One line a poll with the count, never one a byte: every FS is counted once.
    qsizetype counted = 0;
    for (const QString &line : std::as_const(lost)) {
        const qsizetype at = line.indexOf(QLatin1String(" incomplete messages dropped"));
        if (at > 0)
            counted += line.mid(20, at - 20).toLongLong();
        else if (line.endsWith(QLatin1String(" Incomplete message dropped")))
            ++counted;
    }
    EXPECT_EQ(counted, 1024 * 1024);
    EXPECT_LT(lost.size(), 200) << lost.mid(0, 20).join('\n').toStdString();
}

TEST_P(LinkBounds, FloodOfEmptyMessagesNeverCutsAHostMessage)
{
    // The device sends empty messages and reads none of the answers until it is done.
    const QByteArray empty = QByteArray(1, vcafs) + vcars + vcags;
    const int count = 100000;
    device->write(empty.repeated(count));
    ASSERT_TRUE(polluntil([&] { return device->written() && session.inputbuf.isEmpty(); }));
    // Let the last answers reach the device, then read them all.
    device->startreading();
    for (int i = 0; i < 50; ++i) {
        session.process();
        lost << std::exchange(session.lostlog, {});
        device->pump();
    }
    QByteArray previous;
    QByteArray out = device->hostbytes();
    for (int i = 0; i < 200 && out != previous; ++i) {
        previous = out;
        waitfor([] { return false; }, 20);
        device->pump();
        out = device->hostbytes();
    }
    int acks = 0;
    const QList<hostmessage> messages = hostmessages(out, &acks);
    ASSERT_FALSE(messages.isEmpty());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        ASSERT_TRUE(messages.at(i).framed) << "host message " << i << " of " << messages.size() << " cut";
        ASSERT_EQ(messages.at(i).records.value(messages.at(i).records.size() - 1),
                  QStringLiteral("STATUS=5;INITIALIZE"));
    }
    // Answers that did not fit were dropped whole and logged once, with their count once the
    // output went out again.
    EXPECT_LE(lost.filter(QStringLiteral("Write output")).size(), 1) << lost.join('\n').toStdString();
    EXPECT_LE(lost.filter(QStringLiteral("more host messages not sent")).size(), 1)
        << lost.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, LinkBounds, ::testing::Values(linkkind::pty, linkkind::tcp),
                         [](const ::testing::TestParamInfo<linkkind> &param) {
                             return param.param == linkkind::pty ? "Pty" : "Tcp";
                         });

} // namespace
