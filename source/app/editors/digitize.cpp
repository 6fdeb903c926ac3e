// The on-screen digitizer's work.

#include "app/editors/digitize.h"
#include "app/jobfamily.h"

#include "app/tracenaming.h"
#include "app/typedvalue.h"
#include "app/userconst.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

tdigitizer::tdigitizer()
{
    clear();
}

QString tdigitizer::instruction(int mode)
{
    switch (mode) {
    case centre:
        return QStringLiteral("Click on centre of the shape");
    case points:
        return QStringLiteral("Click on points around the shape, when complete MARK or click on top panel");
    case nasal:
        return QStringLiteral("Click on the nasal side and then MARK orclick on the top panel");
    case calstarta:
        return QStringLiteral("Click on start of horizontal line of 50mm and then MARK");
    case calenda:
        return QStringLiteral("Click on end of 50mm horizontal line and then MARK");
    case calstartb:
        return QStringLiteral("Click on start of vertical line of 50mm and then MARK");
    case calendb:
        return QStringLiteral("Click on end of 50mm vertical line and then MARK");
    default:
        return QString();
    }
}

int tdigitizer::slotfor(int x, int y) const
{
    const double a = pointangle(origscreencentx - x, origscreencenty - y);
    const int slot = static_cast<int>(std::nearbyint(a * slotcount / 360.0));
    // 359.9 degrees and up rounds to 1800: the same direction as 0 degrees.
    return slot >= slotcount || slot < 0 ? 0 : slot;
}

void tdigitizer::recordpoint(int x, int y)
{
    const int slot = slotfor(x, y);
    pixelsx[size_t(slot)] = x;
    pixelsy[size_t(slot)] = y;
    lastmousex = x;
    lastmousey = y;
}

int tdigitizer::pointcount() const
{
    int n = 0;
    for (const int x : pixelsx)
        n += x != 0 ? 1 : 0;
    return n;
}

tdigitizer::tclick tdigitizer::click(int x, int y)
{
    switch (currentmode) {
    case centre:
        screencentx = origscreencentx = x;
        screencenty = origscreencenty = y;
        currentmode = points;
        return tclick::centre;
    case points:
        recordpoint(x, y);
        recordingmouse = true;
        return tclick::point;
    case nasal:
        righteye = x > screencentx;
        eyetext = righteye ? QStringLiteral("Right") : QStringLiteral("Left");
        nosetobeinput = false;
        return tclick::eye;
    case calstarta:
        starta = QPoint(x, y);
        return tclick::calibration;
    case calenda:
        enda = QPoint(x, y);
        return tclick::calibration;
    case calstartb:
        startb = QPoint(x, y);
        return tclick::calibration;
    case calendb:
        endb = QPoint(x, y);
        return tclick::calibration;
    default:
        return tclick::none;
    }
}

bool tdigitizer::drag(int x, int y)
{
    if (!recordingmouse || currentmode != points)
        return false;
    if (std::abs(x - lastmousex) <= 2 && std::abs(y - lastmousey) <= 2)
        return false;
    recordpoint(x, y);
    return true;
}

void tdigitizer::mark()
{
    message.clear();
    switch (currentmode) {
    case points:
        if (build())
            currentmode = nasal;
        break;
    case nasal:
        if (!nosetobeinput)
            currentmode = details;
        break;
    case calstarta:
        currentmode = calenda;
        break;
    case calenda:
        currentmode = calstartb;
        break;
    case calstartb:
        currentmode = calendb;
        break;
    case calendb: {
        // A line whose end was not clicked, or that has no length across (horizontal) or down
        // (vertical), measures nothing: the scale every later shape is proposed by stays as it was.
        const bool clicked =
            starta.x() != notset && enda.x() != notset && startb.x() != notset && endb.x() != notset;
        if (!clicked || starta.x() == enda.x() || startb.y() == endb.y()) {
            message = programmessage(QStringLiteral(
                "Both 50mm lines must be clicked at their start and end: the scale was not changed."));
        } else {
            scalinga = std::abs(starta.x() - enda.x()) / 5000.0;
            scalingb = std::abs(startb.y() - endb.y()) / 5000.0;
            // The scale holds for this window; one not kept is said, or the next window proposes
            // sizes by the old scale unawares.
            if (!savescaling())
                message = settingsnotsaved();
        }
        clear();
        break;
    }
    default:
        break;
    }
}

bool tdigitizer::build()
{
    report(QStringLiteral("FindExtraPoints"));
    pixelslist = tradiilist();
    screencentx = origscreencentx;
    screencenty = origscreencenty;
    for (int i = 0; i < slotcount; ++i) {
        if (pixelsx[size_t(i)] == 0)
            continue;
        const int x = pixelsx[size_t(i)] - origscreencentx;
        const int y = origscreencenty - pixelsy[size_t(i)];
        const double a = pointangle(x, y);
        pixelslist.xlist.add(a, x);
        pixelslist.ylist.add(a, y);
    }
    pixelslist.xlist.sort();
    pixelslist.ylist.sort();
    pixelslist.makeradiilistfromxy();
    if (pixelslist.readcount() < 10) {
        message = programmessage(QStringLiteral("Insufficient number of points"));
        pixelslist = tradiilist();
        return false;
    }
    pixelslist.makexylists();
    straightlineresample = false;
    midwayresample = true;
    pixelslist.smoothingout = true;
    pixelslist.smoothout();
    pixelslist.centreshape();
    screencentx -= pixelslist.centreadiff;
    screencenty += pixelslist.centrebdiff;
    while (pixelslist.readcount() > 0 && pixelslist.readcount() < 128)
        pixelslist.convertshape(pixelslist.readcount() * 2);
    pixelslist.smoothingout = false;
    pixelslist.centreshape();
    pixelslist.findabed();
    nosetobeinput = true;
    return true;
}

void tdigitizer::recalculate()
{
    pixelslist = tradiilist();
    currentmode = points;
    recordingmouse = false;
}

void tdigitizer::clear()
{
    report(QStringLiteral("ClearDisplay"));
    currentmode = centre;
    starta = enda = startb = endb = QPoint(notset, notset);
    eyetext.clear();
    pixelsx.fill(0);
    pixelsy.fill(0);
    pixelslist = tradiilist();
    screencentx = screencenty = origscreencentx = origscreencenty = notset;
    recordingmouse = false;
    lastmousex = lastmousey = notset;
    nosetobeinput = true;
    righteye = false;
}

void tdigitizer::startcalibration()
{
    clear();
    currentmode = calstarta;
}

namespace
{

// Pixels at the scale, in hundredths; a scale of 0 counts as 1. A scale that no calibration gives
// (read from the settings file) proposes at most a size the checks refuse, never past an int.
int proposedsize(int pixels, double scale)
{
    constexpr double largest = 99999999;
    const double size = pixels / (scale == 0 ? 1 : scale);
    if (!std::isfinite(size))
        return size < 0 ? -int(largest) : int(largest);
    return static_cast<int>(std::nearbyint(std::clamp(size, -largest, largest)));
}

} // namespace

int tdigitizer::proposedwidth() const
{
    return proposedsize(pixelslist.a, scalinga);
}

int tdigitizer::proposeddepth() const
{
    return proposedsize(pixelslist.b, scalingb);
}

int tdigitizer::roundtohalfmm(int hundredths)
{
    return static_cast<int>(std::nearbyint(hundredths / 50.0)) * 50;
}

namespace
{

// A size typed in half millimetres between minimum and maximum: first read as any typed length, so a
// typo is named as such; then its limits and steps.
bool validsize(const char *caption, const QString &text, QString &msg, double minimum, double maximum)
{
    const ttypedvalue typed = readtypedvalue(tvaluekind::length, QString::fromLatin1(caption), text);
    if (!typed.accepted) {
        msg = typed.message;
        return false;
    }
    int code = 0;
    const bool ok = validatenumbervalue(typed.hundredths / 100.0, code, minimum, maximum, 0.5);
    const auto number = [](double value) {
        return QString::number(value).replace(QLatin1Char('.'),
                                              platform::userFormatSettings().decimalSeparator);
    };
    const QString reasons[] = {QString(), QString(), QStringLiteral("Below Minimum value ") + number(minimum),
                               QStringLiteral("Above Maximum value ") + number(maximum),
                               QStringLiteral("In Wrong steps ") + number(0.5)};
    msg = ok ? QString() : QString::fromLatin1(caption) + QLatin1Char(' ') + reasons[std::clamp(code, 0, 4)];
    return ok;
}

} // namespace

bool tdigitizer::validwidth(const QString &text, QString &msg)
{
    return validsize("Width", text, msg, 30, 80);
}

bool tdigitizer::validdepth(const QString &text, QString &msg)
{
    return validsize("Depth", text, msg, 20, 80);
}

bool tdigitizer::validdbl(const QString &text, QString &msg)
{
    return validsize("DBL", text, msg, 1, 30);
}

int tdigitizer::typedsize(const QString &text)
{
    return readtypedvalue(tvaluekind::length, QString(), text).hundredths;
}

int tdigitizer::tracepoints(const QString &text, QString &message)
{
    const QString caption = QStringLiteral("POINTS");
    const ttypedvalue typed = readtypedvalue(tvaluekind::count, caption, text);
    if (typed.accepted && (typed.hundredths == 0 || typed.hundredths >= fewesttracepoints))
        return typed.hundredths;
    message = typed.accepted
                  ? readtypedvalue(tvaluekind::count,
                                   tvaluerange{fewesttracepoints, valuerange(tvaluekind::count).highest},
                                   caption, text)
                        .message
                  : typed.message;
    return 0;
}

QStringList tdigitizer::makejob(int width, int depth, int dblhundredths, int npoints, bool comma) const
{
    tradiilist shape = pixelslist;
    shape.findabed();
    if (shape.a > 0) {
        const double factor = double(width) / shape.a;
        tradiilist scaled;
        for (int i = 0; i < shape.readcount(); ++i)
            scaled.addradiilist(shape.extractangleelement(i),
                                static_cast<int>(std::nearbyint(shape.extractradiuselement(i) * factor)));
        shape = scaled;
    }
    shape.makexylists();
    shape.centreshape();
    // A trace of fewer points is no trace at all: the job would be written without its shape.
    const int n = npoints >= fewesttracepoints ? npoints : 128;
    shape.convertshape(n);
    shape.centreshape();
    shape.amendshape(width, depth);
    shape.centreshape();
    shape.amendshape(width, depth);
    shape.dbl = dblhundredths;
    shape.findabed();

    // Screen x runs to the right, as a job's x: a nasal side clicked right of the centre is at +x,
    // where every job has the right eye's nasal side. So the outline as drawn is the right eye's,
    // and with the nasal side on the left it is the left eye's.
    tradiilist right, left;
    if (righteye) {
        right = shape;
        left.mirrorshape(shape);
    } else {
        left = shape;
        right.mirrorshape(shape);
    }
    right.trcfmtstr = QStringLiteral("1;%1;E;R;P").arg(n);
    left.trcfmtstr = QStringLiteral("1;%1;E;L;P").arg(n);

    // The heading records in this order, then the two traces: the traces are made on their own and
    // appended, so they never land between the heading records. The DBL is the heading's record only.
    QStringList records{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=\"?\""), QStringLiteral("DO=B"),
                        QStringLiteral("ZTILT=0"),
                        QStringLiteral("DBL=") + hundredthstodotstr(dblhundredths)};
    right.dbl = left.dbl = 0;
    QStringList traces;
    tradiilist::passradiilisttoomalist2(traces, &right, &left, true);
    records += traces;
    if (comma)
        for (QString &record : records)
            record.replace(QLatin1Char('.'), QLatin1Char(','));
    return records;
}

QString tdigitizer::outputfile(const QString &outputname, const QString &job)
{
    // The Job field is the job's reference: named as every job of the trace list, so a "/" or ".."
    // never leaves the folder.
    // A reference too long for a job name is refused at OK, never cut here.
    const QString name = encodetracename(job);
    QString path = name.isEmpty() ? QString() : outputname;
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        path += name + QStringLiteral(".oma");
    if (path.isEmpty())
        path = getlocalfolder() + QStringLiteral("Lastdraw.oma");
    return path;
}

int tdigitizer::writejob(const QString &path, const QStringList &records, bool replace, QStringList *said)
{
    tomafileobj oma;
    oma.omalist = records;
    oma.listtoomastr();
    // A job replaced takes its twins along: the shape drawn is a job of its own. The folder may be
    // one the program's start never looks at: a family move a kill cut short there is finished (or put
    // back) first, so no job stands without its twins and no twin waits for the next job of its name.
    finishjobfamilymoves(QFileInfo(path).absolutePath(), said);
    const QByteArray bytes = oma.filebytes();
    return writejobfamily(path, &bytes, {}, replace).code;
}

QString tdigitizer::logname()
{
    return getfilesfolder() + QFileInfo(getexename()).completeBaseName() + QStringLiteral(".log");
}

void tdigitizer::report(const QString &text)
{
    if (!hascommandlineoption(QStringLiteral("DEBUG")))
        return;
    QDir().mkpath(getfilesfolder());
    QFile log(logname());
    if (log.open(QIODevice::Append))
        log.write((platform::clock().now().toString(QStringLiteral("HHmmss")) + QStringLiteral(": ") + text +
                   QStringLiteral("\r\n"))
                      .toLocal8Bit());
}

QStringList tdigitizer::reportlines() const
{
    QStringList lines{inttostrsafe(origscreencentx), inttostrsafe(origscreencenty)};
    for (int i = 0; i < slotcount; ++i)
        lines << inttostrsafe(pixelsx[size_t(i)]) + QLatin1Char(';') + inttostrsafe(pixelsy[size_t(i)]);
    return lines;
}

QString tdigitizer::settingsfile()
{
    return getlocalfolder() + QStringLiteral("Morlaxen.ini");
}

void tdigitizer::readscaling(bool &comma)
{
    const platform::IniFile ini(settingsfile());
    scalinga = ini.readFloat(QStringLiteral("Scaling"), QStringLiteral("X"), scalinga);
    scalingb = ini.readFloat(QStringLiteral("Scaling"), QStringLiteral("Y"), scalingb);
    comma = ini.readBool(QStringLiteral("Options"), QStringLiteral("NavComma"), false);
}

QString tdigitizer::settingsnotsaved()
{
    return programmessage(QStringLiteral("Settings not saved: %1")).arg(settingsfile());
}

bool tdigitizer::savescaling() const
{
    QDir().mkpath(getlocalfolder());
    return savescaling(settingsfile(), scalinga, scalingb);
}

bool tdigitizer::savescaling(const QString &file, double x, double y)
{
    platform::IniFile ini(file);
    // X and Y in one save: a program stopped part way leaves the scale before, never one of each.
    platform::IniUpdate whole(ini, false);
    const bool savedx = ini.writeFloat(QStringLiteral("Scaling"), QStringLiteral("X"), x);
    const bool savedy = ini.writeFloat(QStringLiteral("Scaling"), QStringLiteral("Y"), y);
    return whole.finish() && savedx && savedy;
}

bool tdigitizer::savecomma(bool comma)
{
    QDir().mkpath(getlocalfolder());
    platform::IniFile ini(settingsfile());
    return ini.writeBool(QStringLiteral("Options"), QStringLiteral("NavComma"), comma);
}
