// The shape's checking, resampling, smoothing, drawing and pictures.

#include "platform/fileopen.h"
#include "tracedata/drilllist.h"
#include "tracedata/holeplace.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"
#include "tracedata/shapemath.h"
#include "tracedata/tracecodecs.h"

#include "platform/clock.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <jpeglib.h>

// Checks, resamples, smooths and draws a frame outline held as angle and radius entries, and
// writes the drawing to picture files. Resampling reads the radii in angle order, works out new
// ones at equal steps, puts them in place of the old entries and then calls findabed, since the
// box values belong to the former points. The picture methods share one path: the size is checked,
// drawshape paints on a white image, the image is encoded in memory and the bytes go through a
// temporary file. Both resampling switches are shared by every shape, and convertshape clears the
// straight-line one once it has converted.
bool straightlineresample = false;
bool midwayresample = false;

namespace
{

using shapemath::degtorad;
using shapemath::roundint;

// A rounded pixel offset, kept far from the int limits so that adding it to a position stays safe.
int pix(double v)
{
    // 2^24 is 16,777,216, so a picture position plus several such offsets stays far below the int
    // limit of 2,147,483,647.
    constexpr int limit = 1 << 24;
    return std::clamp(roundint(v), -limit, limit);
}

// A 24-bit colour value has red in the low byte and blue in the high byte.
QColor tocolor(int value)
{
    // The default fixedcolor 65280 is hex 00FF00, which gives red 0, green 255, blue 0. Bits above
    // the lowest 24 are masked away.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The largest picture side drawn; larger requests fail rather than exhaust memory.
constexpr int maxpictureside = 16384;
// Points of one drawn outline; longer outlines are thinned evenly to fit.
constexpr int maxdrawpoints = 5001;

// ---------------------------------------------------------------------------------------------
// JPEG through libjpeg. libjpeg reports fatal errors through error_exit, which must not return;
// it jumps back here, so this function holds only plain locals.

struct jpegerror {
    // Must stay the first member: libjpeg hands back a pointer to mgr, and jpegerrorexit casts it
    // to the whole struct to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Control goes back to the setjmp in compressjpeg, which cleans up and returns false.
void jpegerrorexit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<jpegerror *>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Takes the place of libjpeg's default handler, which prints to stderr; a failure reaches the
// caller only as false.
void jpegnomessage(j_common_ptr) {}

// Compresses 8-bit RGB rows; the buffer is malloc'ed by libjpeg and freed by the caller.
bool compressjpeg(const unsigned char *rgb, int width, int height, int stride, int quality,
                  unsigned char **out, unsigned long *outsize)
{
    jpeg_compress_struct cinfo;
    jpegerror err;
    *out = nullptr;
    *outsize = 0;
    // Fills in the default handlers, so the two own handlers are set after it; the other way round
    // they would be overwritten.
    cinfo.err = jpeg_std_error(&err.mgr);
    if (!cinfo.err)
        return false; // the library is missing
    err.mgr.error_exit = jpegerrorexit;
    err.mgr.output_message = jpegnomessage;
    // setjmp gives 0 when first passed and 1 when jpegerrorexit jumps here. It has to come before
    // the first call that may report an error, or there would be no valid place to jump to.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(*out);
        *out = nullptr;
        *outsize = 0;
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With a null buffer and size 0 libjpeg allocates the output itself and enlarges it as needed;
    // the final address and length stand in out and outsize after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, out, outsize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality
    // tables, so the quality is set afterwards.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are stepped by stride, not by 3 x width, because QImage pads each row to a multiple
        // of 4 bytes: 5 pixels take 15 bytes but the next row starts at 16. The size_t product
        // keeps large offsets from overflowing an int.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

QByteArray encodejpeg(const QImage &image, int quality)
{
    // RGB888 stores three bytes per pixel in the order red, green, blue, which is the layout
    // compressjpeg announces to libjpeg.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    if (!compressjpeg(rgb.constBits(), rgb.width(), rgb.height(), static_cast<int>(rgb.bytesPerLine()),
                      std::clamp(quality, 1, 100), &buf, &size))
        return {};
    // The byte array takes its own copy, so the malloc'ed buffer can be freed straight after.
    QByteArray bytes(reinterpret_cast<const char *>(buf), static_cast<qsizetype>(size));
    std::free(buf);
    return bytes;
}

// Like encodejpeg, reports failure as an empty array, which savepicture refuses.
QByteArray encodepng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// Writes through a temporary name that is renamed over the target, creating the folder first.
bool savepicture(const QByteArray &bytes, const QString &name)
{
    // Empty bytes mean that encoding failed; stopping here leaves an existing picture under that
    // name untouched.
    if (bytes.isEmpty() || name.isEmpty())
        return false;
    const QFileInfo info(name);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile replaces the target only when it is committed, so each early return below leaves
    // the old picture as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return platform::commitSaveFile(file);
}

// At the upper limit a 32-bit image takes 16384 x 16384 x 4 bytes, which is 1 GiB.
bool validpicturesize(int width, int height)
{
    return width > 0 && height > 0 && width <= maxpictureside && height <= maxpictureside;
}

// Returns a null image when its memory cannot be had; callers test for that before encoding.
QImage renderpicture(tradiilist &shape, int width, int height, int eyecode, bool showtext)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // A new QImage has undefined pixels, so it is filled before anything is painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The border, the cross and the centring lines are drawn with this pen; the outline, drill
    // holes and text set their own colours and restore the painter afterwards.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    shape.drawshape(painter, width, height, eyecode, showtext);
    // Ended by hand so that no painter is still active on the image when it is returned.
    painter.end();
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Checking

bool tradiilist::goodtrace()
{
    // Only gathers flags already set on the shape; the radii themselves are not looked at here.
    // traceerrormessage is replaced on every call, so it is empty after a good result.
    QString message;
    auto add = [&message](bool condition, const char *text) {
        if (condition)
            message += QLatin1String(text) + QLatin1Char('\n');
    };
    add(multipletrcfmt || multiplezfmt, "Multiple radii formats");
    add(invalidnumberofpoints, "Invalid number of points");
    add(invalidradiifound, "Suspect radii found in the trace");
    add(invalidzfound, "Suspect Z data found in the trace");
    add(invalidtrcfrmt, "Unsupported TRCFMT");
    add(invalidzfrmt, "Unsupported ZTRCFMT");
    traceerrormessage = message;
    return message.isEmpty();
}

// Looks for an outline that runs level at its quarter points: y barely changes around q and 3q,
// and x barely changes around 2q. With 401 points these are the indexes 100, 200 and 300. The x
// and y lists must match the radii in number, otherwise the answer is false.
bool tradiilist::abedshape() const
{
    const int n = readcount();
    if (n < 5 || xlist.size() != n || ylist.size() != n)
        return false;
    const int q = (n - 1) / 4;
    // Allows a difference of 1 for the direct neighbours and 2 for the next ones. The index check
    // needs two points on either side, so shapes of 5 to 8 points, where q is 1, come out false.
    auto flat = [&](const tentrylist &list, int c) {
        if (c - 2 < 0 || c + 2 >= n)
            return false;
        const int v = list.value(c);
        for (int d : {1, 2}) {
            if (std::abs(list.value(c - d) - v) > d || std::abs(list.value(c + d) - v) > d)
                return false;
        }
        return true;
    };
    if (!flat(ylist, q))
        return false;
    return flat(xlist, 2 * q) && flat(ylist, 3 * q);
}

// ---------------------------------------------------------------------------------------------
// Resampling

// The radii of the shape at pointsintarget equal steps from 0 degrees, in the resampling style in
// force; the shape itself is left as it is. Needs at least one radius and one target.
std::vector<int> tradiilist::resampledradii(int pointsintarget) const
{
    // Returns a fresh vector; convertshape calls resampleinto directly to reuse its own buffer.
    std::vector<int> result;
    resampleinto(pointsintarget, result);
    return result;
}

// Walks the sorted radii once while the target angle rises, and works out each new radius from the
// two entries around it. The entry before the first is the last one and the reverse, so the
// outline closes over 0 degrees.
void tradiilist::resampleinto(int pointsintarget, std::vector<int> &result) const
{
    const int m = readcount();
    // The entries' numbers, in room kept from call to call (filled in full before they are read).
    thread_local std::vector<double> anglesroom;
    thread_local std::vector<int> radiiroom;
    // The buffers only grow, so after a larger shape they hold old numbers beyond index m - 1;
    // nothing may read past m. Being thread_local, they are not shared between threads.
    if (anglesroom.size() < static_cast<size_t>(m)) {
        anglesroom.resize(static_cast<size_t>(m));
        radiiroom.resize(static_cast<size_t>(m));
    }
    double *const angles = anglesroom.data();
    int *const radii = radiiroom.data();
    auto take = [&](const tentrylist &sorted) {
        // An entry kept as text has textmark in millis and an index in value, so the raw fields
        // are usable only when odd is empty. Otherwise angle and value have to read the text.
        if (sorted.odd.empty()) {
            // No entry is kept as text: the numbers are read straight from the entries.
            const tentrylist::item *const items = sorted.items.data();
            for (int k = 0; k < m; ++k) {
                angles[k] = static_cast<double>(items[k].millis) / 1000.0;
                radii[k] = items[k].value;
            }
            return;
        }
        for (int k = 0; k < m; ++k) {
            angles[k] = sorted.angle(k);
            radii[k] = sorted.value(k);
        }
    };
    // The walk below needs rising angles. An unsorted shape is sorted in a copy, because this
    // method must leave the shape's own order alone.
    if (radiilist.issorted()) {
        take(radiilist);
    } else {
        tentrylist sorted = radiilist;
        sorted.sort();
        take(sorted);
    }
    const bool straight = straightlineresample;
    // The straight-line style wins when both switches are set.
    const bool midway = midwayresample && !straight;
    result.resize(static_cast<size_t>(pointsintarget));
    int j = 0;
    // Holds the last usable straight-line radius, which stands in when a ray has no proper
    // crossing with its line.
    int lastline = radii[0];
    for (int i = 0; i < pointsintarget; ++i) {
        const double t = i * 360.0 / pointsintarget;
        // Afterwards entry j - 1 lies below t and entry j at or above it; j equal to m means t is
        // past the last entry. As t only rises, j never has to go back.
        while (j < m && angles[j] < t)
            ++j;
        int radius = 0;
        if (j == 0 && angles[0] == t) {
            radius = radii[0];
        } else {
            // Before the first entry the lower neighbour is the last one; past the last entry the
            // upper neighbour is the first.
            const int lo = (j == 0) ? m - 1 : j - 1;
            const int up = (j == m) ? 0 : j;
            const double a1 = angles[lo];
            const double a2 = angles[up];
            const int r1 = radii[lo];
            const int r2 = radii[up];
            // Happens with a single entry or with equal angles: there is no span to divide by.
            if (a1 == a2) {
                radius = r1;
            } else {
                // Adding 360 carries the span over 0 degrees. With radius 3000 at 359 degrees and
                // 3010 at 1 degree, t = 0 gives span -358 + 360 = 2 and dt -359 + 360 = 1, so the
                // increment is 10 x 1 / 2 = 5 and the radius 3005.
                double span = a2 - a1;
                while (span < 0)
                    span += 360.0;
                double dt = t - a1;
                while (dt < 0)
                    dt += 360.0;
                const int increment = span > 0 ? roundint((r2 - r1) * dt / span) : 0;
                const int standard = r1 + increment;
                int line = lastline;
                if (straight || midway) {
                    // Where the ray at t meets the straight line through both neighbours.
                    const double x1 = r1 * std::cos(a1 * degtorad), y1 = r1 * std::sin(a1 * degtorad);
                    const double x2 = r2 * std::cos(a2 * degtorad), y2 = r2 * std::sin(a2 * degtorad);
                    const double dx = std::cos(t * degtorad), dy = std::sin(t * degtorad);
                    const double ex = x2 - x1, ey = y2 - y1;
                    // Zero when the ray runs parallel to the line, hence the test before dividing.
                    // For radii of 1000 at 0 and 90 degrees and t = 45, denom is about 1414.2 and
                    // s = 1,000,000 / 1414.2, about 707, where the standard style gives 1000. A
                    // negative s would be a crossing behind the centre and is not taken.
                    const double denom = dx * ey - dy * ex;
                    if (std::abs(denom) > 1e-12) {
                        const double s = (x1 * ey - y1 * ex) / denom;
                        if (std::isfinite(s) && s > 0)
                            line = roundint(s);
                    }
                    lastline = line;
                }
                // Midway averages the standard and the straight-line radius, summed in 64 bits so
                // that it cannot overflow; the division drops the fraction, so 1000 and 707 give
                // 853.
                if (straight)
                    radius = line;
                else if (midway)
                    radius = static_cast<int>((static_cast<long long>(increment) + r1 + line) / 2);
                else
                    radius = standard;
            }
        }
        result[static_cast<size_t>(i)] = radius;
    }
}

// Replaces the entries by pointsintarget new ones at equal steps from 0 degrees. The new radii are
// complete in a separate buffer before the list is cleared, since the old entries are their
// source.
void tradiilist::convertshape(int pointsintarget)
{
    // No targets would leave the shape empty; it keeps its points instead.
    if (readcount() == 0 || pointsintarget <= 0)
        return;
    thread_local std::vector<int> radii;
    resampleinto(pointsintarget, radii);
    // The angles i x 360 / pointsintarget as add keeps them, in thousandths of a degree (-1 where add
    // keeps the entry as text), made once for each count in turn.
    thread_local int tabled = 0;
    thread_local std::vector<int> millis;
    // Rebuilt only when the count differs from that of the previous call on this thread. With 400
    // points the table runs 0, 900, 1800 and so on. With 128 points the second angle is 2812.5
    // thousandths, exactly on a half, so makeitem refuses it and -1 is stored.
    if (tabled != pointsintarget) {
        millis.resize(static_cast<size_t>(pointsintarget));
        for (int i = 0; i < pointsintarget; ++i) {
            tentrylist::item it{};
            millis[static_cast<size_t>(i)] =
                tentrylist::makeitem(i * 360.0 / pointsintarget, 0, it) ? it.millis : -1;
        }
        tabled = pointsintarget;
    }
    // The old entries are no longer read: the new ones take their place. Nearly always every new entry
    // is kept as numbers: they are written in one go, with the order known as push would know it.
    radiilist.clear();
    const int *const at = millis.data();
    const int *const r = radii.data();
    std::vector<tentrylist::item> &items = radiilist.items;
    // Writing items directly goes round push, so the order flag and the stamp have to be brought
    // up to date by hand afterwards.
    items.resize(static_cast<size_t>(pointsintarget));
    unsigned astext = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        astext |= static_cast<unsigned>(at[i] < 0) | static_cast<unsigned>(r[i] < -9999) |
                  static_cast<unsigned>(r[i] > 99999);
        items[i] = tentrylist::item{at[i], r[i]};
    }
    // Zero means that every angle and radius fits the number form; a single misfit sends the whole
    // list to the slower branch.
    if (astext == 0) {
        unsigned unknown = 0;
        for (size_t i = 1; i < items.size(); ++i)
            unknown |= static_cast<unsigned>(!tentrylist::knowninorder(items[i - 1], items[i]));
        radiilist.inorder = unknown == 0;
        // Drops the stamp, so that results kept under the old entries' stamp are not taken for the
        // new ones.
        radiilist.changed();
    } else {
        // Starts again from an empty list, because the fast fill wrote unusable items for the
        // misfits; add keeps those as text.
        radiilist.clear();
        radiilist.reserve(pointsintarget);
        for (int i = 0; i < pointsintarget; ++i) {
            if (at[i] >= 0 && r[i] >= -9999 && r[i] <= 99999)
                radiilist.push(tentrylist::item{at[i], r[i]});
            else
                radiilist.add(i * 360.0 / pointsintarget, r[i]);
        }
    }
    findabed();
    // Zeroed wherever resampling replaces the points, so that no figure from the former outline
    // stays behind.
    omacirc = 0;
    // The switch serves one conversion; left on, it would also change the next one, even of
    // another shape.
    straightlineresample = false;
}

// Thins the outline without interpolating: the entries that remain keep their own angles and
// radii, so the result may have fewer than pointsintarget entries at uneven distances.
void tradiilist::reduceshape(int pointsintarget)
{
    const int m = readcount();
    if (m == 0 || pointsintarget <= 0)
        return;
    // Each entry is compared only with the step handled last, so entries of one step must stand
    // next to each other.
    tentrylist sorted = radiilist;
    sorted.sort();
    // One entry per angular step, the longest radius of the step; empty steps leave no gap.
    tentrylist result;
    int laststep = -1;
    for (qsizetype e = 0; e < sorted.size(); ++e) {
        // The added 0.001 makes up for angles cut to three decimals. With 11 steps, step 1 begins
        // at 32.72727 degrees, stored as 32.727; without the addition that entry gives 0.99999 and
        // falls into step 0.
        const double k = std::trunc(pointsintarget / 360.0 * (sorted.angle(e) + 0.001));
        // An angle of 360 would give a step one past the end and is put in the last one; negative
        // angles go to step 0.
        const int step = static_cast<int>(std::clamp(k, 0.0, static_cast<double>(pointsintarget - 1)));
        if (step == laststep && !result.isEmpty()) {
            // The longer entry replaces the kept one whole, angle included; of equal radii the
            // earlier entry stays.
            if (sorted.value(e) > result.value(result.size() - 1))
                result.settext(result.size() - 1, sorted.at(e));
        } else {
            result.append(sorted.at(e));
            laststep = step;
        }
    }
    radiilist = result;
    findabed();
    omacirc = 0;
}

// Gives the shape evenly spaced angles while favouring its longest radii. For 100 points it
// resamples to 400 at 0.9 degrees, keeps the longest of each four, then writes the radii at 0,
// 3.6, 7.2 degrees and so on; a kept radius can thus move by up to 2.7 degrees.
bool tradiilist::converttoeven()
{
    const int n = readcount();
    if (n > 0) {
        convertshape(4 * n);
        reduceshape(n);
        radiilist.sort();
        // Counted anew, since the spacing must follow the number of entries that reduceshape
        // really left.
        const int m = readcount();
        tentrylist even;
        even.reserve(m);
        for (int j = 0; j < m; ++j)
            even.add(j * 360.0 / m, radiilist.value(j));
        radiilist = even;
        findabed();
    }
    // The format string is brought in line even when the shape has no radii. An empty one is built
    // from the defaults below, while an existing one is decoded first so that only its spacing is
    // changed.
    ttrcfmtsetting setting;
    if (trcfmtstr.isEmpty()) {
        setting.trcfmtmode = QLatin1Char('1');
        setting.points = readcount();
        setting.eye = QLatin1Char('R');
    } else {
        setting.decodetrcfmtstr(trcfmtstr);
    }
    setting.spacing = QLatin1Char('E');
    setting.encodetrcfmtstr(trcfmtstr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Smoothing a digitised outline

void tradiilist::smoothout()
{
    // The steps below use one index for the same point in all three lists, so their lengths must
    // agree.
    if (xlist.size() != radiilist.size() || ylist.size() != radiilist.size())
        makexylists();
    auto px = [this](int k) { return xlist.value(k); };
    auto py = [this](int k) { return ylist.value(k); };

    // Whether point i makes the outline turn back after the step from p to a.
    auto turnsback = [&](int p, int a_, int i, bool shortcut, double allowance) {
        const int dx1 = px(a_) - px(p), dy1 = py(a_) - py(p);
        const int dx2 = px(i) - px(a_), dy2 = py(i) - py(a_);
        // On very short steps the whole-number coordinates make the direction too coarse to judge:
        // a step of (1, 1) points to 45 degrees and one of (1, 2) to about 63.
        if (shortcut && std::abs(dx1) <= 11 && std::abs(dy1) <= 11 && std::abs(dx2) <= 11 &&
            std::abs(dy2) <= 11)
            return false;
        // Directions are compared across 0 degrees by lifting the smaller one. From 355 to 5
        // becomes 355 to 365, a forward turn of 10; from 5 to 355 becomes 365 to 355, a turn back.
        double d1 = pointangle(dx1, dy1);
        double d2 = pointangle(dx2, dy2);
        if (d2 > 270 && d1 < 90)
            d1 += 360;
        else if (d1 > 270 && d2 < 90)
            d2 += 360;
        if (d1 > d2 + allowance || d2 - d1 > 180)
            return true;
        // The step into point i must run within 60 degrees of the tangent there.
        const double tangent = shapemath::normaliseangle(xlist.angle(i) + 90);
        const double lo = shapemath::normaliseangle(tangent - 60);
        const double hi = shapemath::normaliseangle(tangent + 60);
        const double d = shapemath::normaliseangle(d2);
        // The allowed range may wrap past 0. At an outline angle of 250 the tangent is 340 and the
        // range runs from 280 to 40, so d must be at least 280 or at most 40.
        const bool inside = lo <= hi ? (d >= lo && d <= hi) : (d >= lo || d <= hi);
        return !inside;
    };
    // Removes the point from all three lists together, which keeps their indexes in step.
    auto removeat = [this](int k) {
        radiilist.removeAt(k);
        xlist.removeAt(k);
        ylist.removeAt(k);
    };

    // i is always p + 2, so the step from p to p + 1 is compared with the one from p + 1 to i.
    // After a removal the indexes stay, because the next point has moved into place i; otherwise
    // both advance. Points 0 to 2 are taken as the starting direction.
    int p = 1;
    int i = 3;
    while (i < readcount()) {
        if (turnsback(p, p + 1, i, true, 2)) {
            removeat(i);
        } else {
            ++p;
            ++i;
        }
    }
    const int n = readcount();
    // Checks the closing step from the last point to point 0, which the loop does not reach, with
    // no allowance and no exception for short steps.
    if (n >= 3 && turnsback(n - 2, n - 1, 0, false, 0))
        removeat(0);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void tradiilist::drawshaperel(QPainter &canvas, int pleft, int ptop, int imwidth, int imheight, int eyecode,
                              bool ShowText)
{
    // With a pen one pixel wide drawRect reaches one pixel beyond the given size, so 1 is taken
    // off to keep the right and bottom edges inside.
    if (borderdraw && imwidth > 0 && imheight > 0)
        canvas.drawRect(QRect(pleft, ptop, imwidth - 1, imheight - 1));
    const int n = readcount();
    if (n == 0 || GridX <= 0 || GridY <= 0)
        return;
    // The smaller ratio fits the whole grid without distortion. A 400 x 200 picture with the
    // default grid of 8000 gives 0.025, so a radius of 3000 becomes 75 pixels.
    const double scale =
        std::min(static_cast<double>(imheight) / GridY, static_cast<double>(imwidth) / GridX);
    const int cx = pleft + imwidth / 2;
    const int cy = ptop + imheight / 2;
    const int m = eyecode == 1 ? -1 : 1;
    auto topoint = [&](double angle, double radius) {
        const double t = angle * degtorad;
        // Only x takes the mirror sign; y is subtracted because screen rows count downwards.
        return QPoint(cx + pix(std::cos(t) * m * radius * scale), cy - pix(std::sin(t) * radius * scale));
    };
    // Does not mirror by itself: callers put m into x where it is wanted.
    auto toscreen = [&](double x, double y) { return QPoint(cx + pix(x * scale), cy - pix(y * scale)); };

    // The outline's points, thinned evenly when there are more than the buffer holds.
    std::array<QPoint, maxdrawpoints> points;
    std::array<bool, maxdrawpoints> fixed;
    const int count = std::min(n, maxdrawpoints);
    const bool hasfixed = hasfixedarea();
    for (int k = 0; k < count; ++k) {
        // The product is taken in 64 bits as k x n may exceed an int. With 10002 entries k = 1
        // reads entry 2 and k = 5000 reads entry 10000.
        const int idx = count == n ? k : static_cast<int>(static_cast<long long>(k) * n / count);
        const double angle = extractangleelement(idx);
        points[k] = topoint(angle, extractradiuselement(idx));
        fixed[k] = hasfixed && infixedarea(angle);
    }
    const QPoint shift(pix(shiftx * scale), pix(shifty * scale));

    if (polygondraw) {
        canvas.save();
        canvas.setBrush(tocolor(shapecolor));
        canvas.setPen(QPen(tocolor(OutlineColor), OutlineWidth));
        canvas.drawPolygon(points.data(), count);
        canvas.restore();
        if (hasfixed) {
            canvas.save();
            QPen pen = canvas.pen();
            pen.setColor(tocolor(fixedcolor));
            canvas.setPen(pen);
            int k = 0;
            while (k < count) {
                if (!fixed[k]) {
                    ++k;
                    continue;
                }
                // A fixed stretch begins at the point before it, wrapping to the last point, so
                // the line leading into its first point gets the fixed colour too.
                QPoint from = (k == 0 ? points[count - 1] : points[k - 1]) + shift;
                while (k < count && fixed[k]) {
                    const QPoint to = points[k] + shift;
                    canvas.drawLine(from, to);
                    from = to;
                    ++k;
                }
            }
            canvas.restore();
        }
    } else {
        canvas.save();
        QPen pen = canvas.pen();
        // Starting from the last point closes the outline; each line takes the colour of the point
        // it ends at.
        QPoint from = points[count - 1] + shift;
        for (int k = 0; k < count; ++k) {
            pen.setColor(tocolor(fixed[k] ? fixedcolor : shapecolor));
            canvas.setPen(pen);
            const QPoint to = points[k] + shift;
            canvas.drawLine(from, to);
            from = to;
        }
        canvas.restore();
    }

    if (drawcross && n > 10) {
        const int len = pix(200 * scale);
        const QPoint c = toscreen(crossx, crossy);
        canvas.drawLine(c.x() - len, c.y(), c.x() + len, c.y());
        canvas.drawLine(c.x(), c.y() - len, c.x(), c.y() + len);
        if (drawinfo.hasdata && drawinfo.segmentwidth != 0) {
            // The inset changes side with the mirrored eye, while crossx is used as given. dropy
            // is subtracted because y points upwards in shape coordinates.
            const QPoint s = toscreen(static_cast<double>(crossx) + static_cast<double>(m) * drawinfo.insetx,
                                      static_cast<double>(crossy) - drawinfo.dropy);
            canvas.drawLine(s.x() - len, s.y() - len, s.x() + len, s.y() + len);
            canvas.drawLine(s.x() - len, s.y() + len, s.x() + len, s.y() - len);
            // Brings both units to hundredths: 28 becomes 2800, and 2800 stays. At a scale of
            // 0.025 half of that is 35 pixels.
            const double width =
                drawinfo.segmentwidth < 100 ? drawinfo.segmentwidth * 100.0 : drawinfo.segmentwidth;
            const int half = pix(width / 2 * scale);
            const int down = pix(500 * scale);
            canvas.drawLine(s.x() - half, s.y(), s.x() + half, s.y());
            canvas.drawLine(s.x() - half, s.y(), s.x() - half, s.y() + down);
            canvas.drawLine(s.x() + half, s.y(), s.x() + half, s.y() + down);
        }
    }

    if (drawcentring && n > 10) {
        canvas.drawLine(pleft, cy, pleft + imwidth, cy);
        canvas.drawLine(cx, cy - imheight / 4, cx, cy + imheight / 4);
    }

    if (!polygondraw && n > 10 && !drawedgeslist.isEmpty()) {
        canvas.save();
        QPen pen = canvas.pen();
        for (const QString &mark : std::as_const(drawedgeslist)) {
            const QStringList parts = mark.split(QLatin1Char(':'));
            // A mark with missing parts or an unreadable number is passed over, and the others are
            // still drawn.
            if (parts.size() < 3)
                continue;
            bool okangle = false, okradius = false, okcolour = false;
            const double angle = parts.at(0).trimmed().toDouble(&okangle);
            const int radius = parts.at(1).trimmed().toInt(&okradius);
            const int colour = parts.at(2).trimmed().toInt(&okcolour);
            if (!okangle || !okradius || !okcolour)
                continue;
            pen.setColor(tocolor(colour));
            canvas.setPen(pen);
            // Each mark runs outwards from its radius for 300 units along its own angle.
            canvas.drawLine(topoint(angle, radius), topoint(angle, static_cast<double>(radius) + 300));
        }
        canvas.restore();
    }

    if (!drawdrilllist.isEmpty()) {
        canvas.save();
        canvas.setPen(tocolor(drillcolor));
        canvas.setBrush(tocolor(drillcolor));
        const QChar shapeeye = drilleye == QLatin1Char('L') ? QLatin1Char('L') : QLatin1Char('R');
        // Each hole where it lies on the lens, mirrored with the outline when the outline is.
        const tlensoutline lens(*this, shapeeye);
        auto onscreen = [&](QPointF p) { return toscreen(m * p.x(), p.y()); };
        auto hole = [&](QPointF p, int diameter) {
            const int r = diameter / 2;
            // The factor m in the offset cancels the one in onscreen, so this corner lies to the
            // left on screen whether or not the shape is mirrored.
            const QPoint tl = onscreen(p + QPointF(-m * r, r));
            const QPoint br = onscreen(p + QPointF(m * r, -r));
            canvas.drawEllipse(QRect(tl, br).normalized());
        };
        for (const QString &line : std::as_const(drawdrilllist)) {
            drilllinedefn d;
            d.clear();
            d.decodedrill(line);
            QPointF start, end;
            // Leaves out holes without a size and those the lens does not carry or cannot place.
            if (d.diameter <= 0 || !lens.carries(d) || !lens.place(d, start, end))
                continue;
            // A slot is every circle from its start to its end: a stroke of the hole's diameter with
            // round ends.
            hole(start, d.diameter);
            const QPoint from = onscreen(start);
            const QPoint to = onscreen(end);
            // Compared in pixels, so a slot too short to show at this scale is drawn as a single
            // circle.
            if (from != to) {
                hole(end, d.diameter);
                // Halving and doubling repeats the whole-number radius used by hole, so the stroke
                // is as wide as its end circles: a diameter of 25 gives 24 in both. The width is
                // kept to at least one pixel.
                QPen slot(tocolor(drillcolor), std::max(1.0, (d.diameter / 2) * 2 * scale), Qt::SolidLine,
                          Qt::RoundCap);
                canvas.save();
                canvas.setPen(slot);
                canvas.drawLine(from, to);
                canvas.restore();
            }
        }
        canvas.restore();
    }

    if (ShowText && a > 0 && b > 0) {
        canvas.save();
        QFont font = canvas.font();
        font.setPointSize(7);
        canvas.setFont(font);
        // The background behind the letters keeps the size readable over lines already drawn.
        canvas.setBackgroundMode(Qt::OpaqueMode);
        canvas.setBackground(tocolor(shapecolor));
        canvas.setPen(Qt::black);
        // a and b are hundredths, so 5200 and 3800 are shown as 52.00x38.00.
        const QString text =
            QString::number(a / 100.0, 'f', 2) + QLatin1Char('x') + QString::number(b / 100.0, 'f', 2);
        canvas.drawText(QRect(0, 0, imwidth, imheight), Qt::AlignCenter, text);
        canvas.restore();
    }
}

void tradiilist::drawshape(QPainter &canvas, int imwidth, int imheight, int eyecode, bool ShowText)
{
    drawshaperel(canvas, 0, 0, imwidth, imheight, eyecode, ShowText);
}

// Draws the one shape twice in squares of the picture's height, as it is at the left edge and
// mirrored at the right. In a 600 x 200 picture the second square starts at 400; a width below
// twice the height makes them overlap. borderdraw stays off on the shape afterwards.
void tradiilist::drawbotheyes(QPainter &canvas, int imwidth, int imheight)
{
    borderdraw = false;
    drawshaperel(canvas, 0, 0, imheight, imheight, 0, false);
    drawshaperel(canvas, imwidth - imheight, 0, imheight, imheight, 1, false);
}

// ---------------------------------------------------------------------------------------------
// Pictures

bool tradiilist::makejpeg(int imwidth, int imheight, const QString &jpegfilename, int eyecode, int quality)
{
    // Unlike saveasjpeg this draws and writes on every call, without the size text.
    if (!validpicturesize(imwidth, imheight) || jpegfilename.isEmpty())
        return false;
    const QImage image = renderpicture(*this, imwidth, imheight, eyecode, false);
    if (image.isNull())
        return false;
    const QByteArray bytes = encodejpeg(image, quality);
    if (bytes.isEmpty())
        return false;
    if (savepicture(bytes, jpegfilename))
        return true;
    // Tried once more after a moment. A picture that cannot be written under its own name is said
    // not written: under another name nobody would find it.
    platform::clock().sleep(100);
    return savepicture(bytes, jpegfilename);
}

bool tradiilist::saveasjpeg(int imwidth, int imheight, int eyecode, const QString &jpegfilename,
                            bool ShowText, int quality)
{
    if (!validpicturesize(imwidth, imheight) || jpegfilename.isEmpty())
        return false;
    // The picture is remade whenever anything it is drawn from has changed, not only the outline's length.
    QByteArray content;
    {
        QDataStream out(&content, QIODevice::WriteOnly);
        // A new setting that affects the drawing must be added here as well, or a change of it
        // alone would leave the old picture in place.
        out << radiilist.texts() << imwidth << imheight << eyecode << ShowText << quality << a << b
            << polygondraw << borderdraw << drawcross << drawcentring << shapecolor << OutlineColor
            << OutlineWidth << fixedcolor << drillcolor << drilleye << GridX << GridY << crossx << crossy
            << drawinfo.hasdata << drawinfo.insetx << drawinfo.dropy << drawinfo.segmentwidth << shiftx
            << shifty << fixstart << fixend << drawedgeslist << drawdrilllist;
    }
    const QByteArray key = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    const int c = circ();
    // The file must also still exist, so a picture deleted in the meantime is made again.
    if (jpegfilename == lastjpegname && c == lastjpegcirc && key == lastjpegkey &&
        QFileInfo::exists(jpegfilename))
        return true;
    const QImage image = renderpicture(*this, imwidth, imheight, eyecode, ShowText);
    if (image.isNull())
        return false;
    if (!savepicture(encodejpeg(image, quality), jpegfilename))
        return false;
    // Remembered only after a successful write, so a failed one is tried again on the next call.
    lastjpegname = jpegfilename;
    lastjpegcirc = c;
    lastjpegkey = key;
    return true;
}

bool tradiilist::saveaspng(int imwidth, int imheight, int eyecode, const QString &pngfilename, bool ShowText)
{
    if (!validpicturesize(imwidth, imheight) || pngfilename.isEmpty())
        return false;
    // No key is kept for PNG pictures, so each call draws and writes anew.
    const QImage image = renderpicture(*this, imwidth, imheight, eyecode, ShowText);
    if (image.isNull())
        return false;
    return savepicture(encodepng(image), pngfilename);
}

bool saveimageasjpeg(const QImage &image, const QString &jpegfilename, int quality)
{
    if (image.isNull() || jpegfilename.isEmpty())
        return false;
    return savepicture(encodejpeg(image, quality), jpegfilename);
}
