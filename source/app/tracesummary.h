#pragma once
// The last-trace pictures and the 128-point summaries written beside the job files after every trace:
// lasttrace_right.jpg, lasttrace_left.jpg, lasttrace128.txt and lasttrace128d.txt.

#include <QString>
#include <QStringList>

class tradiilist;

inline const QString lasttracerightname = QStringLiteral("lasttrace_right.jpg");
inline const QString lasttraceleftname = QStringLiteral("lasttrace_left.jpg");
inline const QString lasttrace128name = QStringLiteral("lasttrace128.txt");
inline const QString lasttrace128dname = QStringLiteral("lasttrace128d.txt");
inline constexpr int summarypoints = 128;

// The lines of a summary file: box width A and box height B in millimetres with two decimals (from
// hundredths), the DBL (an empty line for none), "128", "Inside" or "Outside" (a pattern trace), "Right",
// then the radii text split at ";", one field per line.
QStringList summarylines(int boxwidth, int boxheight, const QString &dbl, bool pattern,
                         const QString &radiitext);

// What writelasttrace did.
struct lasttraceresult {
    bool rightpicture = false;
    bool leftpicture = false;
    bool summaries = false;
    QStringList failures; // files that could not be written
};

// Reads the job file's right and left shapes and writes, into folder (ending in "/"): each eye's picture
// (pixels square) when that eye has radii, and both summaries from the right shape resampled to 128
// radii, or from the mirror image of the left shape when there is no right one.
lasttraceresult writelasttrace(const QString &jobpath, const QString &folder, int pixels, const QString &dbl);
