/*
 * Names the control folder and its job files, and decides whether a day's trace agrees with the
 * master. checkcontrolshape runs the chain: it builds both paths, looks for the files and calls
 * comparecircumference, which measures each with readcontrolmeasures and hands the numbers to
 * comparecontrolmeasures. Nothing is kept in memory between calls; what carries over is the files
 * in the folder. establishcontrolfolder and makedailyshapename can erase some of them.
 */
#include "app/pages/controlshapes.h"

#include "app/labsettings.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "platform/filelookup.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace
{

// An empty folder stays empty; with a slash added, a relative name would become one at the root.
QString slashed(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QStringList omafiles(const QString &folder, const QString &mask)
{
    QStringList names;
    listfiles(folder, mask, &names);
    for (QString &name : names)
        name = QFileInfo(name).fileName();
    return names;
}

} // namespace

QStringList controlfolders(const QString &localfolder, const QString &commonfolder)
{
    // establishcontrolfolder relies on this order, taking the local folder by first() and the
    // common one by last().
    QStringList folders{slashed(localfolder) + QLatin1String(controlfoldername) + QLatin1Char('/')};
    if (!commonfolder.isEmpty())
        folders << slashed(commonfolder) + QLatin1String(controlfoldername) + QLatin1Char('/');
    return folders;
}

QString establishcontrolfolder(const QString &localfolder, const QString &commonfolder, const QString &choice)
{
    const QStringList folders = controlfolders(localfolder, commonfolder);
    const QString local = folders.first();
    QDir().mkpath(local);
    if (choice.compare(QLatin1String("0"), Qt::CaseInsensitive) != 0 || commonfolder.isEmpty())
        return local;
    const QString shared = folders.last();
    // A shared folder that exists already ends the work here, so local shapes move only in the
    // call that finds it missing.
    if (QFileInfo(shared).isDir())
        return shared;
    if (!QDir().mkpath(shared) && QFileInfo(commonfolder).isDir())
        QDir(commonfolder).mkdir(QLatin1String(controlfoldername));
    // The disk is asked, not the results of the two attempts, so a folder another user has just
    // made counts too.
    if (!QFileInfo(shared).isDir())
        return local;
    purgeoldfiles(local, QStringLiteral("*.oma"), controlpurgedays);
    for (const QString &name : omafiles(local, QStringLiteral("*.oma"))) {
        // 0 means the copy succeeded; after any other result the local file stays.
        if (copyfileblocks(local + name, shared + name) == 0)
            erasediskfile(local + name);
    }
    return shared;
}

QString makemastershapename(const QString &folder)
{
    return slashed(folder) + QLatin1String(mastershapename);
}

QString controldateid(const QDate &date)
{
    return date.toString(QStringLiteral("yyMMdd"));
}

// Reads the first six characters, so a whole file name will do: "250314_Daily.oma" parses as 1925
// and becomes 14 March 2025.
QDate controldatefromid(const QString &dateid)
{
    if (dateid.size() < 6)
        return {};
    const QDate date = QDate::fromString(dateid.left(6), QStringLiteral("yyMMdd"));
    // Two-digit years are of this century.
    return date.isValid() ? date.addYears(100) : date;
}

QString makedailyshapename(const QString &folder, const QString &dateid, const QString &controldays)
{
    const QString base = slashed(folder);
    const QString asked = base + dateid + QStringLiteral("_Daily.oma");
    if (controldays.isEmpty())
        return asked;
    purgeoldfiles(base, QStringLiteral("*.oma"), controlpurgedays);
    QString newest;
    for (const QString &name : omafiles(base, QStringLiteral("*daily*.oma"))) {
        // Digits in year, month, day order sort as text the way their dates do.
        if (newest.isEmpty() || name.left(6) > newest.left(6))
            newest = name;
    }
    const QDate askeddate = controldatefromid(dateid);
    const QDate newestdate = controldatefromid(newest);
    if (newest.isEmpty() || !askeddate.isValid() || !newestdate.isValid())
        return asked;
    // The limit day itself is too old: asked for 250314 with 7 control days, a newest shape of
    // 250308 is used, one of 250307 is not. One dated after the asked day qualifies too.
    if (newestdate > askeddate.addDays(-strtointsafe(controldays)))
        return base + newest;
    return asked;
}

ttypedvalue readcontroltolerance(const QString &text)
{
    // The lower bound of 1 matters to comparecontrolmeasures: with a tolerance of 0 even equal
    // circumferences would fail its >= test.
    return readtypedvalue(tvaluekind::length, {1, controltolerancemax}, QStringLiteral("Tolerance"), text);
}

int controltolerance(const QString &text)
{
    const ttypedvalue t = readcontroltolerance(text);
    return t.accepted ? t.hundredths : controltolerancemax;
}

bool readcontrolmeasures(const QString &path, tcontrolmeasures &m)
{
    tradiilist shown;
    tradiilist right;
    tradiilist left;
    if (!QFileInfo(platform::findPath(path)).isFile())
        return false;
    shown.extractradiilistfromomafile2(path, &right, &left, true);
    for (tradiilist *shape : {&right, &left}) {
        // A box side of 0 counts as not given by the file, so the box is worked out from the
        // shape.
        if (shape->a == 0 || shape->b == 0)
            shape->findabed();
    }
    m.circright = right.circ();
    m.circleft = left.circ();
    m.aright = right.a;
    m.aleft = left.a;
    m.bright = right.b;
    m.bleft = left.b;
    return true;
}

namespace
{

// "Circumference differs: right 0.45 mm, left 0.00 mm (tolerance 0.30 mm)".
QString differencetext(const char *measure, int right, int left, int tolerance)
{
    return QLatin1String(measure) + QStringLiteral(" differs: right ") + hundredthstodotstr(right) +
           QStringLiteral(" mm, left ") + hundredthstodotstr(left) + QStringLiteral(" mm (tolerance ") +
           hundredthstodotstr(tolerance) + QStringLiteral(" mm)");
}

} // namespace

// Stops at the first measure that fails, so reason names just that one and the log lacks the later
// lines. On success reason is left alone.
bool comparecontrolmeasures(const tcontrolmeasures &master, const tcontrolmeasures &daily, int tolerance,
                            const QString &tolerancetext, QStringList &log, QString *reason)
{
    const int t = tolerance;
    const auto fail = [&](const char *measure, int right, int left) {
        if (reason)
            *reason = differencetext(measure, right, left, t);
        return false;
    };
    log << QStringLiteral("Master Control Shape ") + hundredthstodotstr(master.circright) + QLatin1Char(' ') +
               hundredthstodotstr(master.circleft) + QLatin1Char(' ') + hundredthstodotstr(t);
    log << QStringLiteral("Daily Control Shape ") + hundredthstodotstr(daily.circright) + QLatin1Char(' ') +
               hundredthstodotstr(daily.circleft) + QLatin1Char(' ') + tolerancetext;
    // A difference equal to the tolerance fails here but passes for the box below: at 30, a
    // circumference off by 30 fails, a width does not.
    if (std::abs(master.circright - daily.circright) >= t || std::abs(master.circleft - daily.circleft) >= t)
        return fail("Circumference", daily.circright - master.circright, daily.circleft - master.circleft);
    // Master less daily, the reverse of what the reason shows, hence the minus signs below: widths
    // of 5200 and 5235 give -35 here and 0.35 mm in the text.
    const int ar = master.aright - daily.aright;
    const int al = master.aleft - daily.aleft;
    log << QStringLiteral("Difference_A %1 %2 %3").arg(ar).arg(al).arg(t);
    if (std::abs(ar) > t || std::abs(al) > t)
        return fail("Box width A", -ar, -al);
    const int br = master.bright - daily.bright;
    const int bl = master.bleft - daily.bleft;
    log << QStringLiteral("Difference_B %1 %2 %3").arg(br).arg(bl).arg(t);
    if (std::abs(br) > t || std::abs(bl) > t)
        return fail("Box height B", -br, -bl);
    return true;
}

bool comparecircumference(const QString &master, const QString &daily, const QString &tolerancetext,
                          QStringList &log, QString *reason)
{
    tcontrolmeasures m;
    tcontrolmeasures d;
    for (const auto &[path, measures] : {std::pair{master, &m}, std::pair{daily, &d}}) {
        if (!readcontrolmeasures(path, *measures)) {
            if (reason)
                *reason = programmessage(QStringLiteral("Cannot read ")) + QDir::toNativeSeparators(path);
            return false;
        }
    }
    return comparecontrolmeasures(m, d, controltolerance(tolerancetext), tolerancetext, log, reason);
}

tcontrolcheck checkcontrolshape(const QString &folder, const QString &controldays, const QDate &today,
                                const QString &tolerancetext)
{
    tcontrolcheck check;
    const QString master = makemastershapename(folder);
    // Settled before either file is looked for, because with control days this call may erase
    // files from the folder.
    const QString daily = makedailyshapename(folder, controldateid(today), controldays);
    if (!QFileInfo(master).isFile())
        check.note = programmessage(QStringLiteral("Missing Control Shape"));
    else if (!QFileInfo(daily).isFile())
        check.note = programmessage(QStringLiteral("There is no Control Shape for today"));
    else {
        check.passed = comparecircumference(master, daily, tolerancetext, check.log, &check.reason);
        check.note = check.passed ? programmessage(QStringLiteral("Control Shape Check passed"))
                                  : programmessage(QStringLiteral("Control Shape Check failed"));
    }
    if (!check.note.endsWith(QLatin1Char('.')))
        check.note += QLatin1Char('.');
    if (!check.passed && check.reason.isEmpty())
        check.reason = check.note;
    return check;
}

QStringList controlshapestoupload(const QString &folder, int lastdate, const QDateTime &now)
{
    QStringList files;
    const QString base = slashed(folder);
    // The later day wins: with lastdate on 11 March and now on 20 March, the candidates are 10 and
    // 13 March, so files from 13 March on are listed.
    const QDate notbefore = std::max(daystodate(lastdate - 1), now.date().addDays(-controluploaddays));
    for (const QString &name : omafiles(base, QStringLiteral("*.oma"))) {
        // Goes by the day the file was last changed, not by its name, so the master shape can be
        // listed too.
        if (QFileInfo(base + name).lastModified().date() >= notbefore)
            files << base + name;
    }
    return files;
}
