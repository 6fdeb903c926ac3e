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

#include <memory>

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

    QStringList *loglist = nullptr; // not owned; may be absent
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
    // unless set) and closes both sides.
    ~TQVLDualUSB() override;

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
    QStringList loglist;
    QString logfilename; // empty: the local data folder's file

private:
    bool openside(TQVL_Usb &side, TQVL_Usb &other, int policy);
    QString m_error;
};
