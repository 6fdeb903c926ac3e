#pragma once
// The USB link of a session: a handle on the tracer with its two bulk endpoints (TQVL_Usb), and the
// session's transport (TQVLDualUSB), which keeps a read side and a write side on the same device and has
// at most one of them open: writing closes the reader and opens the writer, reading the other way round.
//
// Endpoints are taken by their direction bits: the first bulk OUT endpoint carries the host's bytes, the
// first bulk IN endpoint the tracer's. Writes go out in pieces of 256 bytes.

#include "tracerlink/transport.h"
#include "tracerlink/usbdevice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The USB link's log: its latest lines and no more than maxchars characters of them. A line is cut to
// maxlinechars; once the lines pass maxchars the oldest go, counted, down to keptchars.
class tusblinklog
{
public:
    static constexpr qsizetype maxchars = 1024 * 1024;
    static constexpr qsizetype keptchars = 256 * 1024;
    static constexpr qsizetype maxlinechars = 8192;

    void add(const QString &line);
    const QStringList &lines() const { return m_lines; }
    qsizetype chars() const { return m_chars; }
    qsizetype dropped() const { return m_dropped; }
    bool isEmpty() const { return m_lines.isEmpty() && m_dropped == 0; }
    // The lines to write out, a line saying how many were dropped before them first; empties the log.
    QStringList take();

private:
    QStringList m_lines;
    qsizetype m_chars = 0;
    qsizetype m_dropped = 0;
};

class TQVL_Usb
{
public:
    static constexpr int readtimeoutmsecs = 100;   // policy bit 0
    static constexpr int writetimeoutmsecs = 1000; // policy bit 1
    static constexpr int piecesize = 256;
    static constexpr int readbuffersize = 4097;

    TQVL_Usb() = default;
    ~TQVL_Usb();
    TQVL_Usb(const TQVL_Usb &) = delete;
    TQVL_Usb &operator=(const TQVL_Usb &) = delete;

    // Opens the device, claims its interface and finds its endpoints. usbmode (0 read and write, 1 read,
    // 2 write) is logged only: a USB handle always carries both ways. Policy bit 0 sets the read time-out,
    // bit 1 the write time-out (a time-out not set waits without end). False, with ErrorMessage, when it
    // cannot be opened ("Could not open handle." or "Init failed." and the reason).
    bool Open(const QString &aDeviceName, int usbmode, int policymode);
    // Writes the bytes in pieces, opening the stored path first when needed. The number of bytes written,
    // negated when the last write failed; -1 when the device could not be opened.
    qint64 WriteLn(const QByteArray &aLine);
    // One read: 0 with the bytes in aString, 1 when nothing came (or the device is not open).
    int ReadLn(QByteArray &aString);
    int CloseUSB();
    // Asks nothing of the device: 0.
    int pQueryDevice() const { return 0; }

    bool Opened() const { return pOpened; }
    QString ErrorMessage() const { return pErrorMess; }
    // Bytes the last WriteLn handed to the device, and whether every piece went.
    qint64 lastwritten() const { return pLastWritten; }
    bool lastwriteok() const { return pLastWriteOk; }

    tusblinklog *loglist = nullptr; // not owned; may be absent
    quint8 pReadPipe = 0;
    quint8 pWritePipe = 0;
    QString pDeviceName;

private:
    void log(const QString &s);

    bool pOpened = false;
    QString pErrorMess;
    std::unique_ptr<usbhandle> hDevice;
    int pInterface = 0;
    int pReadTimeout = 0;
    int pWriteTimeout = 0;
    qint64 pLastWritten = 0;
    bool pLastWriteOk = true;
};

class TQVLDualUSB : public tracertransport
{
public:
    TQVLDualUSB();
    // Appends the log to logfilename ("Usb", the program's name and ".log" in the local data folder
    // unless set), through the log writer, and closes both sides.
    ~TQVLDualUSB() override;

    // Appends lines to a log file and keeps the file bounded; false when it could not be written. The
    // program installs the one its other link logs go through; until then the lines are appended.
    using tlogwriter = std::function<bool(const QString &path, const QStringList &lines)>;
    static void setlogwriter(tlogwriter writer);

    // Only stores the path; the sides open on demand.
    bool Open(const QString &aDeviceName);
    void setforread();
    void setforwrite();
    int ReadLn(QByteArray &aString);
    qint64 WriteLn(const QByteArray &aLine);
    bool Close();

    // tracertransport
    bool reopen() override;
    bool isopen() override { return USBInOpen || USBOutOpen; }
    int closelink() override;
    qint64 writebytes(const QByteArray &bytes) override;
    int readbytes(QByteArray &chunk) override;
    QString errortext() const override { return m_error; }

    TQVL_Usb USBIn;
    TQVL_Usb USBOut;
    bool USBInOpen = false;
    bool USBOutOpen = false;
    QString USBDevice;
    tusblinklog loglist;
    QString logfilename; // empty: the local data folder's file

private:
    bool openside(TQVL_Usb &side, TQVL_Usb &other, int policy);
    QString m_error;
};
