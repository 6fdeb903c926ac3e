// Serial transport over a real pseudo-terminal: the test holds the master side, the transport opens the
// slave through the port map, as it would open a COM port.

#include "tracerlink/serialtransport.h"
#include "tracerlink/vcaobj.h"

#include "eventwait.h"
#include "common/testsupport.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/formatsettings.h"
#include "platform/serialports.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int testport = 7;

// A fake clock that also lets the far end act while the transport waits.
class PeerClock : public platform::FakeClock
{
public:
    void sleep(int ms) override
    {
        FakeClock::sleep(ms);
        if (onsleep) {
            onsleep();
        }
    }
    std::function<void()> onsleep;
};

class SerialTransport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slavepath = QString::fromLocal8Bit(::ptsname(master));
        // A second handle on the slave lets the test read the line settings the transport applied.
        probe = ::open(slavepath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(probe, 0);
        platform::setPortDevice(testport, slavepath);
    }

    void TearDown() override
    {
        port.closeserial();
        platform::setPortDevice(testport, {});
        closemaster();
        if (probe >= 0) {
            ::close(probe);
        }
    }

    void closemaster()
    {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }

    bool open(int bufsize = 16384, bool softwareflow = false)
    {
        return port.initserial(testport, bufsize, 9600, 0, 8, 1, softwareflow, true);
    }

    // Everything the transport sent that the master can read now.
    QByteArray drainmaster()
    {
        QByteArray got;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) {
                return got;
            }
            got.append(buf, static_cast<qsizetype>(n));
        }
    }

    QByteArray readmaster(qsizetype count)
    {
        QByteArray got;
        waitfor([&] {
            got += drainmaster();
            return got.size() >= count;
        });
        return got;
    }

    void writemaster(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(master, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    }

    int queued() const
    {
        int n = 0;
        ::ioctl(probe, FIONREAD, &n);
        return n;
    }

    PeerClock clock;
    platform::ClockOverride clockguard{clock};
    int master = -1;
    int probe = -1;
    QString slavepath;
    tqvlserial port;
};

TEST(SerialLine, TermiosRecordForTheSettings)
{
    struct linecase {
        const char *name;
        int baud, parity, databits, stopbits;
        bool softwareflow;
        speed_t speed;
        tcflag_t size;
        bool parenb, parodd, cstopb;
    };
    const linecase cases[] = {
        {"9600 8N1 Xon/Xoff", 9600, 0, 8, 1, true, B9600, CS8, false, false, false},
        {"19200 7O2 hardware", 19200, 1, 7, 2, false, B19200, CS7, true, true, true},
        {"115200 8E1 hardware", 115200, 2, 8, 1, false, B115200, CS8, true, false, false},
        {"unknown parity is none", 4800, -1, 5, 1, true, B4800, CS5, false, false, false},
    };
    for (const linecase &c : cases) {
        SCOPED_TRACE(c.name);
        termios tio{};
        tio.c_cflag = CSTOPB | PARENB | CRTSCTS | CS6; // leftovers of an earlier use
        tio.c_iflag = IXON | IXANY;
        QString error;
        ASSERT_TRUE(serialtermios(tio, c.baud, c.parity, c.databits, c.stopbits, c.softwareflow, error));
        EXPECT_EQ(::cfgetospeed(&tio), c.speed);
        EXPECT_EQ(::cfgetispeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
        EXPECT_EQ((tio.c_cflag & PARENB) != 0, c.parenb);
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.parodd);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.cstopb);
        // "Hardware" means RTS/CTS; "Xon/Xoff" means software flow both ways and no RTS/CTS.
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, !c.softwareflow);
        EXPECT_EQ((tio.c_iflag & IXON) != 0, c.softwareflow);
        EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.softwareflow);
        EXPECT_EQ(tio.c_iflag & IXANY, 0u);
        EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }
}

TEST_F(SerialTransport, AppliesLineSettings)
{
    // A pseudo-terminal keeps speed, stop bits, the odd-parity flag, flow control and raw mode (it stays
    // 8 bits without parity whatever is asked).
    struct linecase {
        const char *name;
        int baud, parity, stopbits;
        bool softwareflow;
        speed_t speed;
    };
    const linecase cases[] = {
        {"9600 N1 Xon/Xoff", 9600, 0, 1, true, B9600},
        {"19200 O2 hardware", 19200, 1, 2, false, B19200},
        {"19200 O2 hardware again", 19200, 1, 2, false, B19200},
        {"38400 E1 Xon/Xoff", 38400, 2, 1, true, B38400},
    };
    for (const linecase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(port.initserial(testport, 16384, c.baud, c.parity, 8, c.stopbits, c.softwareflow, true))
            << port.Errormessage().toStdString();
        termios tio{};
        ASSERT_EQ(::tcgetattr(probe, &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), c.speed);
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.parity == 1);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.stopbits == 2);
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, !c.softwareflow);
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) != 0, c.softwareflow);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_TRUE(tqvlserial::portopenflag(testport));
        EXPECT_EQ(port.lastinqsize, -1);
    }
    EXPECT_EQ(port.closeserial(), 0);
    EXPECT_FALSE(port.Opened());
    EXPECT_FALSE(tqvlserial::portopenflag(testport));
}

TEST_F(SerialTransport, RefusesWhatItCannotOpen)
{
    platform::setPortDevice(testport + 1, QStringLiteral("/nonexistent/ttyS99"));
    struct badcase {
        const char *name;
        int portno, baud, databits, stopbits;
        const char *error;
    };
    const badcase cases[] = {
        {"port 33", 33, 9600, 8, 1, "Invalid COM port"},
        {"negative port", -1, 9600, 8, 1, "Invalid COM port"},
        {"port 0 has no device", 0, 9600, 8, 1, "COM0"},
        {"missing device", testport + 1, 9600, 8, 1, "/nonexistent/ttyS99"},
        {"odd speed", testport, 12345, 8, 1, "baud"},
        {"nine data bits", testport, 9600, 9, 1, "data bits"},
        {"three stop bits", testport, 9600, 8, 3, "stop bits"},
    };
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(port.initserial(c.portno, 16384, c.baud, 0, c.databits, c.stopbits, false, true));
        EXPECT_FALSE(port.Opened());
        EXPECT_TRUE(port.Errormessage().contains(QLatin1String(c.error)))
            << port.Errormessage().toStdString();
        EXPECT_FALSE(tqvlserial::portopenflag(c.portno));
    }
    platform::setPortDevice(testport + 1, {});
}

TEST_F(SerialTransport, NotOpenReportsAndDeliversNothing)
{
    QByteArray s("stale");
    int inq = 0;
    int status = 0;
    EXPECT_EQ(port.readstring(s, inq, status), 2002);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(port.Errormessage(), QStringLiteral("COM Port not open"));
    EXPECT_EQ(port.Writechar('x'), -1);
    EXPECT_NE(port.WriteString("hello"), 0);
    EXPECT_TRUE(port.Errormessage().startsWith(QLatin1String("COM Port not open")));
    EXPECT_EQ(port.writebytes("hello"), -1);
    EXPECT_EQ(port.closeserial(), 0);
    EXPECT_FALSE(port.reopen());
}

TEST_F(SerialTransport, CarriesBytesBothWays)
{
    ASSERT_TRUE(open()) << port.Errormessage().toStdString();
    QByteArray chunk;
    EXPECT_EQ(port.readbytes(chunk), -1); // nothing yet

    const QByteArray message("\x1cREQ=INI\r\nSN=7\r\n\x1e\x1d");
    EXPECT_EQ(port.writebytes(message), message.size());
    EXPECT_EQ(readmaster(message.size()), message);

    // 300 bytes arrive: 255 on the first read, 45 on the second.
    QByteArray arrival(300, '\0');
    for (int i = 0; i < arrival.size(); ++i) {
        arrival[i] = static_cast<char>(i % 256);
    }
    writemaster(arrival);
    ASSERT_TRUE(waitfor([&] { return queued() == 300; }));
    int inq = 0;
    int status = -5;
    QByteArray first;
    QByteArray second;
    EXPECT_EQ(port.readstring(first, inq, status), 0);
    EXPECT_EQ(inq, 300);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(port.lastinqsize, 300);
    EXPECT_EQ(port.readstring(second, inq, status), 0);
    EXPECT_EQ(first.size(), 255);
    EXPECT_EQ(first + second, arrival);
    EXPECT_EQ(port.readstring(second, inq, status), -1);
    EXPECT_TRUE(port.Errormessage().isEmpty());

    char ch = 0;
    writemaster("Q");
    ASSERT_TRUE(waitfor([&] { return queued() == 1; }));
    EXPECT_EQ(port.readchar(ch, inq, status), 0);
    EXPECT_EQ(ch, 'Q');
}

TEST_F(SerialTransport, LongTextGoesOutInChunksWithWaits)
{
    ASSERT_TRUE(open(16384));
    QByteArray received;
    clock.onsleep = [&] { received += drainmaster(); }; // the tracer reads while we wait
    QByteArray text(20000, 'R');
    for (int i = 0; i < text.size(); i += 97) {
        text[i] = '\r';
    }
    EXPECT_EQ(port.WriteString(text), 0) << port.Errormessage().toStdString();
    EXPECT_GE(clock.sleepCalls(), 1);

    const QString report = port.takewritelog();
    EXPECT_TRUE(report.startsWith(QLatin1String("DTR="))) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String(" 2000016384 "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String("\r\nSend:16384 Total=20000 ")));
    EXPECT_TRUE(report.contains(QLatin1String("\r\nSend:3616 Total=3616 ")));
    EXPECT_TRUE(report.contains(QLatin1String("\r\nC016384 ")));
    EXPECT_TRUE(port.logstr.isEmpty());

    clock.onsleep = nullptr;
    ASSERT_TRUE(waitfor([&] {
        received += drainmaster();
        return received.size() >= text.size();
    }));
    EXPECT_EQ(received, text);
}

TEST_F(SerialTransport, FullBufferIsReportedNotDropped)
{
    // The far end never reads: once the device and our buffer are full, the rest cannot go out.
    ASSERT_TRUE(open(2048));
    const QByteArray text(200000, 'x');
    const qint64 sent = port.writebytes(text);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, text.size());
    EXPECT_TRUE(port.errortext().startsWith(QLatin1String("COM Port buffer full")))
        << port.errortext().toStdString();
    EXPECT_TRUE(
        port.errortext().contains(QStringLiteral("%1 of 200000 bytes not sent").arg(text.size() - sent)));
    // The stuck chunk waited 51 times and then gave up.
    EXPECT_TRUE(port.logstr.contains(QLatin1String("\r\nC502048 ")));
    EXPECT_FALSE(port.logstr.contains(QLatin1String("\r\nC512048 ")));
    // What was reported as sent is what the tracer gets; the unsent rest is not trickled out later.
    EXPECT_EQ(readmaster(sent).size(), sent);
}

TEST_F(SerialTransport, ClosedPeerShowsOnReadAndWrite)
{
    ASSERT_TRUE(open());
    ::close(probe);
    probe = -1;
    closemaster();
    EXPECT_EQ(port.WriteString("\x1cJOB=1\r\n\x1e\x1d"), -1);
    EXPECT_TRUE(port.Errormessage().startsWith(QLatin1String("COM Port write error")));
    QByteArray chunk;
    EXPECT_EQ(port.readbytes(chunk), 1001);
    EXPECT_TRUE(port.Errormessage().startsWith(QLatin1String("COM Port read error ")))
        << port.Errormessage().toStdString();
    // The line that hung up is let go, to be opened again when its device is back.
    EXPECT_TRUE(port.Lost());
    EXPECT_FALSE(port.Opened());
    EXPECT_EQ(port.readbytes(chunk), 2002);
    EXPECT_EQ(port.closeserial(), 0);
}

// In a run with a language, what the serial link says of a port it cannot use, a port not open, a line it
// cannot write or read and a full buffer is said in that language, as its open failures are.
TEST_F(SerialTransport, WhatTheLinkSaysIsInTheProgramsLanguage)
{
    const testsupport::bracketedlanguage language;
    const auto xx = &testsupport::bracketedlanguage::of;
    const struct {
        const char *name;
        std::function<void(tqvlserial &)> road;
        QString said;
        bool whole; // else the text begins with it (a reason of the system follows)
    } rows[] = {
        {"a port out of range", [](tqvlserial &p) { p.initserial(33, 16384, 9600, 0, 8, 1, false, true); },
         xx("Invalid COM port"), true},
        {"a port without a device", [](tqvlserial &p) { p.initserial(0, 16384, 9600, 0, 8, 1, false, true); },
         xx("COM%1 has no device").arg(0), true},
        {"a speed no port takes",
         [](tqvlserial &p) { p.initserial(testport, 16384, 12345, 0, 8, 1, false, true); },
         xx("Unsupported baud rate %1").arg(12345), true},
        {"read, the port not open",
         [](tqvlserial &p) {
             QByteArray s;
             int inq = 0, status = 0;
             p.readstring(s, inq, status);
         },
         xx("COM Port not open"), true},
        {"a character written, the port not open", [](tqvlserial &p) { p.Writechar('x'); },
         xx("COM Port not open"), true},
        {"a text written, the port not open", [](tqvlserial &p) { p.WriteString("hello"); },
         xx("COM Port not open") + ' ' + xx("(%1 of %2 bytes not sent)").arg(5).arg(5), true},
        {"opened again, never opened", [](tqvlserial &p) { p.reopen(); }, xx("COM Port not open"), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        tqvlserial fresh;
        row.road(fresh);
        const QString said = fresh.Errormessage();
        EXPECT_EQ(row.whole ? said : said.left(row.said.size()), row.said) << said.toStdString();
    }

    // A full buffer, then a line whose far end closed: the write and the read say so.
    ASSERT_TRUE(open(2048));
    const QByteArray text(200000, 'x');
    const qint64 sent = port.writebytes(text);
    EXPECT_EQ(port.errortext(), xx("COM Port buffer full") + ' ' +
                                    xx("(%1 of %2 bytes not sent)").arg(text.size() - sent).arg(text.size()));
    ::close(probe);
    probe = -1;
    closemaster();
    EXPECT_EQ(port.WriteString("\x1cJOB=1\r\n\x1e\x1d"), -1);
    EXPECT_TRUE(port.Errormessage().startsWith(xx("COM Port write error")))
        << port.Errormessage().toStdString();
    QByteArray chunk;
    EXPECT_EQ(port.readbytes(chunk), 1001);
    // The caption, then the system's reason.
    const QString readcaption = xx("COM Port read error %1").section(QLatin1Char('%'), 0, 0);
    EXPECT_TRUE(port.Errormessage().startsWith(readcaption) &&
                port.Errormessage().size() > readcaption.size() + 1)
        << port.Errormessage().toStdString();
}

// A new pseudo-terminal whose master the test holds.
int newterminal(QString &slavepath)
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 && (::grantpt(fd) != 0 || ::unlockpt(fd) != 0)) {
        ::close(fd);
        return -1;
    }
    if (fd >= 0)
        slavepath = QString::fromLocal8Bit(::ptsname(fd));
    return fd;
}

// A new terminal that has the number of slavepath, once that number is free (others got on the way are
// held in held); -1 when it does not come within five seconds.
int terminalnumbered(const QString &slavepath, std::vector<int> &held)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QString got;
        const int fd = newterminal(got);
        if (fd < 0)
            return -1;
        if (got == slavepath)
            return fd;
        const QString number = got.section(QLatin1Char('/'), -1);
        if (number.toInt() < slavepath.section(QLatin1Char('/'), -1).toInt()) {
            held.push_back(fd);
            continue;
        }
        // Not free yet: the closed terminal is let go by the kernel in a moment.
        ::close(fd);
        waitfor([] { return false; }, 10);
    }
    return -1;
}

TEST(SerialLine, ALineThatHungUpIsTakenAgainOnlyWhenItIsTheTracers)
{
    // The tracer's side closes its terminal; the terminal that shows up next under the port's path is
    // the tracer's only when its link was made anew. The number of a closed terminal goes to the next
    // program that asks for one: read, that program's bytes would be taken for jobs.
    struct row {
        const char *name;
        bool link;       // the port names a link (else the bare /dev/pts number)
        bool samenumber; // what comes next has the closed terminal's number
        bool relink;     // the link is made anew to it
        bool taken;
    };
    const row rows[] = {
        {"link made anew to another terminal", true, false, true, true},
        {"link made anew to a terminal of the same number", true, true, true, true},
        {"bare number given to another program", false, true, false, false},
        {"link left naming the number another program got", true, true, false, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("tracer"));
        QString slave;
        int first = newterminal(slave);
        ASSERT_GE(first, 0);
        if (r.link) {
            ASSERT_TRUE(QFile::link(slave, link));
        }
        platform::setPortDevice(testport, r.link ? link : slave);
        platform::FakeClock clock;
        tvcaobj session(&clock);
        session.portsettings.setportsettings(testport, 9600, 8, 0, 1, 0);
        session.openport();
        ASSERT_TRUE(session.vcacom->Opened());

        // The tracer's side goes: the session lets the line go at its next poll and tries it at the one
        // after; the kernel frees the number.
        ::close(first);
        session.process();
        ASSERT_TRUE(session.vcacom->Lost());
        session.process();
        EXPECT_FALSE(session.vcacom->Opened());

        std::vector<int> held;
        int next = terminalnumbered(slave, held);
        ASSERT_GE(next, 0) << "the closed terminal's number went to another program meanwhile";
        QString nextslave = slave;
        if (!r.samenumber) {
            held.push_back(next);
            next = newterminal(nextslave);
            ASSERT_GE(next, 0);
            ASSERT_NE(nextslave, slave);
        }
        if (r.relink) {
            ASSERT_TRUE(QFile::remove(link));
            ASSERT_TRUE(QFile::link(nextslave, link));
        }
        ASSERT_EQ(::write(next, "JOB=1\r\n", 7), 7);

        // Tried again only once a retry interval passed.
        session.process();
        clock.advance(tvcaobj::portretrymsecs - 1);
        session.process();
        EXPECT_FALSE(session.vcacom->Opened());
        clock.advance(1);
        session.process();
        EXPECT_EQ(session.vcacom->Opened(), r.taken);
        if (r.taken) {
            EXPECT_TRUE(waitfor([&] {
                session.process();
                return session.loggingtext.join(QLatin1Char('\n')).contains(QLatin1String(" D JOB=1<"));
            })) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(session.loggingtext.filter(QStringLiteral(" M Port reopened %1").arg(testport)).size(),
                      1);
        } else {
            for (int retry = 0; retry < 5; ++retry) {
                clock.advance(tvcaobj::portretrymsecs);
                session.process();
            }
            EXPECT_FALSE(session.vcacom->Opened());
            const QString log = session.loggingtext.join(QLatin1Char('\n'));
            EXPECT_FALSE(log.contains(QLatin1String(" D JOB=1"))) << log.toStdString();
            // The reason is listed once.
            EXPECT_EQ(log.count(QLatin1String("pseudo-terminal")), 1) << log.toStdString();
        }
        session.closeport();
        ::close(next);
        for (const int fd : held)
            ::close(fd);
        platform::setPortDevice(testport, {});
    }
}

TEST_F(SerialTransport, ReopenUsesTheLastSettings)
{
    ASSERT_TRUE(port.initserial(testport, 4096, 19200, 2, 7, 1, true, false));
    EXPECT_EQ(port.closeserial(), 0);
    ASSERT_TRUE(port.reopen()) << port.Errormessage().toStdString();
    termios tio{};
    ASSERT_EQ(::tcgetattr(probe, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_EQ(port.bufsize, 4096);
    EXPECT_FALSE(port.dtr);
}

TEST(SerialErrors, AddErrorListsDateAndTime)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    platform::ClockOverride guard(clock);
    platform::ScopedUserFormatSettings formats{platform::FormatSettings()};
    tqvlserial port;
    port.AddError(QStringLiteral("Open Port busy"));
    EXPECT_EQ(port.Errormessage(), QStringLiteral("Open Port busy"));
    EXPECT_TRUE(port.Erroroccured());
    EXPECT_EQ(port.errorlist, QStringList{QStringLiteral("05/03/2024 14:07:09 Open Port busy")});
}

TEST(PortSettings, TextsAndDefaults)
{
    struct textcase {
        const char *text;
        int parity, flow;
    };
    const textcase cases[] = {
        {"EVEN Parity", 2, -1}, {"odd parity", 1, -1}, {"NO Parity", 0, -1}, {"Mark", -1, -1},
        {"Xon/Xoff", -1, 1},    {"Hardware", -1, 0},   {"hardware", -1, -1}, {"", -1, -1},
    };
    for (const textcase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(paritytexttocode(QString::fromLatin1(c.text)), c.parity);
        EXPECT_EQ(flowtexttocode(QString::fromLatin1(c.text)), c.flow);
    }
    for (int code = -1; code <= 3; ++code) {
        SCOPED_TRACE(code);
        const QString p = paritycodetotext(code);
        const QString f = flowcodetotext(code);
        EXPECT_EQ(p.isEmpty() ? -1 : paritytexttocode(p), code >= 0 && code <= 2 ? code : -1);
        EXPECT_EQ(f.isEmpty() ? -1 : flowtexttocode(f), code >= 0 && code <= 1 ? code : -1);
    }

    tportsettings s;
    EXPECT_EQ(s.vcaport + s.vcaspeed + s.vcadata + s.vcaparity + s.vcastop + s.vcaflow + s.vcabufsize, 0);
    s.setbufsize(99);
    s.setportsettings(3, 19200, 7, 2, 2, 1);
    EXPECT_EQ(s.vcaport, 3);
    EXPECT_EQ(s.vcaspeed, 19200);
    EXPECT_EQ(s.vcadata, 7);
    EXPECT_EQ(s.vcaparity, 2);
    EXPECT_EQ(s.vcastop, 2);
    EXPECT_EQ(s.vcaflow, 1);
    EXPECT_EQ(s.vcabufsize, 16384);
    s.setdefaultsettings();
    EXPECT_EQ(s.vcaport, 1);
    EXPECT_EQ(s.vcaspeed, 9600);
    EXPECT_EQ(s.vcadata, 8);
    EXPECT_EQ(s.vcaparity, 0);
    EXPECT_EQ(s.vcastop, 1);
    EXPECT_EQ(s.vcaflow, 0);
    EXPECT_EQ(s.vcabufsize, 16384);
}

} // namespace
