#include "tracerlink/serialtransport.h"

#include "foundation/conversions.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/serialports.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// The system's reason for a failed call, in the program's language as every file failure is said.
QString oserror(int err)
{
    return platform::errnoText(err);
}

// Open flags of the ports 1 to 32 (index 0 unused).
std::array<bool, tqvlserial::maxportno + 1> g_portopen{};

// Pseudo-terminal slaves (/dev/pts/N) have the device majors 136 to 143.
bool ptydevice(dev_t rdev)
{
    return major(rdev) >= 136 && major(rdev) <= 143;
}

// The path names a pseudo-terminal by its bare number: no link, in a devpts folder.
bool barepty(const QString &device)
{
    const QByteArray path = device.toLocal8Bit();
    struct stat st = {};
    if (::lstat(path.constData(), &st) == 0) {
        return !S_ISLNK(st.st_mode) && S_ISCHR(st.st_mode) && ptydevice(st.st_rdev);
    }
    constexpr long devptsmagic = 0x1cd1;
    const QByteArray folder =
        device.left(std::max<qsizetype>(device.lastIndexOf(QLatin1Char('/')), 1)).toLocal8Bit();
    struct statfs fs = {};
    return ::statfs(folder.constData(), &fs) == 0 && static_cast<long>(fs.f_type) == devptsmagic;
}

qint64 changetime(const struct stat &st)
{
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// A link (or a chain of links) that names a pseudo-terminal made after the link: its tracer made the link
// for a terminal of its own that has closed since, and the number now is another program's.
bool stalelink(const QString &device)
{
    const QByteArray path = device.toLocal8Bit();
    struct stat link = {};
    if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return false;
    }
    struct stat target = {};
    if (::stat(path.constData(), &target) != 0 || !S_ISCHR(target.st_mode) || !ptydevice(target.st_rdev)) {
        return false;
    }
    return changetime(target) > changetime(link);
}

// The errors of a device that is not there (yet).
bool absent(int err)
{
    return err == ENOENT || err == ENXIO || err == ENODEV;
}

struct speedentry {
    int baud;
    speed_t code;
};

constexpr speedentry speedtable[] = {
    {50, B50},         {75, B75},         {110, B110},        {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},        {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},      {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},  {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

bool speedcode(int baud, speed_t &code)
{
    for (const speedentry &e : speedtable) {
        if (e.baud == baud) {
            code = e.code;
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The port itself: a non-blocking termios device with a transmit buffer of our own that drains into the
// device whenever it takes bytes (at once, on later calls, or from the event loop through a notifier).

class termiosport
{
public:
    struct lineparams {
        int baud = 9600;
        int parity = 0;
        int databits = 8;
        int stopbits = 1;
        bool softwareflow = false;
        bool dtr = true;
        int buffersize = tqvlserial::defaultbufsize;
    };

    termiosport() = default;
    ~termiosport()
    {
        QString ignored;
        close(ignored);
    }
    termiosport(const termiosport &) = delete;
    termiosport &operator=(const termiosport &) = delete;

    bool open(const QString &device, const lineparams &p, QString &error);
    // The errno of the last open that failed to open the device (0 when the device opened).
    int openerrno() const { return m_openerrno; }
    // The device number of the open device.
    dev_t rdev() const
    {
        struct stat st = {};
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? st.st_rdev : 0;
    }
    bool close(QString &error);
    bool isopen() const { return m_fd >= 0; }

    int buffersize() const { return m_size; }
    int txused() const { return static_cast<int>(m_tx.size()) + kernelqueue(TIOCOUTQ); }
    int txfree() const { return m_size - static_cast<int>(m_tx.size()); }
    void putbyte(char c)
    {
        m_tx.append(c);
        m_notifier->setEnabled(true);
    }
    // Hands the device what it takes of the transmit buffer; false on a failure of the line.
    bool drain(QString &error);
    // Drops what is still waiting (a text that could not go out whole); returns how many bytes that was.
    int discard()
    {
        const int n = static_cast<int>(m_tx.size());
        m_tx.clear();
        return n;
    }

    // Bytes the device holds for reading; -1 on a failure.
    int rxcount(QString &error) const;
    // Whether the other end hung up (the line is gone).
    bool hungup() const;
    // Reads up to max bytes; -1 on a failure, 0 when nothing was there.
    qint64 readblock(char *buf, int max, QString &error);

    bool dtrstate() const { return modemline(TIOCM_DTR, m_dtr); }
    bool rtsstate() const { return modemline(TIOCM_RTS, m_rts); }

private:
    int kernelqueue(unsigned long request) const
    {
        int n = 0;
        if (m_fd < 0 || ::ioctl(m_fd, request, &n) != 0) {
            return 0;
        }
        return std::max(n, 0);
    }
    // Modem lines are read from the device; devices without them (pseudo-terminals) report what we set.
    bool modemline(int bit, bool fallback) const
    {
        int lines = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, TIOCMGET, &lines) == 0) {
            return (lines & bit) != 0;
        }
        return fallback;
    }
    void setmodemline(int bit, bool on)
    {
        // Pseudo-terminals and some adapters have no modem lines; that is no failure of the open.
        (void)::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit);
    }

    int m_fd = -1;
    int m_openerrno = 0;
    int m_size = tqvlserial::defaultbufsize;
    QByteArray m_tx;
    bool m_dtr = false;
    bool m_rts = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

bool serialtermios(termios &tio, int baud, int parity, int databits, int stopbits, bool softwareflow,
                   QString &error)
{
    speed_t speed = B9600;
    if (!speedcode(baud, speed)) {
        error = platform::translatedText(QStringLiteral("Unsupported baud rate %1")).arg(baud);
        return false;
    }
    if (databits < 5 || databits > 8) {
        error = platform::translatedText(QStringLiteral("Unsupported number of data bits %1")).arg(databits);
        return false;
    }
    if (stopbits != 1 && stopbits != 2) {
        error = platform::translatedText(QStringLiteral("Unsupported number of stop bits %1")).arg(stopbits);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[databits - 5];
    if (parity == 1) {
        tio.c_cflag |= PARENB | PARODD;
    } else if (parity == 2) {
        tio.c_cflag |= PARENB;
    }
    if (stopbits == 2) {
        tio.c_cflag |= CSTOPB;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (softwareflow) {
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = 0x11;
        tio.c_cc[VSTOP] = 0x13;
    } else {
        tio.c_cflag |= CRTSCTS;
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return true;
}

namespace
{

// A device may keep its own data bits and parity (a pseudo-terminal stays 8 bits without parity), and the
// C library then reports the call as failed when nothing else changed. The line is usable when speed,
// stop bits, flow control and raw mode are as asked.
bool lineinplace(int fd, const termios &want)
{
    termios now{};
    if (::tcgetattr(fd, &now) != 0) {
        return false;
    }
    const tcflag_t cflags = CSTOPB | CRTSCTS;
    const tcflag_t iflags = IXON | IXOFF;
    return ::cfgetospeed(&now) == ::cfgetospeed(&want) && ::cfgetispeed(&now) == ::cfgetispeed(&want) &&
           (now.c_cflag & cflags) == (want.c_cflag & cflags) &&
           (now.c_iflag & iflags) == (want.c_iflag & iflags) && (now.c_lflag & ICANON) == 0 &&
           now.c_cc[VMIN] == 0;
}

} // namespace

bool termiosport::open(const QString &device, const lineparams &p, QString &error)
{
    termios tio{};
    if (!serialtermios(tio, p.baud, p.parity, p.databits, p.stopbits, p.softwareflow, error)) {
        return false; // settings no port takes: no need to touch the device
    }
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_openerrno = fd < 0 ? errno : 0;
    if (fd < 0) {
        error =
            platform::translatedText(QStringLiteral("Cannot open %1: %2")).arg(device, oserror(m_openerrno));
        return false;
    }
    // Like a COM port, the device is ours alone while open.
    (void)::ioctl(fd, TIOCEXCL);
    const auto fail = [&](const QString &text) {
        error = text;
        (void)::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    };
    // Start from the device's own record so that what we do not set keeps its value.
    // errno is taken before the text is looked up, which may change it.
    if (::tcgetattr(fd, &tio) != 0) {
        const QString reason = oserror(errno);
        return fail(platform::translatedText(QStringLiteral("%1 is no serial port: %2")).arg(device, reason));
    }
    serialtermios(tio, p.baud, p.parity, p.databits, p.stopbits, p.softwareflow, error);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0 && !lineinplace(fd, tio)) {
        const QString reason = oserror(errno);
        return fail(
            platform::translatedText(QStringLiteral("Cannot set the line of %1: %2")).arg(device, reason));
    }

    m_fd = fd;
    m_size = p.buffersize;
    m_tx.clear();
    m_tx.reserve(m_size);
    m_dtr = p.dtr;
    m_rts = true;
    setmodemline(TIOCM_DTR, m_dtr);
    setmodemline(TIOCM_RTS, m_rts);
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_notifier->setEnabled(false);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        QString ignored; // a failing line shows at the next write or read
        if (!drain(ignored) || m_tx.isEmpty()) {
            m_notifier->setEnabled(false);
        }
    });
    return true;
}

bool termiosport::close(QString &error)
{
    if (m_fd < 0) {
        return true;
    }
    QString ignored;
    drain(ignored); // last chance for what is still buffered
    m_notifier.reset();
    m_tx.clear();
    (void)::ioctl(m_fd, TIOCNXCL);
    const int rc = ::close(m_fd);
    const int err = errno;
    m_fd = -1;
    if (rc != 0) {
        error = oserror(err);
        return false;
    }
    return true;
}

bool termiosport::drain(QString &error)
{
    while (m_fd >= 0 && !m_tx.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_tx.constData(), static_cast<size_t>(m_tx.size()));
        if (n > 0) {
            m_tx.remove(0, static_cast<qsizetype>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = oserror(errno);
            return false;
        }
        break; // the device takes nothing more for now
    }
    if (m_notifier) {
        m_notifier->setEnabled(!m_tx.isEmpty());
    }
    return true;
}

int termiosport::rxcount(QString &error) const
{
    int n = 0;
    if (::ioctl(m_fd, FIONREAD, &n) != 0) {
        error = oserror(errno);
        return -1;
    }
    return std::max(n, 0);
}

bool termiosport::hungup() const
{
    pollfd pfd{m_fd, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0) {
        return false;
    }
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

qint64 termiosport::readblock(char *buf, int max, QString &error)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, static_cast<size_t>(max));
        if (n >= 0) {
            return n;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        error = oserror(errno);
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------------------

void tportsettings::setportsettings(int pport, int pspeed, int pdata, int pparity, int pstop, int pflow)
{
    vcaport = pport;
    vcaspeed = pspeed;
    vcadata = pdata;
    vcaparity = pparity;
    vcastop = pstop;
    vcaflow = pflow;
    vcabufsize = tqvlserial::defaultbufsize;
}

void tportsettings::setdefaultsettings()
{
    vcaport = 1;
    vcaspeed = 9600;
    vcadata = 8;
    vcaparity = 0;
    vcastop = 1;
    vcaflow = 0;
    vcabufsize = tqvlserial::defaultbufsize;
}

void tportsettings::setbufsize(int pbufsize)
{
    vcabufsize = pbufsize;
}

int paritytexttocode(const QString &s)
{
    if (s.compare(QLatin1String("EVEN Parity"), Qt::CaseInsensitive) == 0) {
        return 2;
    }
    if (s.compare(QLatin1String("ODD Parity"), Qt::CaseInsensitive) == 0) {
        return 1;
    }
    if (s.compare(QLatin1String("NO Parity"), Qt::CaseInsensitive) == 0) {
        return 0;
    }
    return -1;
}

QString paritycodetotext(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("NO Parity");
    case 1:
        return QStringLiteral("ODD Parity");
    case 2:
        return QStringLiteral("EVEN Parity");
    default:
        return {};
    }
}

int flowtexttocode(const QString &s)
{
    if (s == QLatin1String("Xon/Xoff")) {
        return 1;
    }
    if (s == QLatin1String("Hardware")) {
        return 0;
    }
    return -1;
}

QString flowcodetotext(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Hardware");
    case 1:
        return QStringLiteral("Xon/Xoff");
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------------------

tqvlserial::tqvlserial() = default;

tqvlserial::~tqvlserial()
{
    if (comportdata) {
        closeserial();
    }
}

bool tqvlserial::portopenflag(int port)
{
    return port >= 1 && port <= maxportno && g_portopen[static_cast<size_t>(port)];
}

void tqvlserial::setportflag(bool open)
{
    if (portno >= 1 && portno <= maxportno) {
        g_portopen[static_cast<size_t>(portno)] = open;
    }
}

bool tqvlserial::initserial(int aportno, int abufsize, int abaud, int aparity, int adatabits, int astopbits,
                            bool asoftwareflow, bool adtr)
{
    if (aportno < 0 || aportno > maxportno) {
        errormess = platform::translatedText(QStringLiteral("Invalid COM port"));
        return false;
    }
    // A second open replaces the first; the old port must not stay held.
    if (comportdata) {
        closeserial();
    }
    errormess.clear();
    portno = aportno;
    bufsize = (abufsize >= 1 && abufsize <= 65535) ? abufsize : defaultbufsize;
    baud = abaud;
    parity = aparity;
    databits = adatabits;
    stopbits = astopbits;
    softwareflow = asoftwareflow;
    dtr = adtr;
    lastinqsize = -1;
    configured = true;

    termiosport::lineparams p;
    p.baud = abaud;
    p.parity = (aparity == 1 || aparity == 2) ? aparity : 0;
    p.databits = adatabits;
    p.stopbits = astopbits;
    p.softwareflow = asoftwareflow;
    p.dtr = adtr;
    p.buffersize = bufsize;

    const QString device = devicepath();
    comportdata = std::make_unique<termiosport>();
    QString error;
    bool stale = false;
    if (device.isEmpty()) {
        error = platform::translatedText(QStringLiteral("COM%1 has no device")).arg(aportno);
    } else if (stalelink(device)) {
        stale = true;
        error = platform::translatedText(
                    QStringLiteral("%1 names a pseudo-terminal that is another program's now; waiting "
                                   "for the tracer to make it anew"))
                    .arg(device);
    } else if (const QString adapter = platform::adapterIdentity(device);
               !chosenadapter.isEmpty() && !adapter.isEmpty() && adapter != chosenadapter) {
        stale = true;
        error = platform::translatedText(
                    QStringLiteral("%1 is another adapter (%2) than the tracer's (%3); it is not opened, "
                                   "and the tracer's is waited for"))
                    .arg(device, adapter, chosenadapter);
    } else if (comportdata->open(device, p, error)) {
        error.clear();
    }
    if (!comportdata->isopen()) {
        missing = stale || (!device.isEmpty() && absent(comportdata->openerrno()) && !barepty(device));
        comportdata.reset();
        errormess = error;
    } else {
        lost = false;
        missing = false;
        identity = {};
        identity.known = true;
        identity.path = device;
        identity.pty = ptydevice(comportdata->rdev());
        const QByteArray path = device.toLocal8Bit();
        struct stat st = {};
        if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            identity.link = true;
            identity.linkdev = st.st_dev;
            identity.linkino = st.st_ino;
            identity.linkchanged = changetime(st);
        }
    }
    setportflag(Opened());
    return Opened();
}

bool tqvlserial::stilltracers(const QString &device) const
{
    // A device under its own name (an adapter plugged in again) is the tracer's, as is whatever a link
    // names; only a pseudo-terminal's number is handed on to other programs once it closed. A port
    // pointed at another path since is a new choice.
    if (!identity.known || !identity.pty || device != identity.path) {
        return true;
    }
    if (!identity.link) {
        return false;
    }
    const QByteArray path = device.toLocal8Bit();
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return false;
    }
    const qint64 changed = changetime(st);
    return st.st_dev != identity.linkdev || st.st_ino != identity.linkino || changed != identity.linkchanged;
}

bool tqvlserial::initserial(int aportno, int abufsize, int abaud, int aparity, int adatabits, int astopbits,
                            bool asoftwareflow)
{
    return initserial(aportno, abufsize, abaud, aparity, adatabits, astopbits, asoftwareflow, true);
}

bool tqvlserial::reopen()
{
    if (!configured) {
        errormess = platform::translatedText(QStringLiteral("COM Port not open"));
        return false;
    }
    if (lost) {
        const QString device = devicepath();
        if (!stilltracers(device)) {
            errormess = identity.link
                            ? platform::translatedText(
                                  QStringLiteral("%1 still names the closed pseudo-terminal; waiting for the "
                                                 "tracer to make it anew"))
                                  .arg(device)
                            : platform::translatedText(
                                  QStringLiteral("%1 was a pseudo-terminal that closed; its number may be "
                                                 "another program's now, so it is not opened again"))
                                  .arg(device);
            return false;
        }
    }
    return initserial(portno, bufsize, baud, parity, databits, stopbits, softwareflow, dtr);
}

QString tqvlserial::devicepath() const
{
    // A device known by its path follows its adapter to another name.
    return chosendevice.isEmpty() ? platform::portDevice(portno)
                                  : platform::adapterDevice(chosendevice, chosenadapter);
}

bool tqvlserial::Opened() const
{
    return comportdata && comportdata->isopen();
}

bool tqvlserial::PortAvailable() const
{
    return Opened();
}

QStringList tqvlserial::FindPorts()
{
    QStringList ports;
    for (int i = 1; i <= 24; ++i) {
        ports << QString::number(i);
    }
    return ports;
}

void tqvlserial::AddError(const QString &amess)
{
    errormess = amess;
    errorlist << userdatetimetext(platform::clock().now()) + QLatin1Char(' ') + amess;
}

int tqvlserial::closeserial()
{
    setportflag(false);
    if (!comportdata) {
        return 0;
    }
    QString error;
    const bool ok = comportdata->close(error);
    comportdata.reset();
    if (!ok) {
        errormess = platform::translatedText(QStringLiteral("COM Port close error %1")).arg(error);
        return -1;
    }
    return 0;
}

int tqvlserial::Writechar(char Ch)
{
    errormess.clear();
    if (!Opened()) {
        errormess = platform::translatedText(QStringLiteral("COM Port not open"));
        return -1;
    }
    // A nearly full buffer first hands the device what it will take.
    if (comportdata->txfree() < 10) {
        QString error;
        if (!comportdata->drain(error)) {
            errormess = platform::translatedText(QStringLiteral("COM Port write error"));
            return -1;
        }
    }
    if (comportdata->txfree() <= 0) {
        errormess = platform::translatedText(QStringLiteral("COM Port buffer full"));
        return -2;
    }
    comportdata->putbyte(Ch);
    return 0;
}

QString tqvlserial::linestates() const
{
    const auto letter = [](bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); };
    return letter(comportdata->dtrstate()) + QLatin1Char(' ') + letter(comportdata->rtsstate());
}

void tqvlserial::waitfordrain(int remaining)
{
    const QString size = QString::number(comportdata->buffersize());
    const auto counts = [this] {
        return QString::number(comportdata->txused()) + QLatin1Char(' ') +
               QString::number(comportdata->txfree());
    };
    for (int wait = 0; wait < chunkwaits; ++wait) {
        QString states = linestates();
        states.remove(QLatin1Char(' '));
        logstr += QStringLiteral("B") + states + QLatin1Char(' ') + QString::number(remaining) +
                  QLatin1Char(' ') + size + QLatin1Char(' ') + counts() + QStringLiteral("\r\n");
        platform::clock().sleep(chunkwaitmsecs);
        QString ignored; // a dead line shows when the next chunk is written
        comportdata->drain(ignored);
        logstr += QStringLiteral("C") + QString::number(wait) + size + QLatin1Char(' ') + counts() +
                  QStringLiteral("\r\n");
        if (comportdata->txused() == 0) {
            break;
        }
    }
}

int tqvlserial::WriteString(const QByteArray &S)
{
    lastwritten = 0;
    const auto failed = [this, &S](int result) {
        errormess += QLatin1Char(' ') + platform::translatedText(QStringLiteral("(%1 of %2 bytes not sent)"))
                                            .arg(S.size() - lastwritten)
                                            .arg(S.size());
        return result;
    };
    // A text that cannot go out whole is dropped from the buffer: half a message is of no use to the
    // tracer, and the caller learns how much of it never left.
    const auto putall = [this](const QByteArray &bytes) {
        int r = 0;
        for (char c : bytes) {
            r = Writechar(c);
            if (r != 0) {
                break;
            }
            ++lastwritten;
        }
        QString error;
        if (r == 0 && comportdata && !comportdata->drain(error)) {
            errormess = platform::translatedText(QStringLiteral("COM Port write error"));
            r = -1;
        }
        if (r != 0 && comportdata) {
            lastwritten = std::max<qint64>(0, lastwritten - comportdata->discard());
        }
        return r;
    };

    if (S.size() <= bufsize || bufsize < minchunkbufsize || !Opened()) {
        // A message that fits the buffer goes in whole or not at all: once part of it reached the
        // line it could not be taken back, and the tracer would get half a message.
        if (Opened() && S.size() <= comportdata->buffersize()) {
            QString error;
            if (!comportdata->drain(error)) {
                errormess = platform::translatedText(QStringLiteral("COM Port write error"));
                return failed(-1);
            }
            if (comportdata->txfree() < S.size()) {
                errormess = platform::translatedText(QStringLiteral("COM Port buffer full"));
                return failed(-2);
            }
        }
        const int r = putall(S);
        return r == 0 ? 0 : failed(r);
    }

    // Chunks of the buffer size, each followed by waits for the buffer to drain.
    logstr.clear();
    const int size = comportdata->buffersize();
    qsizetype pos = 0;
    while (pos < S.size()) {
        const qsizetype remaining = S.size() - pos;
        const qsizetype len = std::min<qsizetype>(size, remaining);
        logstr +=
            QStringLiteral("DTR=") + linestates() + QLatin1Char(' ') + QString::number(size * 3 / 4) +
            QLatin1Char(' ') + QString::number(size / 4) + QLatin1Char(' ') + QString::number(remaining) +
            QString::number(size) + QLatin1Char(' ') + QString::number(comportdata->txused()) +
            QLatin1Char(' ') + QString::number(comportdata->txfree()) + QStringLiteral("\r\nSend:") +
            QString::number(len) + QStringLiteral(" Total=") + QString::number(remaining) + QLatin1Char(' ');
        const int r = putall(S.mid(pos, len));
        if (r != 0) {
            return failed(r);
        }
        pos += len;
        if (pos < S.size()) {
            waitfordrain(static_cast<int>(S.size() - pos));
        }
    }
    return 0;
}

int tqvlserial::readstring(QByteArray &s, int &inqsize, int &portstatus)
{
    s.clear();
    if (!Opened()) {
        errormess = platform::translatedText(QStringLiteral("COM Port not open"));
        return 2002;
    }
    errormess.clear();
    portstatus = 0;
    QString error;
    const auto readerror = [this, &error] {
        // A line that hung up (an adapter pulled out, the far end of a pseudo-terminal closed) is let go,
        // so that its path can be opened again once the device is back.
        if (comportdata->hungup()) {
            closeserial();
            lost = true;
        }
        errormess = platform::translatedText(QStringLiteral("COM Port read error %1")).arg(error);
        return 1001;
    };
    inqsize = comportdata->rxcount(error);
    if (inqsize < 0) {
        inqsize = 0;
        return readerror();
    }
    if (inqsize == 0) {
        if (comportdata->hungup()) {
            error = platform::translatedText(QStringLiteral("the line hung up"));
            return readerror();
        }
        return -1;
    }
    char buf[maxreadblock];
    const qint64 n = comportdata->readblock(buf, std::min(inqsize, maxreadblock), error);
    if (n < 0) {
        return readerror();
    }
    if (n == 0) {
        return -1;
    }
    s = QByteArray(buf, static_cast<qsizetype>(n));
    lastinqsize = inqsize;
    return 0;
}

int tqvlserial::readchar(char &ch, int &inqsize, int &portstatus)
{
    QByteArray one;
    if (!Opened()) {
        return readstring(one, inqsize, portstatus);
    }
    errormess.clear();
    portstatus = 0;
    QString error;
    inqsize = comportdata->rxcount(error);
    if (inqsize < 0) {
        inqsize = 0;
        errormess = platform::translatedText(QStringLiteral("COM Port read error %1")).arg(error);
        return 1001;
    }
    if (inqsize == 0) {
        return -1;
    }
    const qint64 n = comportdata->readblock(&ch, 1, error);
    if (n < 0) {
        errormess = platform::translatedText(QStringLiteral("COM Port read error %1")).arg(error);
        return 1001;
    }
    if (n == 0) {
        return -1;
    }
    lastinqsize = inqsize;
    return 0;
}

qint64 tqvlserial::writebytes(const QByteArray &bytes)
{
    if (WriteString(bytes) == 0) {
        return bytes.size();
    }
    return lastwritten > 0 ? lastwritten : -1;
}

int tqvlserial::readbytes(QByteArray &chunk)
{
    int inqsize = 0;
    int portstatus = 0;
    return readstring(chunk, inqsize, portstatus);
}

QString tqvlserial::takewritelog()
{
    QString text = logstr;
    logstr.clear();
    return text;
}
