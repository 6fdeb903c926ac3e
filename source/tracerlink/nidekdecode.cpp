/*
 * Turns the bytes of one trace record into a right and a left shape, then prints both as job
 * records. decodenidekdata trims the bytes, sums the signed steps into 1000 radii, gives them to
 * the eye that was traced and mirrors them for the other. The bytes are trimmed first because each
 * later read uses fixed positions. nidekrecords relies on the tnidekshapes that decoding filled,
 * and nidekdatatorecords runs the two in that order.
 */
#include "tracerlink/nidekdecode.h"

#include <QString>

#include <cmath>
#include <numbers>

namespace
{

constexpr int blocksize = 129;
constexpr int steps = 999;
constexpr int radiuspoints = 1000;

// A position outside the data reads as 0. Decoding relies on this: 1007 bytes pass the length
// test, but a second removal of check bytes leaves 1000, and the last steps then read as 0.
int byteat(const QByteArray &data, int position) // position from 1
{
    return position >= 1 && position <= data.size() ? static_cast<unsigned char>(data.at(position - 1)) : 0;
}

int wordat(const QByteArray &data, int position)
{
    return byteat(data, position) * 256 + byteat(data, position + 1);
}

// Runs from the last block down, because each removal shifts the bytes behind it. Position 1161
// goes first and 129 last, so the positions still to come stay right.
void removecheckbytes(QByteArray &data)
{
    for (int block = 9; block >= 1; --block) {
        const int position = block * blocksize;
        if (position <= data.size())
            data.remove(position - 1, 1);
    }
}

// Reads the radius steps into the shape; the sum of the steps.
int readradii(const QByteArray &data, tradiilist &shape)
{
    shape.clear();
    int radius = wordat(data, 7);
    shape.addradiilist(0.0, radius);
    int sum = 0;
    for (int i = 1; i <= steps; ++i) {
        int step = static_cast<signed char>(byteat(data, 8 + i));
        // A byte holds -128 to 127. A step beyond 100 either way counts as no change, so the
        // radius before it repeats.
        if (std::abs(step) > 100)
            step = 0;
        // The last step closes the outline.
        if (i == steps)
            step = -static_cast<signed char>(sum & 0xff);
        // The closing step uses only the low byte of the sum. A sum of 37 gives -37 and a total of
        // 0, while 300 gives 44, so -44 and a total of 256. A total other than 0 therefore shows
        // that the steps were misread.
        sum += step;
        radius += step;
        shape.addradiilist(i * 360.0 / radiuspoints, radius);
    }
    return sum;
}

bool validcirc(int value)
{
    return value == 0 || (value >= 10000 && value <= 25000);
}

QString dotpair(bool right, int r, bool left, int l)
{
    // An eye without a shape leaves its side empty but keeps the semicolon: 5000 for the right eye
    // alone gives "50.00;".
    auto text = [](int v) { return QString::number(v / 100.0, 'f', 2); };
    return (right ? text(r) : QString()) + QLatin1Char(';') + (left ? text(l) : QString());
}

} // namespace

bool decodenidekdata(const QByteArray &input, tnidekshapes &s)
{
    QByteArray data = input;
    auto isframe = [](int c) { return c == 'F' || c == 'P'; };
    // The record may sit two bytes late, with its F or P third instead of first. This must be
    // settled before any fixed position is read.
    if (data.size() >= 3 && !isframe(byteat(data, 1)) && isframe(byteat(data, 3)))
        data.remove(0, 2);
    if (data.size() < 8 + steps)
        return false;
    // Nine blocks of 129 bytes make 1161, so a length from there to 1199 counts as data with check
    // bytes. So do at least 1037 bytes with zeros at 1013 to 1016.
    if (data.size() >= 1037 &&
        ((byteat(data, 1013) | byteat(data, 1014) | byteat(data, 1015) | byteat(data, 1016)) == 0 ||
         (data.size() >= 1161 && data.size() <= 1199)))
        removecheckbytes(data);

    tradiilist read;
    int sum = readradii(data, read);
    if (std::abs(sum) > 10) {
        const QByteArray kept = data;
        removecheckbytes(data);
        const int again = readradii(data, read);
        // The second reading stays unless its sum is further from 0 than the first. Going back
        // means reading again, since read holds the radii of the latest attempt.
        if (std::abs(again) > std::abs(sum)) {
            data = kept;
            readradii(data, read);
        }
    }
    s.patternid = static_cast<char>(byteat(data, 1));
    // A byte of 45 becomes 450 and is printed as "4.50".
    s.framecurve = byteat(data, 4) * 10;
    s.framepd = wordat(data, 5);

    const int eye = byteat(data, 2);
    read.trcfmtstr = QStringLiteral("1;1000;E;R;F");
    if (eye == 1 || eye == 2) {
        s.right = read;
        s.right.findabed();
        s.left.mirrorshape(s.right);
    } else {
        s.left = read;
        s.right.mirrorshape(read);
    }
    s.right.findabed();
    s.left.findabed();

    if (data.size() < 1008) {
        s.rcircum = s.right.circ();
        s.lcircum = s.left.circ();
    } else {
        s.rcircum = wordat(data, 1013);
        s.lcircum = wordat(data, 1015);
        const int both = wordat(data, 1008);
        // One implausible value replaces both eyes by the common circumference, provided that one
        // is plausible itself.
        if ((!validcirc(s.rcircum) || !validcirc(s.lcircum)) && validcirc(both))
            s.rcircum = s.lcircum = both;
    }

    const int difference = s.lcircum - s.rcircum;
    if (s.lcircum != 0 && difference > 1 && difference < 500) {
        const int target = s.left.circ() + difference;
        for (int pass = 0; pass < 3; ++pass) {
            const int shortfall = target - s.left.circ();
            if (shortfall <= 4)
                break;
            // A circle grows by 2 pi for each unit of radius, so a shortfall of 63 asks for 10.
            // The circumference is measured again before each pass, as an outline is not a true
            // circle.
            s.left.explode(static_cast<int>(std::nearbyint(shortfall / (2 * std::numbers::pi))));
        }
    }
    return true;
}

QStringList nidekrecords(tnidekshapes &s)
{
    QStringList records{QStringLiteral("JOB=?"), QStringLiteral("_NIDEK=1")};
    const bool right = s.right.readcount() > 30;
    const bool left = s.left.readcount() > 30;
    records << QStringLiteral("HBOX=") + dotpair(right, s.right.a, left, s.left.a);
    records << QStringLiteral("VBOX=") + dotpair(right, s.right.b, left, s.left.b);
    records << QStringLiteral("CIRC=") + dotpair(right, s.rcircum, left, s.lcircum);
    records << QStringLiteral("_CALCCIRC=") + dotpair(right, s.right.circ(), left, s.left.circ());
    if (s.framecurve != 0)
        records << QStringLiteral("FCRV=") + QString::number(s.framecurve / 100.0, 'f', 2);
    // The bridge is what the frame PD leaves beside the box width: 6800 less 5000 gives "18.00".
    if (s.patternid == 'F' && s.right.a < s.framepd)
        records << QStringLiteral("DBL=") + QString::number((s.framepd - s.right.a) / 100.0, 'f', 2);
    const QString source = QString(QLatin1Char(s.patternid ? s.patternid : 'F'));
    for (auto [shape, eye] : {std::pair{&s.right, 'R'}, std::pair{&s.left, 'L'}}) {
        const int n = shape->readcount();
        if (n < 30)
            continue;
        records << QStringLiteral("TRCFMT=1;%1;E;%2;").arg(n).arg(QLatin1Char(eye)) + source;
        // Eight radii go on a line, so 1000 radii make 125 lines; qMin ends a last line that is
        // not full.
        for (int i = 0; i < n; i += 8) {
            QStringList values;
            for (int j = i; j < qMin(n, i + 8); ++j)
                values << QString::number(shape->radiilist.value(j));
            records << QStringLiteral("R=") + values.join(QLatin1Char(';'));
        }
    }
    return records;
}

QStringList nidekdatatorecords(const QByteArray &data)
{
    tnidekshapes shapes;
    if (!decodenidekdata(data, shapes))
        return {};
    return nidekrecords(shapes);
}
