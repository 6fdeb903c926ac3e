/*
 * Carries a tracer session over USB bulk transfers, using two handle objects for the same device,
 * one for reading and one for writing. Opening the transport just notes the device name; the first
 * read or write opens the side it needs, and a change of direction closes the other side first.
 * Each side finds its pipes from the device's descriptors and claims the interface before it
 * counts as open. Both sides write to one bounded log in memory, which goes to a file, or to an
 * installed writer, when the transport is destroyed.
 */
#include "tracerlink/usbtransport.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "platform/clock.h"
#include "platform/fileopen.h"

#include <QFileInfo>

#include <vector>

namespace
{

// Two digits at least, padded with zeros: 2 gives "0x02", 129 gives "0x81".
QString hexbyte(quint8 value)
{
    return QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0'));
}

// Latin-1 turns each byte into one character, so binary data is logged without decoding errors.
QString shown(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// One writer shared by all transports; while it is empty, the log is appended to a file.
TQVLDualUSB::tlogwriter &logwriter()
{
    static TQVLDualUSB::tlogwriter writer;
    return writer;
}

} // namespace

// ---- The log ----------------------------------------------------------------------------------------------

void tusblinklog::add(const QString &line)
{
    // A read is at most a buffer; a write may be a whole job: its start is enough for the log.
    QString kept = line.size() > maxlinechars
                       ? line.left(maxlinechars) + QStringLiteral(" ... (%1 characters, %2 left out)")
                                                       .arg(line.size())
                                                       .arg(line.size() - maxlinechars)
                       : line;
    // Counts the shortened text, and must do so before the next line moves it away.
    m_chars += kept.size();
    m_lines << std::move(kept);
    if (m_chars <= maxchars)
        return;
    // A device that sends without end keeps only its latest lines; the oldest are counted.
    qsizetype first = 0;
    // Trimming goes from above maxchars down to keptchars, so it does not run again on each new
    // line. The bound size() - 1 keeps the newest line even if that line alone exceeds keptchars.
    while (m_chars > keptchars && first < m_lines.size() - 1) {
        m_chars -= m_lines.at(first).size();
        ++first;
    }
    m_lines.remove(0, first);
    m_dropped += first;
}

// The note on dropped lines comes first because those lines were the oldest. Lines and both
// counters are reset together, so the next take starts afresh.
QStringList tusblinklog::take()
{
    QStringList out;
    if (m_dropped > 0)
        out << QStringLiteral("%1 earlier lines of the link's log dropped").arg(m_dropped);
    out << m_lines;
    m_lines.clear();
    m_chars = 0;
    m_dropped = 0;
    return out;
}

// ---- One handle -------------------------------------------------------------------------------------------

TQVL_Usb::~TQVL_Usb()
{
    if (pOpened)
        CloseUSB();
}

void TQVL_Usb::log(const QString &s)
{
    if (loglist)
        loglist->add(platform::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                     QLatin1Char(' ') + s);
}

// Bit 1 of policymode limits reads and bit 2 limits writes; usbmode is only logged. On failure
// hDevice is null again and pErrorMess holds the reason, so hDevice exists exactly while pOpened
// is true.
bool TQVL_Usb::Open(const QString &aDeviceName, int usbmode, int policymode)
{
    log(QStringLiteral("Open ") + aDeviceName + QLatin1Char(' ') + QString::number(usbmode) +
        QLatin1Char(' ') + QString::number(policymode));
    if (pOpened)
        CloseUSB();
    pDeviceName = aDeviceName;
    pOpened = false;
    QString reason;
    hDevice = currentusbbackend().open(aDeviceName, reason);
    if (!hDevice) {
        pErrorMess = platform::translatedText(QStringLiteral("Could not open handle. %1")).arg(reason);
        log(pErrorMess);
        return false;
    }
    // The interface and its endpoints as the descriptors give them.
    QList<usbdeviceinfo> devices;
    currentusbbackend().devices(devices, reason);
    const usbdeviceinfo *info = nullptr;
    for (const usbdeviceinfo &d : std::as_const(devices)) {
        if (d.path() == aDeviceName)
            info = &d;
    }
    bool haveread = false;
    bool havewrite = false;
    if (info) {
        pInterface = info->interfacenumber;
        // The first bulk endpoint of each direction wins; later ones and other transfer types are
        // ignored.
        for (const usbendpointinfo &ep : info->endpoints) {
            if (!ep.bulk)
                continue;
            if (ep.isin() && !haveread) {
                pReadPipe = ep.address;
                haveread = true;
            } else if (!ep.isin() && !havewrite) {
                pWritePipe = ep.address;
                havewrite = true;
            }
        }
        // With 0x81 listed before 0x02, the read pipe is 0x81 and the write pipe 0x02, the reverse
        // of the write-then-read order tested here, so the choice is logged.
        if (info->endpoints.size() >= 2 &&
            (info->endpoints.at(0).address != pWritePipe || info->endpoints.at(1).address != pReadPipe))
            log(QStringLiteral("Endpoints taken by direction, not by position"));
    }
    // The claim is tried only when both pipes were found; otherwise its reason is replaced by the
    // missing endpoint.
    if (!haveread || !havewrite || !hDevice->claim(pInterface, reason)) {
        if (!haveread || !havewrite)
            reason = platform::translatedText(QStringLiteral("no bulk endpoint in each direction"));
        pErrorMess = platform::translatedText(QStringLiteral("Init failed. %1")).arg(reason);
        log(pErrorMess);
        hDevice->close();
        hDevice.reset();
        return false;
    }
    log(QStringLiteral("Pipes: write ") + hexbyte(pWritePipe) + QStringLiteral(" read ") +
        hexbyte(pReadPipe));
    pOpened = true;
    // Policy 1 gives a read limit only, 2 a write limit only, 3 both. A time-out of 0 makes libusb
    // wait without limit.
    pReadTimeout = (policymode & 1) != 0 ? readtimeoutmsecs : 0;
    pWriteTimeout = (policymode & 2) != 0 ? writetimeoutmsecs : 0;
    pErrorMess.clear();
    return true;
}

// Returns the bytes sent, or that count negated after a failure. A failure before the first byte
// therefore gives 0, as an empty line does; lastwriteok tells them apart.
qint64 TQVL_Usb::WriteLn(const QByteArray &aLine)
{
    log(QStringLiteral("Write:") + shown(aLine));
    pLastWritten = 0;
    pLastWriteOk = false;
    if (!pOpened && !Open(pDeviceName, 0, 2))
        return -1;
    bool ok = true;
    for (qsizetype at = 0; at < aLine.size() && ok; at += piecesize) {
        QByteArray piece = aLine.mid(at, piecesize);
        int transferred = 0;
        QString reason;
        const int result = hDevice->bulk(pWritePipe, piece.data(), int(piece.size()), transferred,
                                         unsigned(pWriteTimeout), reason);
        // Added before the result is checked, so bytes that went out ahead of a time-out are
        // counted too.
        pLastWritten += transferred;
        log(shown(piece.left(transferred)));
        // A short transfer ends the write even with result 0: the loop advances by whole pieces,
        // so going on would leave a gap in the data.
        if (result != 0 || transferred < piece.size()) {
            ok = false;
            pErrorMess =
                platform::translatedText(QStringLiteral("Write failed after %1 of %2 bytes: %3"))
                    .arg(QString::number(pLastWritten), QString::number(aLine.size()),
                         reason.isEmpty() ? platform::translatedText(QStringLiteral("short write")) : reason);
            log(pErrorMess);
        }
    }
    pLastWriteOk = ok;
    return ok ? pLastWritten : -pLastWritten;
}

// Returns 0 with data, and 1 when nothing came or the device could not be opened.
int TQVL_Usb::ReadLn(QByteArray &aString)
{
    aString.clear();
    if (!pOpened)
        Open(pDeviceName, 0, 1);
    if (!pOpened)
        return 1;
    std::vector<char> buffer(readbuffersize);
    int transferred = 0;
    QString reason;
    hDevice->bulk(pReadPipe, buffer.data(), readbuffersize, transferred, unsigned(pReadTimeout), reason);
    // The byte count decides, not the result code, so data that arrived before a time-out is still
    // delivered.
    if (transferred <= 0) {
        // A time-out is simply nothing; any other failure is kept for the error text.
        if (!reason.isEmpty() && !reason.startsWith(QLatin1String("LIBUSB_ERROR_TIMEOUT")))
            pErrorMess = platform::translatedText(QStringLiteral("Read failed: %1")).arg(reason);
        return 1;
    }
    aString = QByteArray(buffer.data(), transferred);
    log(QStringLiteral("Read:") + shown(aString));
    return 0;
}

// Does nothing on a closed handle, so callers need not check first.
int TQVL_Usb::CloseUSB()
{
    if (pOpened) {
        log(QStringLiteral("Close:") + pDeviceName);
        hDevice->close();
        hDevice.reset();
    }
    pOpened = false;
    return 0;
}

// ---- The session's transport ------------------------------------------------------------------------------

TQVLDualUSB::TQVLDualUSB()
{
    // A shared list keeps the lines of both directions in the order they happened.
    USBIn.loglist = &loglist;
    USBOut.loglist = &loglist;
}

TQVLDualUSB::~TQVLDualUSB()
{
    // Closing first gets the "Close:" lines into the log before it is taken, and leaves the sides'
    // own destructors nothing to log.
    Close();
    if (loglist.isEmpty())
        return;
    QString file = logfilename;
    // A program file named "tool" gives "Usbtool.log" in the local folder.
    if (file.isEmpty())
        file = getlocalfolder() + QStringLiteral("Usb") + QFileInfo(getexename()).completeBaseName() +
               QStringLiteral(".log");
    const QStringList lines = loglist.take();
    if (logwriter())
        logwriter()(file, lines);
    else
        appendlisttofile(lines, file);
}

void TQVLDualUSB::setlogwriter(tlogwriter writer)
{
    logwriter() = std::move(writer);
}

// Does not touch the device, so true says nothing about its presence; a missing one shows at the
// first read or write.
bool TQVLDualUSB::Open(const QString &aDeviceName)
{
    USBDevice = aDeviceName;
    USBIn.pDeviceName = aDeviceName;
    USBOut.pDeviceName = aDeviceName;
    return true;
}

// The other side must let go first: both claim the same interface, and a second handle's claim
// would be refused as busy.
bool TQVLDualUSB::openside(TQVL_Usb &side, TQVL_Usb &other, int policy)
{
    other.CloseUSB();
    const bool opened = side.Open(USBDevice, 0, policy);
    m_error = opened ? QString() : side.ErrorMessage();
    return opened;
}

// The write flag falls before the attempt because openside closes that side even when opening this
// one fails.
void TQVLDualUSB::setforread()
{
    USBOutOpen = false;
    USBInOpen = openside(USBIn, USBOut, 1);
}

void TQVLDualUSB::setforwrite()
{
    USBInOpen = false;
    USBOutOpen = openside(USBOut, USBIn, 2);
}

// Returns -1 when the read side cannot be opened, otherwise the result of the side's own read.
int TQVLDualUSB::ReadLn(QByteArray &aString)
{
    aString.clear();
    if (!USBInOpen)
        setforread();
    if (!USBInOpen)
        return -1;
    const int result = USBIn.ReadLn(aString);
    if (result != 0 && !USBIn.ErrorMessage().isEmpty())
        m_error = USBIn.ErrorMessage();
    return result;
}

qint64 TQVLDualUSB::WriteLn(const QByteArray &aLine)
{
    if (!USBOutOpen)
        setforwrite();
    if (!USBOutOpen)
        return -1;
    const qint64 result = USBOut.WriteLn(aLine);
    // Asks lastwriteok instead of the sign of result, since a write that failed at once returns 0.
    if (!USBOut.lastwriteok())
        m_error = USBOut.ErrorMessage();
    return result;
}

bool TQVLDualUSB::Close()
{
    USBIn.CloseUSB();
    USBOut.CloseUSB();
    USBInOpen = false;
    USBOutOpen = false;
    return true;
}

// Comes back on the read side with a fresh handle, as TQVL_Usb::Open closes one still open. The
// next write switches over by itself.
bool TQVLDualUSB::reopen()
{
    setforread();
    return USBInOpen;
}

int TQVLDualUSB::closelink()
{
    Close();
    return 0;
}

qint64 TQVLDualUSB::writebytes(const QByteArray &bytes)
{
    m_error.clear();
    // -1 alone is ambiguous, as a write that failed after one byte returns it too; the flag tells
    // that the side never opened.
    if (WriteLn(bytes) == -1 && !USBOutOpen)
        return -1;
    // A failed or short write reports how far it got; the session logs it.
    return USBOut.lastwritten();
}

int TQVLDualUSB::readbytes(QByteArray &chunk)
{
    return ReadLn(chunk);
}
