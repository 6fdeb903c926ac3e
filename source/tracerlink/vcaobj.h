#pragma once
// One session of the host with one tracer over the VCA Data Communication Standard.
//
// The main window makes a session, chooses its transport, and polls it from its timer: every poll sends
// what is queued, reads what arrived and, once a complete message is in, reads its records, answers the
// device and collects the job's records. When the device sent a job with a trace format record the
// session raises tracefound and the job's records wait in dataobj->jobdatalist.
//
// Every transport is reached through the tracertransport interface, and every byte in or out is written
// to the session log (loggingtext) here, in one place. A logged session can be replayed in place of a
// port (setsimulationmode).
//
// Framing, reading, the session log and replay are in vcaframing.cpp; the handshake in vcaobj.cpp.

#include "tracerlink/hoyaobj.h"
#include "tracerlink/legacyrequests.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/nidekobj.h"
#include "tracerlink/serialtransport.h"
#include "tracerlink/transport.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFile;
class tomafileobj;
class tvcadataobj;

namespace platform
{
class Clock;
} // namespace platform

class tvcaobj
{
public:
    // A NAK that stays unanswered is answered again on this many polls at most; the poll after that
    // drops it and logs the failure.
    static constexpr int maxnakresends = 3;
    // One poll reads at most this many bytes; the rest waits for the next poll.
    static constexpr qsizetype maxreadperpoll = 65536;
    // The longest line of a replayed session log: a read of the bound shown with every byte as a tag.
    static constexpr qsizetype maxreplaylinebytes = 8 * maxreadperpoll;
    // What is kept of an unfinished message, far above the largest real job; a longer one is dropped.
    // While this much input waits to be handled, nothing more is read.
    static constexpr qsizetype maxmessagebytes = 1024 * 1024;
    // The incoming line under way is logged once it is this long, so no log line grows without end.
    static constexpr qsizetype maxlinebytes = 4096;
    // A serial port that waits for its device (Waiting) is tried again at most this often.
    static constexpr qint64 portretrymsecs = 1000;
    // Bytes dropped before a message are said at once after a quiet spell; while a flood goes on they
    // are counted and said at most this often, and once more when it ends.
    static constexpr qint64 noiselinemsecs = 10000;
    // A flood has ended once no byte was dropped for this long.
    static constexpr qint64 noisequietmsecs = 1000;

    // Makes the session with its data object, record-set object, port settings and transports.
    // clock gives the times of the log lines; nullptr uses platform::clock().
    explicit tvcaobj(platform::Clock *clock = nullptr);
    ~tvcaobj();
    tvcaobj(const tvcaobj &) = delete;
    tvcaobj &operator=(const tvcaobj &) = delete;

    // ---- Transport ----------------------------------------------------------------------------------------
    // Opens the serial port with portsettings unless a network mode is on (in replay mode nothing opens).
    // A port that does not open leaves the transport's error text in its error list.
    void openport();
    // Closes an open serial port (not in replay mode).
    void closeport();
    // A stream that stands in for the transport of the current mode (a scripted or recorded link, or a
    // transport the session does not build itself); nullptr goes back to the session's own transports.
    void setstream(std::unique_ptr<tracertransport> stream);
    // The transport the current mode reads and writes; nullptr when there is none.
    tracertransport *currenttransport() const;

    // ---- Modes --------------------------------------------------------------------------------------------
    void SetNidek(bool b);
    void SetHoya(bool b);
    // true: makes the TCP client when absent (NetMode is the caller's); false: frees it, NetMode off.
    void SetNetwork(bool b);
    // true: USBMode on, with a USB transport (TQVLDualUSB) when there is none; false: frees it, off.
    void SetUSB(bool b);
    void SetLoh(bool b) { Lohmode = b; }
    void SetBarcode(bool b) { Barcodeonlymode = b; }
    // Gerber job requests on or off (vcalegacy.cpp).
    void SetLegacy1(bool b);
    // IQ job requests of variant 3 or 4; any other number turns them off.
    void SetLegacy2(int n);
    // The reply of the legacy request in force, built from the record-set object's job.
    QByteArray MakeLegacyOutput();
    // true: right "+", left "-"; false: the other way round.
    void Setrightleftmarker(bool b);

    // ---- Poll and handshake (vcaobj.cpp) ------------------------------------------------------------------
    // One poll: send what is queued, read, and handle the complete VCA messages one by one. A message
    // that brings a trace ends the poll (unless the session saves jobs itself), so that the caller takes
    // each job before the next message is read: the messages after it wait for the next poll.
    void process();
    // A complete message waits in the input for the next poll.
    bool inputpending() const;
    // Reads the records of the input buffer and sets the handshake flags; empties the input.
    void scaninput();

    // Host messages; each is built and sent at once.
    void requestinitialise();
    void acknowledgeinireceived();
    void sendselectedconfiguration();
    void SendLimitedresponse();
    // Chooses the three formats (nothing is sent) and gives their encodings.
    void Selectformats(QString &trcfmt, QString &zfmt, QString &drlfmt);
    void sendjobconfirmation();
    void sendacknowledgement();
    void senddata(const QStringList &datalist);
    void sendstring(const QString &datastr);
    void sendstringlist(const QStringList &datalist);

    // ---- Native Nidek and Hoya exchanges (vcanative.cpp) -------------------------------------------------
    // One Nidek step of a poll: the handshake, block by block, and the decoding of the record.
    void nidekstep();
    // One Hoya step of a poll: commands, header and data, and the decoding of the record.
    void hoyastep();
    // The decoded shapes of the native objects become the job list.
    void convertNidek();
    void convertHoya();

    // One poll's handling of a complete legacy request (Loh line, Gerber, IQ, bare barcode).
    void legacystep();

    // ---- Framing, log and replay (vcaframing.cpp) ---------------------------------------------------------
    // Queues a text; a text longer than one character gets CR LF unless a native or line mode is on.
    void writeout(const QString &text);
    // Sends the whole output buffer and empties it (in replay mode it is only emptied).
    void writetoport();
    void sendack();
    // Queues the CRC record of the message being built (when the data object's sendcrc is on).
    void addcrc();
    // One poll's read; sets datareceived and inputcomplete.
    void readfromport();
    // Hands over the input buffer and empties it and inpstr.
    QByteArray readinput();
    // Splits the input buffer into records in inputlist.
    void inputbuftolist();
    // Removes every ESC and clears bit 7 of the character after it.
    static void unescapestr(QString &text);
    // One session-log line: time, blank, source letter, blank, text. Only "M" lines when fulllogging is off.
    void addtologging(QChar pmode, const QString &s);
    // Replays the logged session in the file instead of a port; false (and no replay) when it cannot be
    // opened.
    bool setsimulationmode(const QString &simulationfilename);

    // The stop characters of the current mode.
    QByteArray stopchars() const;

    // ---- Data ---------------------------------------------------------------------------------------------
    bool active = true;
    std::unique_ptr<tvcadataobj> dataobj;
    std::unique_ptr<tomafileobj> omafileobj; // splits messages and writes a job
    tportsettings portsettings;
    std::unique_ptr<tqvlserial> vcacom;
    std::unique_ptr<TQVLNetwork> vcaNet;
    std::unique_ptr<TQVLNetwork2> vcaIPSvr;
    std::unique_ptr<tracertransport> vcaUSB;

    QByteArray inpstr;    // the incoming line under way
    QByteArray inputbuf;  // bytes received and not yet handled
    QByteArray outputbuf; // bytes waiting to be sent

    bool simulationmode = false;
    std::unique_ptr<QFile> simulf;
    qint64 replaydropped = -1; // bytes of a replayed line past its bound dropped so far; -1: none

    QStringList inputlist;   // the records of the message last split
    QStringList loggingtext; // the session log; the main window shows and trims it
    // Input that was lost or dropped (noise, cut or overlong messages, a job not saved), one line each
    // with date and time, for the program's own log file; the main window takes the lines.
    QStringList lostlog;
    bool fulllogging = true;

    // Handshake flags.
    bool datareceived = false;
    bool inputcomplete = false;
    bool iniresponsereceived = false;
    bool acknowledgeinisent = false;
    bool deviceconfigurationsent = false;
    bool selectedconfigurationsent = false;
    bool jobdatasentbyhost = false;
    bool jobdatasentbydev = false;
    bool tracefound = false;
    // A device spoke the tracer's protocol on this link (a whole message, a request, a native record):
    // it is a tracer, not noise on a line. Set once, never cleared by the session.
    bool tracerheard = false;
    bool jobrequested = false;
    bool limitedinitialisation = false;
    bool jobrequirestrace = false;
    bool initialiserequested = false;
    bool vcainitialised = false;
    qint32 acknowledgeinicount = 0;
    int nakresends = 0; // polls that answered the NAK now in the input buffer

    std::unique_ptr<tNidekObj> Nidek; // made by SetNidek(true)
    bool Nidekmode = false;
    std::unique_ptr<tHoyaObj> Hoya; // made by SetHoya(true)
    bool Hoyamode = false;
    bool Barcodeonlymode = false;
    bool Lohmode = false;
    bool Legacy1mode = false;
    bool Legacy2mode = false;
    bool Legacy2amode = false;
    bool Legacy2bmode = false;
    bool NetMode = false;
    bool USBMode = false;
    bool IPSvrMode = false;

    QString tracefolder; // where the session saves a job itself; empty: the caller saves it
    QString traceext = QStringLiteral(".oma");
    // Shows the latest input (the main window's monitor label, which also lets pending events run).
    std::function<void(const QString &)> monitorlab;
    QChar righteyemarker = QLatin1Char('+');
    QChar lefteyemarker = QLatin1Char('-');
    QString traceformatwanted; // the last TRCFMT value received

    // Legacy job requests (vcalegacy.cpp).
    std::unique_ptr<tlegacycommsdefn> Legacydata; // made by SetLegacy1 or SetLegacy2
    VCALabsettingsdefn LabSettings;

    // Why the serial line is not open: the last reason a try to open it again failed, else the read
    // that found it dead.
    QString seriallinkerror() const { return lastretryerror.isEmpty() ? lastreaderror : lastretryerror; }
    // A line of lostlog alone, stamped with the date and time (the window's own log has it already).
    void addlostline(const QString &text);
    // The session ends: what was dropped and is still counted, not yet said (bytes before a message,
    // configuration records), and the input read but not yet handled, are said in the logs now.
    void saylost();

private:
    enum class linkkind { serial, network, server, usb };
    linkkind currentlink() const;
    platform::Clock &clock() const;

    // The poll itself (process logs the end of a run of failed writes).
    void runpoll();
    // Handles the complete messages in the input, one at a time.
    void handlevcamessages();
    // Handling of one complete VCA input (the input buffer holds it alone).
    void handlevcainput();
    // An "M" line that also goes to lostlog.
    void addtolostlog(const QString &text);
    // Outside the VCA modes: drops an input that grew past maxmessagebytes without completing.
    void boundinput();
    void setjobnumber(const QString &value);
    // Says the configuration records the data object dropped over its bounds (see the .cpp for when):
    // after a message, on a poll, when the configuration starts anew, when the session ends.
    enum class configsay { message, poll, anew, end };
    void sayconfigdropped(configsay when);
    void savejob();
    void replayread();
    // Queues FS, the records, RS, the CRC record and GS, and sends them.
    void sendmessage(const QStringList &records);
    QString jobrecord() const; // "JOB=" and the job text as the device sent it

    platform::Clock *m_clock = nullptr;
    std::unique_ptr<tracertransport> vcastream;
    QString lastreaderror; // the last serial read error listed, so a dead line is listed once
    // Whether a port that waits for its device is tried on this poll (at most every portretrymsecs).
    bool portretrydue();
    qint64 lastportretry = -1; // clock ms of the last try; -1: the next poll tries
    QString lastretryerror;    // the last reason a try failed, listed once
    int failedwrites = 0;      // writes that did not go out whole, since the first of their run
    qsizetype noisepending = 0; // bytes dropped before a message and not yet said
    qint64 lastnoiseline = -1;  // clock ms of the last line saying dropped bytes; -1: none yet
    qint64 lastnoise = -1;      // clock ms of the last poll that dropped bytes
    qsizetype configdroppending = 0; // configuration records dropped and not yet said
    qint64 lastconfigline = -1;      // clock ms of the last line saying them; -1: none yet
    qint64 lastconfigdrop = -1;      // clock ms of the last message that dropped one
    bool failedthispoll = false;
};
