// Byte level of the VCA session: queuing and sending host messages, the CRC record, reading until a
// stop character, the session log, and replay of a logged session.

#include "tracerlink/vcaframing.h"

#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracerlink/crccalc.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcamessages.h"
#include "tracerlink/vcaobj.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <utility>

namespace
{

struct namedcode {
    int code;
    const char *tag;
};

// Named codes of the log, in the order replay decodes them.
constexpr std::array<namedcode, 11> namedcodes{{{6, "<ack>"},
                                                {28, "<fs>"},
                                                {29, "<gs>"},
                                                {30, "<rs>"},
                                                {21, "<nak>"},
                                                {13, "<cr>"},
                                                {10, "<lf>"},
                                                {4, "<eot>"},
                                                {2, "<stx>"},
                                                {3, "<etx>"},
                                                {5, "<enq>"}}};

const char *controlname(int code)
{
    if (code == 0) {
        return "<NUL>";
    }
    for (const namedcode &n : namedcodes) {
        if (n.code == code) {
            return n.tag;
        }
    }
    return nullptr;
}

// Text lines of a transport's diagnostic text, without empty ones.
QStringList textlines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QString showcontrolchars(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const int code = static_cast<unsigned char>(c);
        if (code < 32) {
            const char *name = controlname(code);
            out += name != nullptr ? QLatin1String(name)
                                   : QStringLiteral("<#") + QString::number(code) + QLatin1Char('>');
        } else if (code > 122) {
            out += QLatin1Char('<') + QString::number(code) + QLatin1Char('>');
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

QByteArray decodelogline(const QString &line, QChar *letter)
{
    QString text = line;
    if (text.size() >= 6 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')) {
        text.remove(0, 9);
    }
    if (text.startsWith(QLatin1String("AM ")) || text.startsWith(QLatin1String("PM "))) {
        text.remove(0, 3);
    }
    const QChar source = text.isEmpty() ? QChar() : text.at(0);
    if (letter != nullptr) {
        *letter = source;
    }
    if (source == QLatin1Char('D') || source == QLatin1Char('I')) {
        text.remove(0, 2);
    } else if (source == QLatin1Char('M') && text.contains(QLatin1String("<gs>"))) {
        text = QStringLiteral("<gs>");
    } else {
        return {};
    }
    if (text.contains(QLatin1Char('<'))) {
        // The numbered tags, made once: a long replay decodes thousands of lines.
        static const auto numbered = [] {
            QList<std::pair<QString, QChar>> tags;
            for (int n = 1; n <= 31; ++n) {
                tags.append({QStringLiteral("<#") + QString::number(n) + QLatin1Char('>'), QChar(n)});
            }
            for (int n = 121; n <= 255; ++n) {
                tags.append({QStringLiteral("<#") + QString::number(n) + QLatin1Char('>'), QChar(n)});
                tags.append({QLatin1Char('<') + QString::number(n) + QLatin1Char('>'), QChar(n)});
            }
            return tags;
        }();
        const bool hashed = text.contains(QLatin1String("<#"));
        for (qsizetype i = 0; i < 31; ++i) {
            if (hashed) {
                text.replace(numbered.at(i).first, numbered.at(i).second);
            }
        }
        text.replace(QLatin1String("<NUL>"), QChar(0));
        for (const namedcode &n : namedcodes) {
            text.replace(QLatin1String(n.tag), QChar(n.code));
        }
        for (qsizetype i = 31; i < numbered.size(); ++i) {
            if (text.contains(QLatin1Char('<'))) {
                text.replace(numbered.at(i).first, numbered.at(i).second);
            }
        }
    }
    return vcatobytes(text);
}

QByteArray vcatobytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        out += c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?';
    }
    return out;
}

QString vcabytestotext(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// ---- tvcaobj: sending ------------------------------------------------------------------------------------

void tvcaobj::writeout(const QString &text)
{
    QString t = text;
    if (t.size() > 1 && !(Nidekmode || Hoyamode || Lohmode || Legacy2mode || Barcodeonlymode)) {
        t += QStringLiteral("\r\n");
    }
    const QByteArray bytes = vcatobytes(t);
    addtologging(QLatin1Char('O'), showcontrolchars(bytes));
    outputbuf += bytes;
}

void tvcaobj::writetoport()
{
    const QByteArray out = outputbuf;
    outputbuf.clear();
    if (simulationmode || out.isEmpty()) {
        return;
    }
    tracertransport *link = currenttransport();
    if (link == nullptr) {
        addtologging(QLatin1Char('M'), QStringLiteral("Write output: no transport"));
        return;
    }
    const qint64 written = link->writebytes(out);
    switch (currentlink()) {
    case linkkind::network:
        addtologging(QLatin1Char('M'),
                     QString::number(std::max<qint64>(written, 0)) + QStringLiteral(" chars"));
        break;
    case linkkind::server:
    case linkkind::serial:
        for (const QString &line : textlines(link->takewritelog())) {
            addtologging(QLatin1Char('M'), line);
        }
        break;
    case linkkind::usb:
        break;
    }
    if (written < out.size()) {
        // A failed or short write is never dropped silently, nor logged once per message: the first
        // of a run is listed, the rest are counted until a poll goes by without one (see process).
        failedthispoll = true;
        if (failedwrites++ == 0) {
            const QString error = QStringLiteral("Write output ") + link->errortext();
            if (link == vcacom.get()) {
                vcacom->AddError(error);
            }
            addtolostlog(error);
        }
    }
}

void tvcaobj::sendack()
{
    writeout(QString(QChar(vcaack)));
    writetoport();
}

void tvcaobj::addcrc()
{
    if (!dataobj->sendcrc) {
        addtologging(QLatin1Char('M'), QStringLiteral("CRC dropped"));
        return;
    }
    // Every byte after the message's FS up to and including the RS.
    QByteArray covered;
    const qsizetype first = outputbuf.indexOf(vcafs);
    if (first >= 0) {
        for (qsizetype i = first + 1; i < outputbuf.size(); ++i) {
            if (outputbuf.at(i) != vcafs) {
                covered += outputbuf.at(i);
            }
        }
    }
    writeout(QStringLiteral("CRC=") + QString::number(calccrc(covered)));
}

// ---- tvcaobj: reading ------------------------------------------------------------------------------------

QByteArray tvcaobj::stopchars() const
{
    if (Legacy2mode) {
        return QByteArray(1, vcaetx);
    }
    if (Lohmode || Legacy1mode || Barcodeonlymode) {
        return QByteArray{"\n\r"};
    }
    return QByteArray{} + vcanak + vcags;
}

bool tvcaobj::portretrydue()
{
    const qint64 now = clock().msecsSinceStart();
    if (lastportretry >= 0 && now - lastportretry < portretrymsecs) {
        return false;
    }
    lastportretry = now;
    return true;
}

void tvcaobj::readfromport()
{
    const QByteArray stops = stopchars();
    if (simulationmode && simulf && !simulf->atEnd()) {
        replayread();
    } else if (vcainputfull(inputbuf.size(), maxmessagebytes) &&
               !(Nidekmode || Hoyamode || Lohmode || Legacy1mode || Legacy2mode || Barcodeonlymode)) {
        // Enough whole messages wait to be handled: the link keeps the rest until they are.
    } else if (tracertransport *link = currenttransport()) {
        const linkkind kind = currentlink();
        // A serial line that hung up, or whose device was not there at the start, is opened once its
        // device is there and still the tracer's (a USB adapter plugged in, a tracer switched on or
        // restarted behind its link), tried at a calm pace.
        if (kind == linkkind::serial && link == vcacom.get() && vcacom->Waiting() && portretrydue()) {
            const bool lost = vcacom->Lost();
            if (vcacom->reopen()) {
                lastreaderror.clear();
                lastretryerror.clear();
                lastportretry = -1;
                // A Hoya tracer behind a port that opened only now has not had its "C".
                if (Hoyamode && Hoya) {
                    Hoya->portopened();
                }
                addtologging(QLatin1Char('M'),
                             (lost ? QStringLiteral("Port reopened ") : QStringLiteral("Port opened ")) +
                                 QString::number(vcacom->portno));
            } else if (vcacom->Errormessage() != lastretryerror) {
                lastretryerror = vcacom->Errormessage();
                addtologging(QLatin1Char('M'), QStringLiteral("Port ") + QString::number(vcacom->portno) +
                                                   QStringLiteral(" not opened: ") + lastretryerror);
            }
        }
        char last = 0;
        qsizetype taken = 0;
        int result = 0;
        do {
            QByteArray chunk;
            result = link->readbytes(chunk);
            if (kind != linkkind::serial && !chunk.isEmpty()) {
                addtologging(QLatin1Char('U'),
                             QStringLiteral("%1 ").arg(result, 6) + showcontrolchars(chunk));
            }
            if (result != 0) {
                // A serial port that is not open, or has nothing, is no error; a failing read is listed
                // once until a read delivers again.
                if (kind == linkkind::serial && result != -1 && result != 2002) {
                    const QString error = QStringLiteral("Init ") + link->errortext();
                    if (error != lastreaderror) {
                        lastreaderror = error;
                        if (link == vcacom.get()) {
                            vcacom->AddError(error);
                        }
                        addtologging(QLatin1Char('M'), error);
                    }
                }
                break;
            }
            if (chunk.isEmpty()) {
                break;
            }
            lastreaderror.clear();
            const QString shown = showcontrolchars(chunk);
            if (monitorlab) {
                monitorlab(shown);
            }
            addtologging(QLatin1Char('D'), shown);
            for (char c : std::as_const(chunk)) {
                inputbuf += c;
                inpstr += c;
                last = c;
                if ((c == vcalf && !Nidekmode) || inpstr.size() >= maxlinebytes) {
                    addtologging(QLatin1Char('I'), showcontrolchars(inpstr));
                    inpstr.clear();
                }
            }
            taken += chunk.size();
        } while (!stops.contains(last) && taken < maxreadperpoll);
        if (!inpstr.isEmpty()) {
            if (monitorlab) {
                monitorlab(QStringLiteral(">> ") + showcontrolchars(inpstr));
            }
            if (last != 0 && stops.contains(last)) {
                addtologging(QLatin1Char('I'), showcontrolchars(inpstr));
                addtologging(QLatin1Char('M'), QStringLiteral("Complete"));
            }
            if (Nidekmode) {
                addtologging(QLatin1Char('I'), showcontrolchars(inpstr));
            }
        }
    }
    datareceived = !inputbuf.isEmpty();
    inputcomplete = datareceived && stops.contains(inputbuf.back());
}

// Input from the logged session: the "D" lines (and lines that stand for a lone GS) up to a stop
// character; in a native mode one line per poll. A poll reads at most what a port's poll takes
// (maxreadperpoll bytes of the log, and the line that passes it); a line longer than any the session
// log writes is dropped and said.
void tvcaobj::replayread()
{
    const QByteArray stops = stopchars();
    const QByteArray lonegs(1, vcags);
    qsizetype taken = 0;
    while (!simulf->atEnd() && taken < maxreadperpoll) {
        QByteArray raw = simulf->readLine(maxreplaylinebytes + 2);
        // Every byte of the log read counts, whether it is the device's data or not.
        taken += raw.size();
        const bool whole = raw.endsWith('\n') || simulf->atEnd();
        if (replaydropped >= 0 || !whole) {
            // A line past the bound is read on to its end in pieces of the bound, over as many polls
            // as it takes, and dropped.
            replaydropped += raw.size() + (replaydropped < 0 ? 1 : 0);
            if (whole) {
                for (qsizetype i = raw.size(); i > 0 && (raw.at(i - 1) == '\n' || raw.at(i - 1) == '\r'); --i)
                    --replaydropped;
                addtolostlog(
                    QStringLiteral("Replay line over its bound: %1 bytes dropped").arg(replaydropped));
                replaydropped = -1;
            }
            continue;
        }
        while (raw.endsWith('\n') || raw.endsWith('\r')) {
            raw.chop(1);
        }
        if (!raw.isEmpty()) {
            QChar letter;
            const QByteArray bytes = decodelogline(vcabytestotext(raw), &letter);
            if (!bytes.isEmpty() && (letter == QLatin1Char('D') || bytes == lonegs)) {
                inputbuf += bytes;
                addtologging(QLatin1Char('J'), showcontrolchars(bytes));
            }
        }
        const char last = inputbuf.isEmpty() ? char(0) : inputbuf.back();
        if ((last != 0 && stops.contains(last)) || Nidekmode || Hoyamode) {
            break;
        }
    }
}

QByteArray tvcaobj::readinput()
{
    const QByteArray taken = inputbuf;
    inputbuf.clear();
    inpstr.clear();
    return taken;
}

void tvcaobj::inputbuftolist()
{
    omafileobj->omastr = vcabytestotext(inputbuf);
    omafileobj->omastrtolist();
    inputlist = omafileobj->omalist;
}

void tvcaobj::unescapestr(QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QChar(vcaesc)) {
            out += text.at(i);
        } else if (i + 1 < text.size()) {
            ++i;
            out += QChar(text.at(i).unicode() & 127);
        }
    }
    text = out;
}

// ---- tvcaobj: session log and replay ---------------------------------------------------------------------

void tvcaobj::addtologging(QChar pmode, const QString &s)
{
    if (!fulllogging && pmode != QLatin1Char('M')) {
        return;
    }
    loggingtext << clock().now().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + pmode +
                       QLatin1Char(' ') + s;
}

bool tvcaobj::setsimulationmode(const QString &simulationfilename)
{
    if (simulf) {
        simulf->close();
        simulf.reset();
    }
    simulationmode = false;
    replaydropped = -1;
    if (!QFile::exists(simulationfilename)) {
        return false;
    }
    auto file = std::make_unique<QFile>(simulationfilename);
    if (file->open(QIODevice::ReadOnly)) {
        simulf = std::move(file);
        simulationmode = true;
    }
    return simulationmode;
}
