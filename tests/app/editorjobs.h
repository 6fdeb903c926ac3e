#pragma once
// Jobs for the editor tests: an egg-shaped frame (its four sides differ) written as a job file; a
// driver for the windows the editors open modally.

#include "foundation/ui/dialogs.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QDialog>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>

namespace editorjobs
{

// An ellipse of box width a and height b (hundredths) with its right side (0 degrees) pushed out by
// bulge, in n even steps.
inline tradiilist eggshape(int a, int b, int bulge = 150, int n = 200)
{
    tradiilist s;
    for (int i = 0; i < n; ++i) {
        const double t = i * 360.0 / n;
        const double r = t * M_PI / 180.0;
        const double ca = std::cos(r) / (a / 2.0);
        const double sb = std::sin(r) / (b / 2.0);
        double radius = 1.0 / std::sqrt(ca * ca + sb * sb);
        if (std::cos(r) > 0)
            radius += bulge * std::cos(r) * std::cos(r);
        s.addradiilist(t, static_cast<int>(std::lround(radius)));
    }
    s.findabed();
    return s;
}

// The records of a job with the shapes given (nullptr: no such eye) and extra records after DBL.
inline QStringList jobrecords(tradiilist *right, tradiilist *left, const QStringList &extra = {})
{
    QStringList list{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=123"), QStringLiteral("DBL=18.00")};
    list += extra;
    tradiilist::passradiilisttoomalist2(list, right, left, true);
    return list;
}

inline bool writerecords(const QString &path, const QStringList &records)
{
    tomafileobj job;
    job.omalist = records;
    job.listtoomastr();
    return job.writeomafile(path);
}

inline QByteArray filebytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList filerecords(const QString &path)
{
    tomafileobj job;
    job.readomafile(path);
    job.omastrtolist();
    return job.omalist;
}

// Shows the forms the windows open modally and lets the test work in them as the user would. Questions
// and messages are recorded; a question takes the next queued answer, else OK.
class formdriver : public dialogprovider
{
public:
    std::function<void(QDialog *)> work;
    QStringList messages;
    QList<int> answers;

    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        return answers.isEmpty() ? mrok : answers.takeFirst();
    }
    int showblocked(QWidget *, QDialog *dialog) override
    {
        dialog->show();
        if (work)
            work(dialog);
        if (dialog->isVisible())
            dialog->reject();
        return dialog->result();
    }
};

// Shows the modal windows and looks at each while it is up; every question is cancelled.
class lookingdialogs : public dialogprovider
{
public:
    std::function<void(QDialog *)> look;
    int execute(tdialogrequest &) override { return mrcancel; }
    int showblocked(QWidget *, QDialog *dialog) override
    {
        dialog->show();
        if (look)
            look(dialog);
        dialog->hide();
        return mrcancel;
    }
};

} // namespace editorjobs
