#pragma once
// Job records as a tracer sends them, for the capture tests: an elliptical frame traced in ASCII radii.

#include "app/tracerfm.h"
#include "foundation/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cmath>

namespace capturejobs
{

// One eye's radii at n equal steps of an ellipse of the given box (hundredths); the left eye is the
// right one mirrored.
inline QList<int> ellipseradii(int n, int boxwidth, int boxheight, bool lefteye)
{
    QList<int> radii;
    const double a = boxwidth / 2.0;
    const double b = boxheight / 2.0;
    for (int k = 0; k < n; ++k) {
        double angle = 2.0 * M_PI * k / n;
        if (lefteye)
            angle = M_PI - angle;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        radii << int(std::nearbyint(a * b / std::sqrt(b * b * c * c + a * a * s * s)));
    }
    return radii;
}

// TRCFMT and R records of one eye, ten radii a line.
inline QStringList eyerecords(bool lefteye, int boxwidth, int boxheight, int points = 400)
{
    QStringList records{QStringLiteral("TRCFMT=1;%1;E;%2;F").arg(points).arg(lefteye ? 'L' : 'R')};
    const QList<int> radii = ellipseradii(points, boxwidth, boxheight, lefteye);
    for (int i = 0; i < radii.size(); i += 10) {
        QStringList line;
        for (int j = i; j < qMin(i + 10, int(radii.size())); ++j)
            line << QString::number(radii.at(j));
        records << QStringLiteral("R=") + line.join(QLatin1Char(';'));
    }
    return records;
}

struct jobshape {
    bool right = true;
    bool left = true;
    int boxwidth = 5000;
    int boxheight = 3400;
};

// A job's records: JOB (when given), DBL (when given), then the traced eyes.
inline QStringList jobrecords(const QString &job, const QString &dbl, const jobshape &shape = {})
{
    QStringList records;
    if (!job.isNull())
        records << QStringLiteral("JOB=") + job;
    if (!dbl.isNull())
        records << QStringLiteral("DBL=") + dbl;
    if (shape.right)
        records << eyerecords(false, shape.boxwidth, shape.boxheight);
    if (shape.left)
        records << eyerecords(true, shape.boxwidth, shape.boxheight);
    return records;
}

inline bool writejob(const QString &path, const QStringList &records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &record : records)
        file.write(record.toLatin1() + "\r\n");
    return true;
}

inline QStringList readlines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The trace viewer as the window opens it: each job it was asked to show, and the title it gave.
class viewerrecorder : public TTracerfm::traceeditorwindows
{
public:
    int shapeeditor(const QString &, const QString &, const QString &, const QString &) override
    {
        return mrcancel;
    }
    int drilleditor(const QString &, const QString &) override { return mrcancel; }
    int drilleeditor(const QString &, const QString &) override { return mrcancel; }
    void traceviewer(const QString &path, const QString &caption, const QString &, const QString &) override
    {
        shown << QFileInfo(path).fileName();
        captions << caption;
    }
    int digitizer(const QString &) override { return mrcancel; }
    QStringList shown;
    QStringList captions;
};

} // namespace capturejobs
