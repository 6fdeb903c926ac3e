#include "tracerlink/legacyrequests.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/textroutines.h"
#include "platform/formatsettings.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"

#include <cmath>

namespace
{

constexpr char STX = 2;
constexpr char ETX = 3;

void stripline(QString &line)
{
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
}

// ---- IQ fields --------------------------------------------------------------------------------------------

enum class kind { whole, one, two, three, ring };

struct iqfield {
    int offset;
    int size;
    const char *source; // a record label, a number, or "" for a field filled apart
    kind k;
};

// The eye block's fields that come from records or constants; the others are filled apart.
constexpr iqfield iqfields[] = {
    {0, 6, "GBASE", kind::two},   {6, 6, "GCROS", kind::two},   {12, 6, "GTHK", kind::two},
    {18, 6, "0", kind::two},      {24, 6, "KPRVM", kind::two},  {30, 4, "KPRVA", kind::whole},
    {34, 4, "GAX", kind::whole},  {38, 4, "_TREP", kind::ring}, {42, 5, "0", kind::one},
    {47, 5, "0", kind::one},      {52, 6, "FRNT", kind::two},   {58, 6, "BACK", kind::two},
    {64, 4, "DIA", kind::one},    {68, 5, "BETHK", kind::one},  {73, 6, "LIND", kind::three},
    {79, 6, "TIND", kind::three}, {85, 6, "PIND", kind::three}, {102, 6, "0", kind::two},
    {108, 6, "0", kind::two},     {114, 5, "0", kind::three},
};

QString withmark(qint64 units, int decimals)
{
    const QChar mark = platform::userFormatSettings().decimalSeparator;
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool negative = units < 0;
    const qint64 a = negative ? -units : units;
    QString text = QString::number(a / scale);
    if (decimals > 0)
        text += mark + QStringLiteral("%1").arg(a % scale, decimals, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

// The text of a value in a field's kind, padded with "0" (after a "-") and cut to the field's size.
QString iqtext(const QString &value, int size, kind k, int ringkind)
{
    if (k == kind::ring) {
        switch (ringkind) {
        case 0:
            k = kind::whole;
            break;
        case 1:
            k = kind::one;
            break;
        case 3:
            k = kind::three;
            break;
        default:
            k = kind::two;
            break;
        }
    }
    QString text;
    switch (k) {
    case kind::whole:
        text = QString::number(strtoroundedint(value));
        break;
    case kind::one: {
        // A whole number is widened before scaling: a tracer's record can hold any digits.
        const qint64 hundredths =
            size >= 5 ? qint64(strtohundredths(value)) : qint64(strtoroundedint(value)) * 100;
        text = withmark(hundredths, 2);
        text.chop(1);
        break;
    }
    case kind::two:
        text = hundredthstostr(strtohundredths(value));
        break;
    case kind::three: {
        qint64 thousandths = 0;
        if (size >= 6) {
            const double v = strtofloatsafe(value) * 1000.0;
            thousandths =
                std::isfinite(v) && std::fabs(v) < 1e12 ? static_cast<qint64>(std::nearbyint(v)) : 0;
        } else if (size == 5) {
            thousandths = strtohundredths(value);
        } else {
            thousandths = strtoroundedint(value);
        }
        text = withmark(thousandths, 3);
        break;
    }
    case kind::ring:
        break;
    }
    if (text.startsWith(QLatin1Char('-')))
        text = QLatin1Char('-') + padleftzeros(text.mid(1), size - 1);
    else
        text = padleftzeros(text, size);
    return text.left(size);
}

// The right and left halves of a record value.
void splitvalue(const QString &value, QString &right, QString &left)
{
    splitrightleft(QStringLiteral("V=") + value, right, left);
}

void put(QByteArray &block, int offset, const QString &text)
{
    const QByteArray bytes = texttoansi(text);
    block.replace(offset, bytes.size(), bytes);
}

} // namespace

// ---- Job numbers ------------------------------------------------------------------------------------------

bool tlegacycommsdefn::extractjobnumber(const QString &job)
{
    legrighteyeonly = false;
    leglefteyeonly = false;
    legjobno = job;
    if (legjobno.endsWith(righteyemarker)) {
        legrighteyeonly = true;
        legjobno.chop(1);
    }
    if (legjobno.endsWith(lefteyemarker)) {
        leglefteyeonly = true;
        legrighteyeonly = false;
        legjobno.chop(1);
    }
    return true;
}

void tlegacycommsdefn::passback(QString &job, bool &rightonly, bool &leftonly) const
{
    job = legjobno;
    rightonly = legrighteyeonly;
    leftonly = leglefteyeonly;
}

void tlegacycommsdefn::setlegacygerberinput(const QString &line)
{
    QString text = line;
    stripline(text);
    if (legacyid == QLatin1String("G") && (text == QLatin1String("SG1") || text == QLatin1String("BL1"))) {
        legacyinlist.clear();
        legjobno.clear();
    }
    legacyinlist << text;
    if (legacyinlist.size() >= 2)
        extractjobnumber(text);
}

void tlegacycommsdefn::setlegacyiqinput(const QString &line)
{
    QString job = line.mid(13, 10).trimmed();
    if (job.size() < 4)
        job = padleftchar(job, 4, QLatin1Char('*'));
    extractjobnumber(job);
}

// ---- Gerber -----------------------------------------------------------------------------------------------

QString tlegacycommsdefn::makegerberreply()
{
    if (!oma)
        return {};
    const tomafileobj &job = *oma;
    auto halves = [&job](const char *label, QString &right, QString &left) {
        splitvalue(job.findvalue(QLatin1String(label)), right, left);
    };
    QString note;
    if (leglefteyeonly)
        note = QStringLiteral("Left Only requested");
    else if (legrighteyeonly)
        note = QStringLiteral("Right Only requested");
    auto oneeyed = [&](const char *label) {
        QString right;
        QString left;
        halves(label, right, left);
        if (right.trimmed().isEmpty() && !left.trimmed().isEmpty()) {
            note += QStringLiteral(" Left only Job");
            leglefteyeonly = true;
            legrighteyeonly = false;
        } else if (!right.trimmed().isEmpty() && left.trimmed().isEmpty()) {
            note += QStringLiteral(" Right only Job");
            legrighteyeonly = true;
            leglefteyeonly = false;
        }
    };
    oneeyed("SPH");
    if (!job.findvalue(QStringLiteral("GTHK")).trimmed().isEmpty())
        oneeyed("GTHK");

    // A pair: the right value and the left value, "0" for an eye not wanted.
    auto pair = [&](const QString &right, const QString &left) {
        return (leglefteyeonly ? QStringLiteral("0") : right.trimmed()) + QLatin1Char(' ') +
               (legrighteyeonly ? QStringLiteral("0") : left.trimmed());
    };
    auto labelpair = [&](const char *label) {
        QString right;
        QString left;
        halves(label, right, left);
        return pair(right, left);
    };

    QStringList lines;
    lines << QStringLiteral("JOB ") + unquote(job.findvalue(QStringLiteral("JOB")).trimmed());
    lines << QStringLiteral("DIAM ") + labelpair("DIA");

    QString rtype;
    QString ltype;
    halves("LTYP", rtype, ltype);
    QString rwidth;
    QString lwidth;
    halves("SWIDTH", rwidth, lwidth);
    QString radd;
    QString ladd;
    halves("ADD", radd, ladd);
    if (rtype != ltype && !rtype.isEmpty()) {
        note = QStringLiteral("DIFFERENT LENSES ") + note;
        if (leglefteyeonly)
            rtype.clear();
        else
            ltype.clear();
    }
    QString type;
    QString values[2];
    for (int eye = 0; eye < 2; ++eye) {
        if ((eye == 0 && leglefteyeonly) || (eye == 1 && legrighteyeonly))
            continue;
        const QString lt = (eye == 0 ? rtype : ltype).toUpper();
        const QString &width = eye == 0 ? rwidth : lwidth;
        const QString &add = eye == 0 ? radd : ladd;
        if (lt.contains(QLatin1String("SV"))) {
            type = QStringLiteral("SV");
            values[eye] = QStringLiteral("1");
        }
        if (lt.contains(QLatin1String("BI"))) {
            type = lt.contains(QLatin1String("RD")) ? QStringLiteral("ROUND") : QStringLiteral("FT");
            values[eye] = width;
            if (lt.contains(QLatin1String("EX"))) {
                type = QStringLiteral("EXEC");
                values[eye] = add;
            }
        }
        if (lt.contains(QLatin1String("EX"))) {
            type = QStringLiteral("EXEC");
            values[eye] = add;
        }
        if (lt.contains(QLatin1String("PR"))) {
            type = QStringLiteral("PAL");
            values[eye] = add;
        }
    }
    for (int eye = 0; eye < 2; ++eye) {
        if (values[eye].trimmed().isEmpty() || (eye == 0 && leglefteyeonly) || (eye == 1 && legrighteyeonly))
            values[eye] = QStringLiteral("0");
    }
    if (!note.isEmpty())
        lines << QStringLiteral("NAME ") + note + QLatin1Char(' ');
    lines << type + QLatin1Char(' ') + values[0].trimmed() + QLatin1Char(' ') + values[1].trimmed();
    lines << QStringLiteral("FRNT ") + labelpair("IFRNT");
    lines << QStringLiteral("SEGIN ") + labelpair("SBSGIN");
    QString rseg;
    QString lseg;
    halves(type == QLatin1String("PAL") ? "SBSGUP" : "BCSGUP", rseg, lseg);
    lines << QStringLiteral("SEGDN ") +
                 (leglefteyeonly ? QStringLiteral("0") : hundredthstostr(-strtohundredths(rseg))) +
                 QLatin1Char(' ') +
                 (legrighteyeonly ? QStringLiteral("0") : hundredthstostr(-strtohundredths(lseg)));
    lines << QStringLiteral("AXIS ") + labelpair("GAX");

    QString reply;
    for (const QString &line : std::as_const(lines))
        reply += line + QStringLiteral("\r\n");
    return reply;
}

// ---- IQ ---------------------------------------------------------------------------------------------------

void tlegacycommsdefn::makeiqdata(const tomafileobj &job, iqeyedefn &iq_r, iqeyedefn &iq_l, bool bmode) const
{
    QString diapts;
    const int ringkind = getcommandlineoption(QStringLiteral("DIAPTS"), diapts) ? strtoroundedint(diapts) : 2;
    // A number is the value of both eyes; anything else is a record label.
    auto eyevalue = [&job](const QString &source, int eye) {
        if (!source.isEmpty() && isnumberstr(source))
            return source;
        QString right;
        QString left;
        splitvalue(job.findvalue(source), right, left);
        return (eye == 0 ? right : left).trimmed();
    };
    QString rellh;
    QString lellh;
    splitvalue(job.findvalue(QStringLiteral("ELLH")), rellh, lellh);
    const bool ellipse = strtohundredths(rellh) != 0 || strtohundredths(lellh) != 0;

    for (int eye = 0; eye < 2; ++eye) {
        QByteArray &block = (eye == 0 ? iq_r : iq_l).bytes;
        block = QByteArray(200, SYN);
        for (const iqfield &f : iqfields)
            put(block, f.offset, iqtext(eyevalue(QLatin1String(f.source), eye), f.size, f.k, ringkind));
        QString blockbase;
        QString blockdia;
        if (IQMatchbase) {
            blockbase =
                hundredthstostr(legacybasecurve(strtohundredths(eyevalue(QStringLiteral("FRNT"), eye))));
            blockdia = eyevalue(QStringLiteral("RNGD"), eye);
        } else if (bmode) {
            blockbase = eyevalue(QStringLiteral("RNGH"), eye);
            blockdia = eyevalue(QStringLiteral("RNGD"), eye);
        } else {
            blockbase = IQringht;
            blockdia = IQringdia;
        }
        put(block, 91, iqtext(blockbase, 6, kind::two, ringkind));
        put(block, 97, iqtext(blockdia, 4, kind::ring, ringkind));
        block[101] = lensprobing;
        block[119] = '0';
        put(block, 120,
            iqtext(ellipse ? eyevalue(QStringLiteral("CRIB"), eye) : QStringLiteral("0"), 4, kind::ring,
                   ringkind));
        put(block, 124,
            iqtext(ellipse ? eyevalue(QStringLiteral("ELLH"), eye) : QStringLiteral("0"), 4, kind::ring,
                   ringkind));
    }
}

QByteArray tlegacycommsdefn::makeiqreply(int variant)
{
    QByteArray record(iqrecordsize, SYN);
    put(record, 0, padleftchar(legjobno.left(10), 10, QLatin1Char(' ')));
    put(record, 11, QStringLiteral("01.50"));

    bool right = !leglefteyeonly;
    bool left = !legrighteyeonly;
    if (oma) {
        QString r;
        QString l;
        splitvalue(oma->findvalue(QStringLiteral("LNAM")), r, l);
        QString rt;
        QString lt;
        splitvalue(oma->findvalue(QStringLiteral("GTHK")), rt, lt);
        right = right && !r.trimmed().isEmpty() && !rt.trimmed().isEmpty();
        left = left && !l.trimmed().isEmpty() && !lt.trimmed().isEmpty();
    } else {
        right = false;
        left = false;
    }
    record[10] = right && !left ? 'R' : (left && !right ? 'L' : 'B');

    iqeyedefn iq_r;
    iqeyedefn iq_l;
    if (oma)
        makeiqdata(*oma, iq_r, iq_l, variant == 4);
    const QByteArray syn(200, SYN);
    if (right && left) {
        record.replace(100, 200, iq_r.bytes);
        record.replace(300, 200, iq_l.bytes);
    } else if (right) {
        record.replace(100, 200, iq_r.bytes);
    } else if (left) {
        record.replace(100, 200, iq_l.bytes);
    }

    // The listing of the record, for checking it by eye.
    QStringList listing{QStringLiteral("<STX>") + QChar(STX)};
    QString line;
    for (int i = 0; i < record.size(); ++i) {
        line += inttostrpad(i, 3) + QLatin1Char(' ') + QChar(static_cast<unsigned char>(record.at(i))) +
                QStringLiteral("    ");
        if (i % 8 == 7) {
            listing << line;
            line.clear();
        }
    }
    if (!line.isEmpty())
        listing << line;
    listing << QStringLiteral("<ETX>") + QChar(ETX);
    savelisttofile(listing, (debugfolder.isEmpty() ? QString() : addpathdelimiter(debugfolder)) +
                                QStringLiteral("iqdbg.txt"));

    return QByteArray(1, STX) + record + QByteArray(1, ETX);
}
