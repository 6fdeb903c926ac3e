/*
 * Talks to the tracer block by block, collects the record in NidekData and turns it into shapes
 * and job records. The caller passes received bytes to addinput, cuts a block with takeblock and
 * gives it to handshake, which returns the answer to send and sets what ends the next block. Once
 * handshake sets decodenow, DecodeNidek fills the two shapes and circumferences, and jobrecords
 * prints them. Data from a file or another caller skips the handshake and enters at NidekData.
 * loadradiilist goes the other way and writes a shape back into the record.
 */
#include "tracerlink/nidekobj.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "platform/clock.h"
#include "tracerlink/radiusrecords.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{

constexpr char ENQ = 5;
constexpr char ACK = 6;
constexpr char EOT = 4;

// Does no range check, so callers must compare the position with the data size first.
int byteat(const QByteArray &data, qsizetype position) // position from 1
{
    return static_cast<unsigned char>(data.at(position - 1));
}

int wordat(const QByteArray &data, qsizetype position) // high byte first, position from 1
{
    return byteat(data, position) * 256 + byteat(data, position + 1);
}

QString pad6(int value)
{
    return inttostrpad(value, 6);
}

// A circumference the record may carry: none, or a plausible frame.
bool validcircum(int value)
{
    // Zero means that no circumference was measured; otherwise the range is 100.00 to 250.00 as
    // printed.
    return value == 0 || (value >= 10000 && value <= 25000);
}

} // namespace

tNidekObj::tNidekObj(platform::Clock *clock) : m_clock(clock)
{
    rightlist.init();
    leftlist.init();
}

platform::Clock &tNidekObj::clock() const
{
    // A clock given to the constructor takes precedence, which lets a caller control both the
    // stall timing and the dates in log names.
    return m_clock != nullptr ? *m_clock : platform::clock();
}

// ---- Handshake --------------------------------------------------------------------------------------------

bool tNidekObj::checkstalled() const
{
    return clock().msecsSinceStart() - LastInput > stallmsecs;
}

void tNidekObj::clearstalled()
{
    LastInput = clock().msecsSinceStart();
}

// Returns true when the transfer has stalled: more than 10 bytes were already held, nothing new
// came and the time limit has passed. Any other call restarts the timer, including an empty one
// with 10 bytes or fewer held.
bool tNidekObj::addinput(const QByteArray &bytes)
{
    heldbefore = InputBufferString.size();
    InputBufferString += bytes;
    if (InputBufferString.size() > maxheldbytes) {
        // Over the limit the oldest bytes go. heldbefore shrinks by the same number, but not below
        // 0, because it counts bytes at the front of the buffer.
        const qsizetype excess = InputBufferString.size() - maxheldbytes;
        InputBufferString.remove(0, excess);
        heldbefore = qMax<qsizetype>(0, heldbefore - excess);
        m_dropped += excess;
    }
    if (heldbefore > 10 && bytes.isEmpty())
        return checkstalled();
    clearstalled();
    return false;
}

// Cuts a block at the first DelimChar or at DelimInt bytes, whichever comes first, and the
// delimiter stays in the block. With neither reached, the result is empty and the bytes stay held,
// unless the transfer has stalled: then what was held is handed over as it is.
QByteArray tNidekObj::takeblock(bool stalled)
{
    const qsizetype n = InputBufferString.size();
    qsizetype end = -1; // length of the block
    for (qsizetype i = 0; i < n; ++i) {
        if (InputBufferString.at(i) == DelimChar || i + 1 >= DelimInt) {
            end = i + 1;
            break;
        }
    }
    if (end < 0 && stalled && heldbefore > 0)
        end = qMin(n, heldbefore);
    if (end <= 0)
        return {};
    const QByteArray block = InputBufferString.left(end);
    InputBufferString.remove(0, end);
    return block;
}

// Each call answers the block just received and moves one state on. The block itself is used only
// in states 5 to 13. After state 14 the default branch returns nothing and leaves the state alone,
// so a new transfer needs NidekStatus set back to start.
QByteArray tNidekObj::handshake(const QByteArray &block, bool &decodenow)
{
    decodenow = false;
    QByteArray send;
    auto await = [this](char delim, int length) {
        // takeblock reads these two on its next call, so each state describes the block that the
        // following state will receive.
        DelimChar = delim;
        DelimInt = length;
    };
    switch (NidekStatus) {
    case start:
        send = QByteArray(1, ENQ);
        await(ACK, 9999);
        break;
    case 1:
        // The length is given because the command contains zero bytes, at which a plain string
        // would end.
        send = QByteArray("R\0\0\x09[", 5);
        await(ACK, 9999);
        break;
    case 2:
        send = QByteArray(1, EOT);
        await(ENQ, 9999);
        break;
    case 3:
        send = QByteArray(1, ACK);
        // The data and the faults of an earlier trace are cleared here, before the first block of
        // the new one arrives.
        NidekData.clear();
        badtrace.clear();
        shortrecord = false;
        await('^', 5);
        break;
    case 4:
        // The short block received here, at most 5 bytes unless a stall cuts it sooner, is
        // acknowledged but not added to NidekData.
        send = QByteArray(1, ACK);
        await('^', blocksize);
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: {
        // State 5 receives block 1 and state 13 block 9.
        const int number = NidekStatus - 4;
        // A block cut short (a stalled transfer) leaves the record short: the trace is bad.
        if (block.size() != blocksize)
            shortrecord = true;
        // Only the first bad block is named; later ones leave the message as it is.
        if (block.size() != blocksize && badtrace.isEmpty())
            badtrace = QStringLiteral("Nidek data block %1 has %2 of %3 bytes")
                           .arg(number)
                           .arg(block.size())
                           .arg(blocksize);
        // A short block is added too, so what did arrive can still be decoded; shortrecord later
        // keeps its radii out of the job.
        NidekData += block;
        send = QByteArray(1, ACK);
        if (NidekStatus == 13)
            await(EOT, blocksize);
        else
            await('^', blocksize);
        break;
    }
    case 14:
        // Nothing is sent in this state. The caller has to run DecodeNidek itself when it sees the
        // flag.
        decodenow = true;
        break;
    default:
        return {};
    }
    ++NidekStatus;
    return send;
}

// ---- Decoding ---------------------------------------------------------------------------------------------

void tNidekObj::removecheckbytes()
{
    // Goes from the last block to the first, since removing a byte moves those behind it. The size
    // test lets a shorter record lose only the check bytes it reaches.
    for (int k = datablocks; k >= 1; --k) {
        const qsizetype position = qsizetype(k) * blocksize;
        if (position <= NidekData.size())
            NidekData.remove(position - 1, 1);
    }
}

// The number of bytes before the record: 2 when F or P stands third but not first, otherwise 0.
// Fewer than three bytes cannot show this and give 0.
qsizetype tNidekObj::headerskip(const QByteArray &data)
{
    if (data.size() < 3)
        return 0;
    const char first = data.at(0);
    const char third = data.at(2);
    return first != 'F' && first != 'P' && (third == 'F' || third == 'P') ? 2 : 0;
}

bool tNidekObj::carriescheckbytes(const QByteArray &record)
{
    const qsizetype n = record.size();
    if (n < 1037)
        return false;
    // Zeros at the place of both circumferences are one sign of check bytes; the other is a length
    // that fits nine full blocks, 9 times 129 being 1161.
    const bool zeros = byteat(record, 1013) == 0 && byteat(record, 1014) == 0 && byteat(record, 1015) == 0 &&
                       byteat(record, 1016) == 0;
    return zeros || (n >= 1161 && n <= 1199);
}

// Reads into rightlist whichever eye was traced; DecodeNidek moves the shape to the left
// afterwards if needed. With fewer than 8 bytes the shape stays empty, and the pattern id, curve
// and PD keep their former values.
void tNidekObj::readradii(QStringList &readlog)
{
    rightlist.clear();
    TotDelta = 0;
    Lastradius = 0;
    if (NidekData.size() < 8)
        return;
    Patternid = NidekData.at(0);
    framecurve = byteat(NidekData, 4) * 10;
    xfpd = wordat(NidekData, 5);
    Startradius = wordat(NidekData, 7);
    int radius = Startradius;
    rightlist.addradiilist(0, radius);
    readlog << pad6(Startradius);
    int sum = 0;
    // Only the steps that are in the data are read: a short record gives a short shape.
    const int last = static_cast<int>(qMin<qsizetype>(999, NidekData.size() - 8));
    for (int i = 1; i <= last; ++i) {
        int step = static_cast<signed char>(NidekData.at(8 + i - 1));
        // A step beyond 100 counts as 0, so the radius repeats. The last one is computed instead,
        // from the low byte of the sum: after a sum of 90 it becomes -90, which brings the total
        // to 0. A last step within 100 is taken as it stands.
        if (std::abs(step) > 100) {
            // The last step closes the outline.
            step = i == 999 ? -static_cast<signed char>(static_cast<unsigned char>(sum & 0xFF)) : 0;
        }
        sum += step;
        radius += step;
        // One step is 0.36 degrees, so step 250 lies at 90 degrees.
        rightlist.addradiilist(i / 1000.0 * 360.0, radius);
        readlog << pad6(i) + QLatin1Char(' ') + pad6(radius) + QLatin1Char(' ') + pad6(step) +
                       QLatin1Char(' ') + pad6(sum);
    }
    // The total is last radius minus first, so near 0 means a closed outline. DecodeNidek judges
    // the reading by it.
    TotDelta = sum;
    Lastradius = radius;
}

void tNidekObj::DecodeNidek()
{
    // 1. The data log, or the data from it.
    if (hascommandlineoption(QStringLiteral("LOAD"))) {
        // Rebuilds the data from a log with lines as writedatalog makes them, taking the byte from
        // the second field. The name read here carries no date, while writedatalog appends to a
        // dated file, and a run that loads does not write one.
        NidekData.clear();
        QStringList lines;
        loadlistfromfile(lines, logpath(QStringLiteral("Nidekdata")) + QStringLiteral(".log"));
        for (const QString &line : std::as_const(lines)) {
            const QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() > 1)
                NidekData += static_cast<char>(strtointsafe(fields.at(1)) & 0xFF);
        }
    } else if (writelogs) {
        writedatalog();
    }

    // 2. A record that starts two bytes late.
    NidekData.remove(0, headerskip(NidekData));

    // 3. The check bytes of the nine blocks.
    if (carriescheckbytes(NidekData))
        removecheckbytes();

    // 4. and 5. The radii; an outline that does not close is read again without nine more bytes.
    QStringList readlog;
    readradii(readlog);
    // A gap of up to 10 is accepted as closed. Beyond that, check bytes taken for steps are the
    // suspected cause, so the reading is tried without them.
    if (std::abs(TotDelta) > 10 && NidekData.size() > 8) {
        SaveNidekData = NidekData;
        const int firstsum = TotDelta;
        removecheckbytes();
        QStringList secondlog;
        readradii(secondlog);
        // Only a worse total brings the first data back; on a tie the second reading stays.
        // readradii has to run again then, because the shape and totals are those of the latest
        // call.
        if (std::abs(TotDelta) > std::abs(firstsum)) {
            NidekData = SaveNidekData;
            readlog.clear();
            readradii(readlog);
        } else {
            readlog = secondlog;
        }
    }
    // Measured after all removals. A fault already noted by the handshake is kept, as it names the
    // block.
    if (NidekData.size() < stepsend && badtrace.isEmpty())
        badtrace = QStringLiteral("Short Nidek data: %1 of %2 bytes").arg(NidekData.size()).arg(stepsend);

    // 6. The read log.
    if (writelogs)
        appendlisttofile(readlog, logpath(QStringLiteral("nidekread_")) + datetoyymmdd(clock().now()) +
                                      QStringLiteral(".log"));

    // 7. The eyes: codes 1 and 2 trace the right eye, any other the left.
    leftlist.clear();
    // The size test guards byteat, which does not check its position; without an eye code the
    // trace goes to the left eye.
    const int eyecode = NidekData.size() >= 2 ? byteat(NidekData, 2) : 0;
    if (eyecode == 1 || eyecode == 2) {
        rightlist.findabed();
        leftlist.mirrorshape(rightlist);
    } else {
        leftlist.copyradii(rightlist);
        leftlist.findabed();
        rightlist.mirrorshape(leftlist);
    }

    // 8. Circumferences.
    if (NidekData.size() >= 1016) {
        rcircum = wordat(NidekData, 1013);
        lcircum = wordat(NidekData, 1015);
        const int both = wordat(NidekData, 1008);
        // If either eye's value is implausible, both take the common one, so right and left never
        // mix two sources here. When the common one is implausible too, the values stay as read.
        if ((!validcircum(rcircum) || !validcircum(lcircum)) && validcircum(both)) {
            rcircum = both;
            lcircum = both;
        }
    } else {
        rcircum = rightlist.circ();
        lcircum = leftlist.circ();
    }

    // 9. A left eye measured larger than the right is enlarged towards its measure.
    const int difference = lcircum - rcircum;
    if (lcircum != 0 && difference > 1 && difference < 500) {
        // The target adds the measured difference to the left shape's own circumference, not to
        // lcircum, since the calculated and measured values need not agree.
        const int target = leftlist.circ() + difference;
        for (int round = 0; round < 3; ++round) {
            const int shortfall = target - leftlist.circ();
            if (shortfall <= 4)
                break;
            // Dividing by 2 pi turns missing circumference into radius: a shortfall of 50 gives
            // 7.96 and so 8. At most three rounds are made, each on a fresh measurement, and a
            // rest of 4 or less is left.
            leftlist.explode(static_cast<int>(std::nearbyint(shortfall / (2.0 * std::numbers::pi))));
        }
    }
}

QStringList tNidekObj::jobrecords()
{
    // The left shape may have been enlarged after its last findabed, so both are evaluated again
    // before a and b are read.
    rightlist.findabed();
    leftlist.findabed();
    const bool right = rightlist.readcount() > 30;
    const bool left = leftlist.readcount() > 30;
    // An eye with 30 radii or fewer leaves its side of the semicolon empty, so the other value
    // keeps its place.
    auto pair = [&](int r, int l) {
        return (right ? hundredthstodotstr(r) : QString()) + QLatin1Char(';') +
               (left ? hundredthstodotstr(l) : QString());
    };
    QStringList records{QStringLiteral("JOB=?"), QStringLiteral("_NIDEK=1")};
    records << QStringLiteral("HBOX=") + pair(rightlist.a, leftlist.a);
    records << QStringLiteral("VBOX=") + pair(rightlist.b, leftlist.b);
    records << QStringLiteral("CIRC=") + pair(rcircum, lcircum);
    const int rcalc = rightlist.circ();
    const int lcalc = leftlist.circ();
    records << QStringLiteral("_CALCCIRC=") + pair(rcalc, lcalc);
    if (framecurve != 0)
        records << QStringLiteral("FCRV=") + hundredthstodotstr(framecurve);
    // Frame PD less box width leaves the bridge: 7000 less 5200 gives 18.00. A PD not above the
    // width would give zero or less, so no record is written.
    if (Patternid == 'F' && rightlist.a < xfpd)
        records << QStringLiteral("DBL=") + hundredthstodotstr(xfpd - rightlist.a);
    if (!badtrace.isEmpty())
        records << QStringLiteral("BAD=") + badtrace;
    // A record cut short on the way is no job: without trace records nothing is saved.
    if (shortrecord)
        return records;
    // The pattern id names the trace's source; a damaged record may carry any byte there.
    const QChar source = QChar::isLetter(static_cast<unsigned char>(Patternid)) && Patternid > 0
                             ? QChar(static_cast<unsigned char>(Patternid))
                             : QLatin1Char('F');
    for (tradiilist *shape : {&rightlist, &leftlist}) {
        const int count = shape->readcount();
        if (count < 30)
            continue;
        records << QStringLiteral("TRCFMT=1;") + QString::number(count) + QStringLiteral(";E;") +
                       (shape == &rightlist ? QLatin1Char('R') : QLatin1Char('L')) + QLatin1Char(';') +
                       source;
        records << radiusrecords(*shape);
    }
    return records;
}

// ---- Hexadecimal copies and rebuilt records ---------------------------------------------------------------

void tNidekObj::encodehex()
{
    NidekData = texttohex(bytestotext(NidekData)).toLatin1();
}

void tNidekObj::decodehex()
{
    NidekData = texttobytes(hextotext(QString::fromLatin1(NidekData)));
}

// Looks only at the first 500 characters and accepts digits and capital A to F. Shorter data
// counts as not hexadecimal, whatever it holds.
bool tNidekObj::inhexformat() const
{
    constexpr qsizetype checked = 500;
    if (NidekData.size() < checked)
        return false;
    for (qsizetype i = 0; i < checked; ++i) {
        const char c = NidekData.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Writes the start radius and 999 steps over those in NidekData, leaving the other bytes of the
// record in place. The shape is checked in full before NidekData is touched, so a false result
// leaves the data unchanged.
bool tNidekObj::loadradiilist(const tradiilist &shape)
{
    constexpr int radii = 1000;
    constexpr int maxstep = 100; // a larger step reads as 0
    if (shape.readcount() != radii)
        return false;
    const int startradius = shape.extractradiuselement(0);
    if (startradius < 0 || startradius > 0xFFFF)
        return false;
    QByteArray steps;
    steps.reserve(radii - 1);
    for (int i = 1; i < radii; ++i) {
        const int step = shape.extractradiuselement(i) - shape.extractradiuselement(i - 1);
        // A larger step is refused, not clipped: readradii would take it as 0, and every radius
        // after it would be off by that amount.
        if (std::abs(step) > maxstep)
            return false;
        steps.append(static_cast<char>(static_cast<signed char>(step)));
    }

    const qsizetype skip = headerskip(NidekData);
    // Missing bytes are filled with zeros up to the full record size, so that the writes below
    // stay on existing bytes.
    if (NidekData.size() < skip + recordsize)
        NidekData.append(QByteArray(skip + recordsize - NidekData.size(), '\0'));
    const bool checkbytes = carriescheckbytes(NidekData.mid(skip));
    // Record position (from 1) to index in the data: past the header skip, and past the check byte that
    // ends each block of 128 data bytes when the data still carries them.
    auto index = [&](qsizetype position) {
        // With check bytes and no skip, position 128 maps to index 127 and position 129 to index
        // 129, stepping over the check byte at index 128.
        return skip + position - 1 + (checkbytes ? (position - 1) / (blocksize - 1) : 0);
    };
    // High byte first, as wordat reads it: 3000 is stored as 11 and 184.
    NidekData[index(7)] = static_cast<char>(startradius >> 8);
    NidekData[index(8)] = static_cast<char>(startradius & 0xFF);
    for (qsizetype i = 0; i < steps.size(); ++i)
        NidekData[index(9 + i)] = steps.at(i);
    return true;
}

// ---- Files ------------------------------------------------------------------------------------------------

QString tNidekObj::logpath(const QString &stem) const
{
    // An empty logfolder means the local folder. The stem is simply appended, so callers add the
    // date and extension.
    QString folder = logfolder.isEmpty() ? getlocalfolder() : logfolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + stem;
}

void tNidekObj::writedatalog()
{
    QStringList lines;
    lines.reserve(NidekData.size());
    // Stops one short of the end because each line also shows the 16-bit word starting at its
    // byte, which needs the byte after it.
    for (qsizetype i = 1; i < NidekData.size(); ++i) {
        const QString word = QString::number(wordat(NidekData, i));
        lines << QString::number(i) + QLatin1Char(',') + QString::number(byteat(NidekData, i)) +
                     QLatin1Char(',') + word + QLatin1Char(',') + word;
    }
    appendlisttofile(lines, logpath(QStringLiteral("Nidekdata_")) + datetoyymmdd(clock().now()) +
                                QStringLiteral(".log"));
}

bool tNidekObj::writenidekfile(const QString &filename) const
{
    // Asked before writing, since the write creates the file. The result is true only when an
    // existing file was replaced; a new file and a failed write both give false.
    const bool existed = QFileInfo::exists(filename);
    if (!writebytestofile(NidekData, filename))
        return false;
    return existed;
}

bool tNidekObj::readnidekfile(const QString &filename, qint64 maxbytes)
{
    QFile file(filename);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    // A negative limit reads the whole file. The fault marks of an earlier transfer are cleared
    // with the new data, or jobrecords would hold back its radii. Decoding is left to the caller.
    NidekData = maxbytes < 0 ? file.readAll() : file.read(maxbytes);
    badtrace.clear();
    shortrecord = false;
    return true;
}

QStringList nidekdatatorecords(const QByteArray &data, const QString &logfolder, bool writelogs)
{
    tNidekObj nidek;
    // The log settings must be in place before DecodeNidek, which writes its logs while decoding.
    nidek.logfolder = logfolder;
    nidek.writelogs = writelogs;
    nidek.NidekData = data;
    nidek.DecodeNidek();
    return nidek.jobrecords();
}

bool nidekfiletorecords(const QString &path, QStringList &records, const QString &logfolder)
{
    records.clear();
    tNidekObj nidek;
    if (!nidek.readnidekfile(path, 3000))
        return false;
    // Files with this suffix, in either case, lose their first two bytes before decoding;
    // headerskip still examines what remains.
    if (QFileInfo(path).suffix().compare(QLatin1String("SCN"), Qt::CaseInsensitive) == 0)
        nidek.NidekData.remove(0, 2);
    // The object here only reads the file; nidekdatatorecords decodes the bytes in one of its own.
    // A file that opens gives true even when its data is short, and a BAD record then tells of it.
    records << QStringLiteral("REQ=FIL") << nidekdatatorecords(nidek.NidekData, logfolder);
    return true;
}
