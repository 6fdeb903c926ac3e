/*
 * Plays the device's half of a tracer session as a state machine: host bytes gather in a buffer,
 * complete messages are cut out at GS, and each one may move the initialisation state or the job
 * state and produce chunks to send. Outgoing records pass through one function that numbers,
 * frames, damages on request and logs them, so fault numbers and the log agree. Options are to be
 * checked before construction, then the opening is sent, then host bytes are fed in. A new job
 * goes out only when the caller asks for it, and the job index advances only on confirmation, so
 * an interrupted job can be sent again.
 */
#include "tracersim.h"

#include "tracedata/tracecodecs.h"
#include "tracerlink/crccalc.h"

#include <QtMath>

#include <cmath>

namespace
{

constexpr char ACK = 6;
constexpr char NAK = 21;
constexpr char FS = 28;
constexpr char GS = 29;
constexpr char RS = 30;

// Bounds the formats offered and the host's choice alike, and so the number of radii computed for
// an eye.
constexpr int maxpoints = 5000;
constexpr int radiiperline = 10;

// Framing and the offset sum in message() both use this encoding; they must agree, or the wrong
// bytes would be cut out when a record is dropped.
QByteArray tobytes(const QString &text)
{
    return text.toLatin1();
}

// A line without "=" is kept as a label with an empty value. The label is trimmed here, the value
// only in findrecord.
struct hostrecord {
    QString label;
    QString value;
};

// The records between FS and RS (or GS) of one host message.
QList<hostrecord> splitrecords(const QByteArray &msg)
{
    QByteArray body = msg;
    // Stray bytes ahead of FS are dropped here, since receive strips only leading ACKs. Without an
    // FS the text is read from its start.
    const qsizetype fs = body.indexOf(FS);
    if (fs >= 0)
        body = body.mid(fs + 1);
    // RS is preferred because the CRC record stands between RS and GS and must not be taken for a
    // data record.
    const qsizetype end = body.indexOf(RS) >= 0 ? body.indexOf(RS) : body.indexOf(GS);
    if (end >= 0)
        body.truncate(end);
    QList<hostrecord> records;
    for (const QByteArray &raw : body.split('\n')) {
        // Trimming also removes the CR that splitting at LF leaves behind.
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty())
            continue;
        // Only the first "=" separates, so "A=B=C" gives the label "A" and the value "B=C".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            records.append({line, QString()});
        else
            records.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return records;
}

// The first record with the label wins and later duplicates are ignored. The found flag tells a
// missing record from one with an empty value, which both return an empty string.
QString findrecord(const QList<hostrecord> &records, const QString &label, bool *found = nullptr)
{
    for (const hostrecord &r : records) {
        if (r.label == label) {
            if (found)
                *found = true;
            return r.value.trimmed();
        }
    }
    if (found)
        *found = false;
    return {};
}

bool usableformat(const QString &text)
{
    const ttrcfmtsetting f(text);
    return (f.trcfmtmode == QLatin1Char('1') || f.trcfmtmode == QLatin1Char('3')) && f.points > 0 &&
           f.points <= maxpoints;
}

} // namespace

// The options are taken as they are: validoptions must have accepted them, since jobformat, for
// one, reads the first trace format without a check. The fixed seed makes the garbage bytes repeat
// from run to run.
tracersim::tracersim(const tracersimoptions &options) : opts(options), rng(options.seed)
{
    if (opts.omav.isEmpty())
        opts.omav = opts.handshake == QLatin1String("v2") ? QStringLiteral("2.00") : QStringLiteral("3.10");
}

bool tracersim::validoptions(const tracersimoptions &options, QString &error)
{
    static const QStringList handshakes{QStringLiteral("v3"), QStringLiteral("v2"), QStringLiteral("limited"),
                                        QStringLiteral("radii")};
    if (!handshakes.contains(options.handshake)) {
        error = QStringLiteral("Unknown handshake \"%1\" (v3, v2, limited or radii)").arg(options.handshake);
        return false;
    }
    if (options.trcfmts.isEmpty()) {
        error = QStringLiteral("No trace format offered");
        return false;
    }
    for (const QString &f : options.trcfmts) {
        if (!usableformat(f)) {
            error = QStringLiteral("Trace format \"%1\" is not mode 1 or 3 with 1 to %2 points")
                        .arg(f)
                        .arg(maxpoints);
            return false;
        }
    }
    // Only these two handshakes send definitions, so the others may go without a name.
    if (options.defnames.isEmpty() &&
        (options.handshake == QLatin1String("v3") || options.handshake == QLatin1String("v2"))) {
        error = QStringLiteral("No definition name");
        return false;
    }
    // The lower limit also keeps both half axes above zero for the division in shaperadii. The
    // default 5000 by 3400 is a box of 50 by 34 mm.
    for (const int size : {options.boxwidth, options.boxheight}) {
        if (size < 1000 || size > 9000) {
            error = QStringLiteral("Box sizes lie between 1000 and 9000 hundredths of a millimetre");
            return false;
        }
    }
    if (options.garbagebytes < 1 || options.garbagebytes > 4096) {
        error = QStringLiteral("Garbage runs are 1 to 4096 bytes long");
        return false;
    }
    return true;
}

// ---- Messages ---------------------------------------------------------------------------------------------

QByteArray tracersim::framemessage(const QStringList &records, bool withcrc)
{
    QByteArray body;
    for (const QString &r : records)
        body += tobytes(r) + "\r\n";
    // The CRC is taken over the records, their line ends and this RS, but not over FS or GS, so RS
    // has to be added before it is computed.
    body += RS;
    QByteArray msg(1, FS);
    msg += body;
    if (withcrc)
        msg += "CRC=" + QByteArray::number(calccrc(body)) + "\r\n";
    msg += GS;
    return msg;
}

// Frames one device message and applies the faults that hit it on the way.
QByteArray tracersim::message(const QStringList &records)
{
    // Counted before the fault lists are consulted, so the first message is number 1. Lone ACK and
    // NAK bytes do not pass through here and take no number.
    ++devicecount;
    // The undamaged records are kept. When retry sends them again they get a new number, so a
    // fault listed for message 3 does not hit its repeat, message 4, unless that is listed too.
    lastrecords = records;
    QByteArray msg = framemessage(records, opts.sendcrc);
    if (opts.droprecord.contains(devicecount) && !records.isEmpty()) {
        // The middle radius line when there is one, else the last record; the CRC stays the sent one.
        qsizetype drop = records.size() - 1;
        QList<qsizetype> radiuslines;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (records.at(i).startsWith(QLatin1String("R=")))
                radiuslines << i;
        }
        // With 400 points in mode 1 an eye has 40 radius lines. Both eyes make 80, so index 40 is
        // dropped, the first line of the left eye; in mode 3 each eye has a single line.
        if (!radiuslines.isEmpty())
            drop = radiuslines.at(radiuslines.size() / 2);
        // Starts at 1 to step over FS, and each record counts 2 more for CR LF. After a first
        // record "REQ=TRC" of 7 bytes the second begins at 1 + 9 = 10.
        qsizetype offset = 1;
        for (qsizetype i = 0; i < drop; ++i)
            offset += tobytes(records.at(i)).size() + 2;
        msg.remove(offset, tobytes(records.at(drop)).size() + 2);
        log(QStringLiteral("! record dropped from device message %1: %2")
                .arg(devicecount)
                .arg(render(tobytes(records.at(drop)).left(40))));
    }
    if (opts.garbage.contains(devicecount)) {
        QByteArray junk;
        std::uniform_int_distribution<int> byte(0, 255);
        // Excluded values are drawn again, so the run still reaches exactly the wanted length.
        while (junk.size() < opts.garbagebytes) {
            const int b = byte(rng);
            if (b != NAK && b != GS)
                junk += char(b);
        }
        msg.prepend(junk);
        log(QStringLiteral("! garbage before device message %1: %2").arg(devicecount).arg(render(junk)));
    }
    log(QStringLiteral("> ") + render(msg));
    return msg;
}

QStringList tracersim::identityrecords() const
{
    // The order matters: handlehost reuses entries 1 to 6, DEV to MID, for its ANS=INI reply,
    // leaving out REQ and OMAV. A record inserted before MID would shift that selection.
    return {QStringLiteral("REQ=INI"),
            QStringLiteral("DEV=") + opts.dev,
            QStringLiteral("VEN=") + opts.ven,
            QStringLiteral("MODEL=") + opts.model,
            QStringLiteral("MNAME=") + opts.mname,
            QStringLiteral("SN=") + opts.sn,
            QStringLiteral("MID=") + opts.mid,
            QStringLiteral("OMAV=") + opts.omav};
}

QStringList tracersim::definitionrecords() const
{
    QStringList records;
    for (const QString &name : opts.defnames) {
        records << QStringLiteral("DEF=") + name;
        for (const QString &labels : opts.labels)
            records << QStringLiteral("D=") + labels;
        for (const QString &f : opts.trcfmts)
            records << QStringLiteral("TRCFMT=") + f;
        for (const QString &f : opts.zfmts)
            records << QStringLiteral("ZFMT=") + f;
        for (const QString &f : opts.drlfmts)
            records << QStringLiteral("DRLFMT=") + f;
        records << QStringLiteral("ENDDEF");
    }
    return records;
}

// A host format counts if it is usable, whether or not it was offered. The fallback needs at least
// one offered format.
QString tracersim::jobformat() const
{
    return usableformat(hosttrcfmt) ? hosttrcfmt : opts.trcfmts.constFirst();
}

// Radii are in the unit of the box sizes, at equal angles starting from 0. For n = 4 and a box of
// 5000 by 3400 the right eye gets 2500, 1635, 2308, 1635 and the left 2308, 1635, 2500, 1635. No
// points give an empty list.
QList<int> tracersim::shaperadii(int n, int boxwidth, int boxheight, bool lefteye)
{
    // An ellipse, a little wider on the nasal side; the left eye is the right one mirrored.
    QList<int> radii;
    if (n <= 0)
        return radii;
    radii.reserve(n);
    const double a = boxwidth / 2.0;
    const double b = boxheight / 2.0;
    for (int k = 0; k < n; ++k) {
        double angle = 2.0 * M_PI * k / n;
        if (lefteye)
            angle = M_PI - angle;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        // The polar form of an ellipse, stretched by up to 4 % towards angle 0 and shrunk on the
        // opposite side. Dividing by 1.04 keeps the longest radius at half the box width.
        const double r = a * b / std::sqrt(b * b * c * c + a * a * s * s) * (1.0 + 0.04 * c) / 1.04;
        radii << int(std::nearbyint(r));
    }
    return radii;
}

QStringList tracersim::tracerecords(const QString &trcfmt, const QList<int> &radii, bool lefteye)
{
    ttrcfmtsetting f(trcfmt);
    // Spacing and eye are overwritten to describe what is really sent, equal steps for one eye.
    // The point count stays that of the format, so the caller must pass just as many radii.
    f.spacing = QLatin1Char('E');
    f.eye = lefteye ? QLatin1Char('L') : QLatin1Char('R');
    if (f.source.isNull())
        f.source = QLatin1Char('F');
    QStringList records{QStringLiteral("TRCFMT=") + f.encoded()};
    // Mode 3 puts all radii into one record. Latin-1 maps each byte to one character and back, so
    // the binary data survives the way through QString.
    if (f.trcfmtmode == QLatin1Char('3')) {
        records << QStringLiteral("R=") + QString::fromLatin1(stufftracebytes(encodebytediffradii(radii)));
        return records;
    }
    // Mode 1 writes ten radii per line with a shorter last one: 25 radii give lines of 10, 10 and
    // 5.
    for (qsizetype i = 0; i < radii.size(); i += radiiperline) {
        QStringList fields;
        for (qsizetype j = i; j < qMin(i + radiiperline, radii.size()); ++j)
            fields << QString::number(radii.at(j));
        records << QStringLiteral("R=") + fields.join(QLatin1Char(';'));
    }
    return records;
}

QStringList tracersim::jobrecords(int index) const
{
    const QString job = opts.jobs.value(index);
    const bool rightonly = job.endsWith(QLatin1Char('+'));
    const bool leftonly = job.endsWith(QLatin1Char('-'));
    // The points come from the same format that is passed to tracerecords, which keeps the
    // announced count and the number of radii equal.
    const QString trcfmt = jobformat();
    const int points = ttrcfmtsetting(trcfmt).points;

    QStringList records{QStringLiteral("JOB=") + job, QStringLiteral("DBL=18.00")};
    // The right eye goes first. The trailing sign of the job name only selects eyes here and stays
    // in the JOB record.
    for (const bool left : {false, true}) {
        if ((left && rightonly) || (!left && leftonly))
            continue;
        records << tracerecords(trcfmt, shaperadii(points, opts.boxwidth, opts.boxheight, left), left);
        if (opts.drill) {
            records << (left ? QStringLiteral("DRILL=L;-21.50;3.00;1.40;;;2.00")
                             : QStringLiteral("DRILL=R;21.50;3.00;1.40;;;2.00"));
        }
    }
    return records;
}

// ---- Conversation -----------------------------------------------------------------------------------------

bool tracersim::fullinit() const
{
    return opts.handshake == QLatin1String("v3") || opts.handshake == QLatin1String("v2");
}

// Also used to start over, by retry and when the host asks to initialise, so it sets the states
// anew each time.
QList<QByteArray> tracersim::openingmessages()
{
    if (opts.handshake == QLatin1String("v3")) {
        initstate = waitingdefs;
        return {message(identityrecords())};
    }
    if (opts.handshake == QLatin1String("v2")) {
        initstate = waitingconfig;
        return {message(identityrecords() + definitionrecords())};
    }
    // Without an initialisation the job itself is the opening. Since nextjob has not moved, a
    // repeated opening carries the same job; with no job left it is empty.
    jobstate = nojob;
    return sendnextjob();
}

QList<QByteArray> tracersim::start()
{
    return openingmessages();
}

QList<QByteArray> tracersim::retry()
{
    // Refused host messages count too, so the opening is not repeated once the host has sent any
    // complete message.
    if (hostcount == 0) {
        log(QStringLiteral("! no answer from the host, starting again"));
        return openingmessages();
    }
    if (naked && !lastrecords.isEmpty()) {
        // Cleared first, so one NAK leads to one repeat and further silence brings nothing.
        naked = false;
        log(QStringLiteral("! no answer to our NAK, sending our last message again"));
        return {message(lastrecords)};
    }
    return {};
}

QList<QByteArray> tracersim::sendnextjob()
{
    if (nextjob >= opts.jobs.size())
        return {};
    QStringList records;
    // With an initialisation only the job's name goes out under the host's request number; the
    // data follows from handlehost once the host agrees. Otherwise the data goes at once and only
    // the confirmation is awaited.
    if (fullinit()) {
        records << QStringLiteral("REQ=") + requestno << QStringLiteral("JOB=") + opts.jobs.at(nextjob);
        jobstate = requested;
    } else {
        if (opts.handshake == QLatin1String("limited"))
            records << QStringLiteral("REQ=TRC");
        records << jobrecords(nextjob);
        jobstate = sent;
    }
    return {message(records)};
}

QList<QByteArray> tracersim::receive(const QByteArray &bytes)
{
    inbuf += bytes;
    // Every message is acknowledged on receipt, before any answer: an ACK after an answer would leave the
    // host's input without a stop character at its end.
    QList<QByteArray> acks;
    QList<QByteArray> out;
    for (;;) {
        // Lone ACKs of the host answer our messages; they carry nothing.
        qsizetype skip = 0;
        while (skip < inbuf.size() && inbuf.at(skip) == ACK)
            ++skip;
        inbuf.remove(0, skip);
        // An incomplete message stays in the buffer until a later call brings its GS; one call may
        // also complete several.
        const qsizetype gs = inbuf.indexOf(GS);
        if (gs < 0)
            break;
        const QByteArray msg = inbuf.left(gs + 1);
        inbuf.remove(0, gs + 1);
        // The count is raised only in handlehost, hence the + 1. A message about to be refused
        // gets its NAK and no ACK.
        if (opts.ackhost && !opts.naks.contains(hostcount + 1))
            acks << QByteArray(1, ACK);
        out += handlehost(msg);
    }
    return acks + out;
}

QList<QByteArray> tracersim::handlehost(const QByteArray &msg)
{
    ++hostcount;
    naked = false;
    log(QStringLiteral("< ") + render(msg));
    // A refused message changes neither state. The host's repeat carries the next number and is
    // accepted unless that is listed as well.
    if (opts.naks.contains(hostcount)) {
        log(QStringLiteral("! host message %1 refused with NAK").arg(hostcount));
        naked = true;
        return {QByteArray(1, NAK)};
    }
    QList<QByteArray> out;
    const QList<hostrecord> records = splitrecords(msg);
    bool hasdef = false;
    bool hastrcfmt = false;
    const QString ans = findrecord(records, QStringLiteral("ANS"));
    const QString status = findrecord(records, QStringLiteral("STATUS"));
    const QString def = findrecord(records, QStringLiteral("DEF"), &hasdef);
    const QString trcfmt = findrecord(records, QStringLiteral("TRCFMT"), &hastrcfmt);
    // A missing STATUS gives an empty string and so does not count as agreement.
    const bool ok = status.startsWith(QLatin1Char('0'));

    if (status.startsWith(QLatin1Char('5'))) {
        // The host asks for an initialisation; a device that only sends jobs takes no notice. A job
        // under way is asked for again once the session stands.
        if (fullinit()) {
            log(QStringLiteral("! the host asks to initialise"));
            jobstate = nojob;
            out += openingmessages();
        }
        return out;
    }
    // The host's choice of format, wherever it comes: the configuration or a job acknowledgement.
    if (hastrcfmt && usableformat(trcfmt))
        hosttrcfmt = trcfmt;
    bool haszfmt = false;
    const QString zfmt = findrecord(records, QStringLiteral("ZFMT"), &haszfmt).trimmed();
    if (haszfmt && zfmt != QLatin1String("0")) {
        hostzfmts << zfmt;
        if (!opts.zfmts.contains(zfmt))
            log(QStringLiteral("! the host chose the Z format %1, which was not offered").arg(zfmt));
    }
    // Tested before the plain ANS=INI below, which would otherwise answer a configuration with the
    // definitions again. The request number is what follows the first semicolon: "SIMDEF;7" gives
    // "7".
    if (ans == QLatin1String("INI") && hasdef) {
        const QString number = def.section(QLatin1Char(';'), 1).trimmed();
        // A request made under the number of an earlier configuration (the host answered a repeated
        // opening twice) is answered under that number, which is no longer ours: it is made again.
        if (jobstate == requested && number != requestno)
            jobstate = nojob;
        requestno = number;
        initstate = initialised;
        return out;
    }
    if (ans == QLatin1String("INI")) {
        // A request under way is repeated with the number of the new configuration.
        if (jobstate == requested)
            jobstate = nojob;
        // The answer names the device again, in front of its definitions.
        out << message(QStringList{QStringLiteral("ANS=INI")} + identityrecords().mid(1, 6) +
                       definitionrecords());
        initstate = waitingconfig;
        return out;
    }
    // Without an initialisation there is no number to compare, so an agreeing status is enough.
    // Otherwise ANS must repeat the number from the configuration.
    const bool ours = !fullinit() || ans == requestno;
    // The same kind of reply serves twice: the first releases the job's data, the next confirms
    // it. Returning here keeps one message from doing both.
    if (jobstate == requested && ok && ours) {
        out << message(QStringList{QStringLiteral("ANS=") + requestno} + jobrecords(nextjob));
        jobstate = sent;
        return out;
    }
    // The next job is not sent from here; jobdue becomes true if one is left, and the caller picks
    // the moment.
    if (jobstate == sent && ok && ours) {
        ++confirmedjobs;
        ++nextjob;
        jobstate = nojob;
        log(QStringLiteral("! job %1 confirmed").arg(opts.jobs.value(nextjob - 1)));
        return out;
    }
    // Reached also by replies with another status or a foreign number; both states stay as they
    // are.
    log(QStringLiteral("! host message %1 needs no answer").arg(hostcount));
    return out;
}

QStringList tracersim::takelog()
{
    QStringList lines;
    lines.swap(logged);
    return lines;
}

QString tracersim::render(const QByteArray &bytes)
{
    QString text;
    for (const char ch : bytes) {
        // Where char is signed, a byte such as 200 would be negative and end up among the control
        // characters below.
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case 0:
            text += QLatin1String("<NUL>");
            break;
        case 6:
            text += QLatin1String("<ack>");
            break;
        case 10:
            text += QLatin1String("<lf>");
            break;
        case 13:
            text += QLatin1String("<cr>");
            break;
        case 21:
            text += QLatin1String("<nak>");
            break;
        case 28:
            text += QLatin1String("<fs>");
            break;
        case 29:
            text += QLatin1String("<gs>");
            break;
        case 30:
            text += QLatin1String("<rs>");
            break;
        default:
            // Other control bytes get a "#", as in "<#2>", and bytes above "z" (122) show their
            // number, as in "<200>".
            if (b < 32)
                text += QStringLiteral("<#%1>").arg(b);
            else if (b > 122)
                text += QStringLiteral("<%1>").arg(b);
            else
                text += QLatin1Char(char(b));
        }
    }
    return text;
}
