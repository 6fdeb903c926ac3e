#pragma once
// The tracer's side of a VCA session, without any I/O: bytes from the host go in, the device's answers
// come out as chunks to be written in order. The link (simlink.h) carries them over a pseudo-terminal or
// TCP. Faults (NAKs, garbage, a lost record line) are applied here; pacing and hang-ups are the link's.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <random>

struct tracersimoptions {
    // How the device opens the session:
    //  v3      REQ=INI with identity; its definitions follow the host's acknowledgement;
    //  v2      REQ=INI with identity and definitions in one message (OMAV 2.00 unless given);
    //  limited REQ=TRC with the job and its radii as the first message;
    //  radii   the job's records alone, no request at all.
    QString handshake = QStringLiteral("v3");

    // Identity sent with REQ=INI.
    QString dev = QStringLiteral("TRC");
    QString ven = QStringLiteral("SIM");
    QString model = QStringLiteral("TS-1");
    QString mname = QStringLiteral("Tracer Simulator");
    QString sn = QStringLiteral("0001");
    QString mid = QStringLiteral("SIM1");
    QString omav; // empty: "3.10", or "2.00" for v2

    // Definitions: every name gets the same label list and formats. Formats offered are of mode 1
    // (ASCII) or 3 (byte differences); the device sends what the host chose, else the first offered.
    QStringList defnames{QStringLiteral("SIMDEF")};
    QStringList labels{QStringLiteral("JOB;DBL;HBOX;VBOX;CIRC;FTYP;TRCFMT;DRILL")};
    QStringList trcfmts{QStringLiteral("1;400;E;B;F")};
    QStringList zfmts; // Z formats offered: none unless given
    QStringList drlfmts{QStringLiteral("C")};

    // Jobs sent after initialisation, in order. A trailing "+" sends the right eye only, "-" the left.
    QStringList jobs{QStringLiteral("1001")};
    bool drill = false;   // DRILL records for each eye
    int boxwidth = 5000;  // hundredths of a millimetre
    int boxheight = 3400; // hundredths of a millimetre

    bool sendcrc = true; // the device's messages carry a CRC record
    bool ackhost = true; // an ACK byte answers every complete host message

    // Faults, counted from 1.
    QList<int> naks;    // host messages refused with a lone NAK (nothing else is done with them)
    QList<int> garbage; // device messages preceded by garbagebytes random bytes (never NAK or GS)
    int garbagebytes = 12;
    QList<int> droprecord; // device messages that lose one record line on the way
    quint32 seed = 1;
};

class tracersim
{
public:
    explicit tracersim(const tracersimoptions &options);

    // Checks the options: false with the reason when the simulator cannot run them.
    static bool validoptions(const tracersimoptions &options, QString &error);

    // The device's opening messages.
    QList<QByteArray> start();
    // Bytes from the host (any split). Returns the chunks to write, in order.
    QList<QByteArray> receive(const QByteArray &bytes);
    // The host stayed silent: before it ever spoke, the opening again; after a NAK of ours, our last
    // message again (as a tracer repeats itself after its timeout); otherwise nothing.
    QList<QByteArray> retry();
    // A job waits until the link calls sendnextjob (it paces jobs).
    bool jobdue() const { return ready() && jobstate == nojob && nextjob < opts.jobs.size(); }
    QList<QByteArray> sendnextjob();
    // The session is initialised (where the handshake has one) and every job was confirmed.
    bool finished() const { return ready() && jobstate == nojob && nextjob >= opts.jobs.size(); }

    int confirmed() const { return confirmedjobs; }
    int hostmessages() const { return hostcount; }
    int devicemessages() const { return devicecount; }
    // The request number the host assigned in its configuration ("" before).
    QString requestnumber() const { return requestno; }
    // The format the next job is sent in.
    QString jobformat() const;
    // Every Z format the host chose in a message to this device ("0", choosing none, left out), in order.
    QStringList hostzformats() const { return hostzfmts; }
    // Lines describing what went in and out, rendered; emptied by the call.
    QStringList takelog();

    // A complete message: FS, the records each with CR LF, RS, the CRC record when wanted, GS.
    static QByteArray framemessage(const QStringList &records, bool withcrc);
    // Control characters as tags, for logs.
    static QString render(const QByteArray &bytes);
    // One eye's radii of the simulated frame at n equal steps; the left eye mirrors the right.
    static QList<int> shaperadii(int n, int boxwidth, int boxheight, bool lefteye);
    // The records that carry one eye's trace in a format (mode 1 or 3), the TRCFMT record first.
    static QStringList tracerecords(const QString &trcfmt, const QList<int> &radii, bool lefteye);

private:
    enum initstates {
        opening,       // the opening went out, the host has not answered
        waitingdefs,   // REQ=INI went out; the host's acknowledgement brings the definitions
        waitingconfig, // definitions out; the host's configuration completes the initialisation
        initialised,
    };
    enum jobstates {
        nojob,
        requested, // REQ went out; the host's acknowledgement lets the job's data follow
        sent,      // the job's data went out; the host confirms it
    };

    bool fullinit() const;
    bool ready() const { return initstate == initialised || !fullinit(); }
    QByteArray message(const QStringList &records);
    QStringList identityrecords() const;
    QStringList definitionrecords() const;
    QStringList jobrecords(int index) const;
    QList<QByteArray> openingmessages();
    QList<QByteArray> handlehost(const QByteArray &msg);
    void log(const QString &line) { logged << line; }

    tracersimoptions opts;
    initstates initstate = opening;
    jobstates jobstate = nojob;
    bool naked = false; // our last answer was a NAK and the host has not spoken since
    QStringList lastrecords;
    QByteArray inbuf;
    int hostcount = 0;
    int devicecount = 0;
    int nextjob = 0;
    int confirmedjobs = 0;
    QString requestno;
    QString hosttrcfmt;
    QStringList hostzfmts;
    QStringList logged;
    std::mt19937 rng;
};
