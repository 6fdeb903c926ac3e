// Last-trace pictures and 128-point summaries.

#include "app/tracesummary.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "platform/codepage.h"
#include "tracedata/radiilist.h"

namespace
{

// Turns the two shapes of one job file into pictures and text summaries. writelasttrace loads both
// eyes, draws those that have radii, then picks one shape, resamples it and sends its box size and
// radii text through summarylines to writelines. A failed write is noted by name in the result and
// the remaining files are still tried.
bool writelines(const QStringList &lines, const QString &path)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return writebytestofile(platform::toAnsi(text), path);
}

} // namespace

QStringList summarylines(int boxwidth, int boxheight, const QString &dbl, bool pattern,
                         const QString &radiitext)
{
    QStringList lines{hundredthstodotstr(boxwidth),
                      hundredthstodotstr(boxheight),
                      dbl,
                      QString::number(summarypoints),
                      pattern ? QStringLiteral("Outside") : QStringLiteral("Inside"),
                      QStringLiteral("Right")};
    // Empty parts are kept by split, so a trailing ";" in the radii text gives an empty last line.
    lines << radiitext.split(QLatin1Char(';'));
    return lines;
}

lasttraceresult writelasttrace(const QString &jobpath, const QString &folder, int pixels, const QString &dbl)
{
    lasttraceresult result;
    tradiilist shown;
    tradiilist right;
    tradiilist left;
    shown.extractradiilistfromomafile2(jobpath, &right, &left, true);

    tradiilist summary;
    bool hassummary = false;
    if (right.readcount() > 0) {
        QString name = folder + lasttracerightname;
        result.rightpicture = right.makejpeg(pixels, pixels, name, 0);
        if (!result.rightpicture)
            result.failures << name;
        summary = right;
        hassummary = true;
    }
    if (left.readcount() > 0) {
        QString name = folder + lasttraceleftname;
        result.leftpicture = left.makejpeg(pixels, pixels, name, 0);
        if (!result.leftpicture)
            result.failures << name;
        if (!hassummary) {
            // The summary names its side as "Right" whatever the source, so a lone left shape has
            // to be mirrored first.
            summary.mirrorshape(left);
            hassummary = true;
        }
    }
    if (!hassummary)
        return result;

    // Resampling comes before the box size and both radii texts are read, so they describe the
    // same shape as the point count in the summary.
    summary.convertshape(summarypoints);
    summary.findabed();
    const bool pattern = summary.patterntrace();
    const QString plain = summary.makeradiistr(false);
    // Without radii text neither summary is written; summaries stays false and failures gains no
    // entry for them.
    if (plain.isEmpty())
        return result;
    const QString absolute = folder + lasttrace128name;
    const QString differential = folder + lasttrace128dname;
    const bool wroteabsolute = writelines(summarylines(summary.a, summary.b, dbl, pattern, plain), absolute);
    if (!wroteabsolute)
        result.failures << absolute;
    const bool wrotedifferential = writelines(
        summarylines(summary.a, summary.b, dbl, pattern, summary.makeradiistr(true)), differential);
    if (!wrotedifferential)
        result.failures << differential;
    // True only when both files were written; one alone still counts as not done.
    result.summaries = wroteabsolute && wrotedifferential;
    return result;
}
