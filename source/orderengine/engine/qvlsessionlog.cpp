// The engine's session and print logs: one file per day of the month, appended to line by line, and
// the latest lines in memory.

#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "platform/clock.h"

#include <QCoreApplication>

#include <exception>

namespace
{

const QString sessionlogname = QStringLiteral("QuarendelServer.log");
const QString printlogname = QStringLiteral("Printing.log");

QString nowtext()
{
    return userdatetimetext(platform::clock().now());
}

QString datestamp()
{
    return datestampyymmdd(platform::clock().now());
}

// "07" on the 7th: the same file serves the 7th of every month.
QString dayofmonth()
{
    // The stamp is YYMMDD, so the two characters from index 4 are the day.
    return datestamp().mid(4, 2);
}

// Opens and closes the file for one line, so it is not held between lines. False means that the
// open failed, which is what sends addsessionlog to another file name.
bool appendline(const QString &filename, const QString &line)
{
    ttextfile f;
    if (!opentextfileappend(f, filename))
        return false;
    f.writeln(line);
    closetextfile(f);
    return true;
}

} // namespace

QString tQVLDatadefn::logfolder() const
{
    QString folder = dataobj && !dataobj->logfolder.isEmpty() ? dataobj->logfolder : m_logfolder;
    // An empty folder stays empty, since adding "/" would turn a bare file name into one at the
    // root of the disk.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Both places are set because logfolder prefers the data object's folder when it has one.
void tQVLDatadefn::setlogfolder(const QString &folder)
{
    m_logfolder = folder;
    if (dataobj)
        dataobj->logfolder = folder;
}

void tQVLDatadefn::trimlog()
{
    // The oldest lines go first: at three lines over maxloglines, the first three are erased.
    if (QVLLoglist.size() > maxloglines)
        QVLLoglist.erase(QVLLoglist.begin(), QVLLoglist.begin() + (QVLLoglist.size() - maxloglines));
}

void tQVLDatadefn::addsessionlog(const QString &messagestr)
{
    try {
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString pidpart = QLatin1Char(' ') + inttostrpad6(int(QCoreApplication::applicationPid()));
        const QString tail = QLatin1Char(' ') + pidpart + QLatin1Char(' ') + messagestr;
        QVLLoglist.append(nowtext() + tail);

        const QString folder = logfolder();
        if (!appendline(folder + dayofmonth() + sessionlogname, nowtext() + tail)) {
            // The day's file is held elsewhere: a file of this process's own takes the line.
            const QString code = QStringLiteral(" [") + QString::number(lastioresult) + QLatin1Char(']');
            // The code above was taken before the next attempts, so it reports why the day's file
            // failed. The stamp is the full date, not just the day.
            const QString stamp = datestamp();
            // Process 4127 tries the stamp followed by "_7_" first.
            const QString first =
                folder + stamp + QLatin1Char('_') + pid.right(1) + QLatin1Char('_') + sessionlogname;
            if (!appendline(first, nowtext() + tail + code)) {
                // Another process whose number also ends in 7 may hold that file, so the last
                // attempt uses the whole number, "_4127_".
                const QString second =
                    folder + stamp + QLatin1Char('_') + pid + QLatin1Char('_') + sessionlogname;
                appendline(second, nowtext() + tail + code);
            }
        }
    } catch (const std::exception &e) {
        // A logging failure is kept in memory and does not reach the caller.
        QVLLoglist.append(QStringLiteral("Exception ") + QString::fromLocal8Bit(e.what()) +
                          QStringLiteral(" writing ") + messagestr);
    }
    trimlog();
}

void tQVLDatadefn::addloglist(const QStringList &messagelist, const QString &filesuffix)
{
    try {
        // Stamped lines are gathered so that the file gets them in one call.
        QStringList lines;
        for (const QString &line : messagelist) {
            const QString stamped = nowtext() + QLatin1Char(' ') + line;
            QVLLoglist.append(stamped);
            lines.append(stamped);
        }
        // An empty list leaves the file alone.
        if (!lines.isEmpty())
            appendlisttofile(lines, logfolder() + dayofmonth() + filesuffix);
    } catch (const std::exception &e) {
        QVLLoglist.append(QStringLiteral("Exception ") + QString::fromLocal8Bit(e.what()) +
                          QStringLiteral(" writing ") + messagelist.join(QStringLiteral("\r\n")));
    }
    trimlog();
}

void tQVLDatadefn::addsessionloglist(const QStringList &messagelist)
{
    addloglist(messagelist, sessionlogname);
}

void tQVLDatadefn::addprintloglist(const QStringList &messagelist)
{
    addloglist(messagelist, printlogname);
}
