#pragma once
// Serial transport of a tracer session, and the port settings of the communication page.
// The port is our own termios port: opened non-blocking and polled from the main thread; bytes to send
// wait in a transmit buffer of the configured size that drains into the device as it takes them.

#include "tracerlink/transport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// Serial port settings as the communication page edits them and the ini file stores them.
class tportsettings
{
public:
    int vcaport = 0;    // COM port number
    int vcaspeed = 0;   // baud rate
    int vcadata = 0;    // data bits
    int vcaparity = 0;  // 0 none, 1 odd, 2 even
    int vcastop = 0;    // stop bits
    int vcaflow = 0;    // 0 "Hardware", 1 "Xon/Xoff"
    int vcabufsize = 0; // receive and transmit buffer size
    QString vcadevice;  // the device the port was set to (its stable name); empty: the number's device
    QString vcaadapter; // the adapter of a device known by its path alone (platform::adapterIdentity)

    // Stores the six settings; the buffer size becomes 16384.
    void setportsettings(int pport, int pspeed, int pdata, int pparity, int pstop, int pflow);
    // Port 1, 9600 baud, 8 data bits, no parity, 1 stop bit, hardware flow, buffer 16384.
    void setdefaultsettings();
    void setbufsize(int pbufsize);
};

// Texts of the communication page's parity and flow lists.
// "EVEN Parity" 2, "ODD Parity" 1, "NO Parity" 0 (case ignored); any other text -1.
int paritytexttocode(const QString &s);
// 0 "NO Parity", 1 "ODD Parity", 2 "EVEN Parity"; any other code the empty text.
QString paritycodetotext(int code);
// "Xon/Xoff" 1, "Hardware" 0 (exact); any other text -1.
int flowtexttocode(const QString &s);
// 0 "Hardware", 1 "Xon/Xoff"; any other code the empty text.
QString flowcodetotext(int code);

struct termios;

// Sets a termios record for the line: raw bytes, reads that never block, the speed, data bits, parity
// (0 none, 1 odd, 2 even, any other none), stop bits, and XON/XOFF both ways (softwareflow) or RTS/CTS.
// False, with the reason in error, for settings no port takes.
bool serialtermios(termios &tio, int baud, int parity, int databits, int stopbits, bool softwareflow,
                   QString &error);

class termiosport;

class tqvlserial : public tracertransport
{
public:
    static constexpr int maxportno = 32;
    static constexpr int defaultbufsize = 16384;
    static constexpr int maxreadblock = 255;
    // A text longer than the buffer goes out in buffer-sized chunks when the buffer is at least this big.
    static constexpr int minchunkbufsize = 2048;
    static constexpr int chunkwaits = 51;
    static constexpr int chunkwaitmsecs = 100;

    tqvlserial();
    ~tqvlserial() override;

    // Opens COM port aportno with the given line settings, on chosendevice when it is set, else on the
    // device platform::portDevice maps the number to.
    // Parity: 0 none, 1 odd, 2 even, any other none. asoftwareflow set: XON/XOFF in both directions;
    // not set: hardware flow (RTS/CTS), the "Hardware" setting. abufsize sizes the transmit buffer
    // (outside 1..65535 the default 16384). Port numbers outside 0..32 give "Invalid COM port".
    // Failures become the error text; returns Opened().
    bool initserial(int aportno, int abufsize, int abaud, int aparity, int adatabits, int astopbits,
                    bool asoftwareflow, bool adtr);
    // The same with DTR on.
    bool initserial(int aportno, int abufsize, int abaud, int aparity, int adatabits, int astopbits,
                    bool asoftwareflow);

    // Writes an 8-bit text; longer texts than the buffer go out in chunks with waits for the buffer
    // to drain (the chunk report lands in logstr). 0 when every byte went into the port; otherwise the
    // failing Writechar's result (-1 not open or write error, -2 buffer full), the error text says how
    // many bytes were left unsent, and nothing after the failure is sent.
    int WriteString(const QByteArray &S);
    // Puts one byte into the transmit buffer: 0; -1 "COM Port not open" or "COM Port write error";
    // -2 "COM Port buffer full".
    int Writechar(char Ch);
    // Reads at most 255 waiting bytes into s. 0 when bytes came; -1 when nothing was waiting;
    // 2002 "COM Port not open"; 1001 "COM Port read error ..." (also when the line hung up: the port
    // is then closed and Lost, so that reopen can take the device again when it comes back).
    int readstring(QByteArray &s, int &inqsize, int &portstatus);
    // The same for a single byte.
    int readchar(char &ch, int &inqsize, int &portstatus);

    bool Opened() const;
    // The line hung up while open and has not been opened again since.
    bool Lost() const { return lost; }
    // The port waits for its device: the line hung up, or the device was not there when the port was
    // opened (a tracer switched on or an adapter plugged in later). reopen takes it once it is there
    // and still the tracer's. A bare pseudo-terminal number is never waited for: the next program that
    // asks for a terminal gets it.
    bool Waiting() const { return lost || missing; }
    QString Errormessage() const { return errormess; }
    bool Erroroccured() const { return !errormess.isEmpty(); }
    // Sets the error text and lists it with the date and time.
    void AddError(const QString &amess);
    // Closes and releases the port: 0, or -1 when closing failed.
    int closeserial();
    bool PortAvailable() const;
    // The texts "1" to "24".
    static QStringList FindPorts();

    // Open flag of the ports 1 to 32, set by every open attempt and cleared by every close.
    static bool portopenflag(int port);

    // tracertransport
    // Opens the port again with its last settings. After a hang-up, a pseudo-terminal is only taken
    // again through a link that its tracer made anew: a bare number, or a link still naming the closed
    // terminal, may be another program's now (the error text says so). Every open, the first too,
    // refuses a link whose pseudo-terminal was made after the link: the number went to another program.
    bool reopen() override;
    bool isopen() override { return Opened(); }
    int closelink() override { return closeserial(); }
    qint64 writebytes(const QByteArray &bytes) override;
    int readbytes(QByteArray &chunk) override;
    QString errortext() const override { return errormess; }
    QString takewritelog() override;

    // The device the port was set to, by its stable name (a serial/by-id link, or a path); every open
    // and reopen takes this device and no other. Empty: the device the port number names.
    QString chosendevice;
    // The adapter the chosen device was on when it has no stable name (platform::adapterIdentity):
    // another adapter at that path is not opened, and the port waits for the tracer's, or opens it under
    // another name (platform::adapterDevice). Empty: none known.
    QString chosenadapter;
    // The device the last open tried.
    QString devicepath() const;

    QString errormess;
    int lastinqsize = 0; // receive queue size at the last read that delivered; -1 after opening
    int portno = 0;
    int bufsize = 0;
    int baud = 0;
    int parity = 0;
    int databits = 0;
    int stopbits = 0;
    bool softwareflow = false;
    bool dtr = true;
    QString logstr;        // chunk report of the last chunked write; the session logs and empties it
    QStringList errorlist; // date and time, a blank and the text of every error added

private:
    void setportflag(bool open);
    QString linestates() const;
    void waitfordrain(int remaining);

    // What the port's device was when it last opened, to tell it from another program's when it comes
    // back: a pseudo-terminal, and the link its path was (the link file's identity).
    struct deviceidentity {
        bool known = false;
        QString path; // as configured
        bool pty = false;
        bool link = false;
        quint64 linkdev = 0;
        quint64 linkino = 0;
        qint64 linkchanged = 0; // nanoseconds of the link's status change
    };
    bool stilltracers(const QString &device) const;

    std::unique_ptr<termiosport> comportdata;
    deviceidentity identity;
    qint64 lastwritten = 0;  // bytes of the last WriteString that went into the port
    bool configured = false; // initserial ran at least once
    bool lost = false;       // closed because the line hung up
    bool missing = false;    // the device was not there at the last open
};
