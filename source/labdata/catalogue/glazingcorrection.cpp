#include "glazingcorrection.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/systemqueries.h"
#include "foundation/textroutines.h"

#include "platform/filelookup.h"
#include "platform/fileopen.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace cataloguecodec;

namespace
{
const QChar colon = QLatin1Char(':');
}

QString Glazingcorrectionline::key() const
{
    if (idtype.isEmpty() || idtype == QLatin1String(" "))
        return QLatin1Char('*') + id;
    return idtype + id;
}

QString Glazingcorrectionline::encode() const
{
    // Written with "." whatever the locale, so the file reads the same everywhere.
    return joinlist({key(), hundredthstodotstr(plastic), hundredthstodotstr(metal),
                     hundredthstodotstr(rimless), hundredthstodotstr(supra)},
                    colon);
}

void Glazingcorrectionline::decode(const QString &line)
{
    const QStringList f = splitline(line, colon);
    const QString k = field(f, 0);
    idtype = k.left(1);
    id = k.mid(1);
    plastic = strtohundredths(field(f, 1));
    metal = strtohundredths(field(f, 2));
    rimless = strtohundredths(field(f, 3));
    supra = strtohundredths(field(f, 4));
}

int Glazingcorrectionline::findcorrection(const QString &ftypstr, const QString &etypstr) const
{
    switch (strtointsafe(ftypstr)) {
    case 1:
        return plastic;
    case 2:
        return metal;
    case 3:
        return strtointsafe(etypstr) == 2 ? rimless : supra;
    default:
        return 0;
    }
}

QString tGlazingcorrection::glazingcorrectionfilename()
{
    const QString folder = indebugger() ? addpathdelimiter(getlocalfolder()) : getfilesfolder();
    return folder + QStringLiteral("Glazing_corrections.txt");
}

namespace
{
QString numberedcopy(const QString &filename, int n)
{
    return filename + QLatin1Char('.') + QString::number(n);
}
} // namespace

bool tGlazingcorrection::load(const QString &filename)
{
    loadfailed = false;
    // Temporaries of saves that were killed, once they are an hour old.
    removestaletempfiles(QFileInfo(platform::normalizeSeparators(filename)).absolutePath());
    loadlistfromfile(gdatalist, filename);
    if (lastfileerror != 0) {
        qWarning("%s", qPrintable(QStringLiteral("Glazing corrections not loaded: %1").arg(lasterrortext)));
        loadfailed = true;
    } else if (gdatalist.isEmpty() && !platform::fileExistsNoCase(filename)) {
        // Only the numbered copies are left (a save stopped part way, a file removed by hand): the data
        // lives there, and an empty list saved now would push it out.
        for (int n = 1; n <= backupcount && !loadfailed; ++n)
            loadfailed = platform::fileExistsNoCase(numberedcopy(filename, n));
        if (loadfailed)
            qWarning("%s",
                     qPrintable(
                         QStringLiteral("Glazing corrections not loaded: \"%1\" is missing but its numbered "
                                        "copies exist")
                             .arg(filename)));
    }
    if (loadfailed)
        gdatalist.clear();
    indexcsvfirstcolumn(gdatalist, ghashlist, colon);
    return !loadfailed;
}

bool tGlazingcorrection::read(const QString &aidtype, const QString &aid, QString &res)
{
    readnum = -1;
    Glazingcorrectionline wanted;
    wanted.idtype = aidtype;
    wanted.id = aid;
    res = gethashedvalue(ghashlist, wanted.key());
    if (res.isEmpty()) {
        d.clear();
        return false;
    }
    // A key on several lines lists them all; the first data line holds it.
    bool ok = false;
    const int line = trimblanksandcontrols(res.section(indexrowseparator, 0, 0)).toInt(&ok);
    if (!ok || line < 1 || line >= gdatalist.size()) {
        d.clear();
        return false;
    }
    readnum = line;
    d.decode(gdatalist.at(line));
    return true;
}

void tGlazingcorrection::update(const Glazingcorrectionline &line)
{
    QString res;
    if (read(line.idtype, line.id, res)) {
        gdatalist[readnum] = line.encode();
        return;
    }
    if (gdatalist.isEmpty())
        gdatalist.append(QString()); // line 0 is always the header
    gdatalist.append(line.encode());
    ghashlist.add(line.key() + QLatin1Char('=') + QString::number(gdatalist.size() - 1));
}

bool tGlazingcorrection::save(const QString &filename)
{
    if (loadfailed) {
        qWarning("%s",
                 qPrintable(QStringLiteral("Glazing corrections not saved: the file \"%1\" was not loaded")
                                .arg(filename)));
        return false;
    }
    // The new file is written whole under a temporary name first; until it is renamed the live file
    // stays, so a stop at any moment leaves the old or the new list under the file's name.
    const QString temporary = temporaryfilename(filename);
    savelisttofile(gdatalist, temporary);
    if (lastfileerror != 0) {
        QFile::remove(temporary);
        qWarning("%s", qPrintable(QStringLiteral("Glazing corrections not saved to \"%1\": %2")
                                      .arg(filename, platform::winErrorText(lastfileerror))));
        return false;
    }
    // The oldest copy goes first, so every older copy moves up one place on every save.
    QFile::remove(numberedcopy(filename, backupcount));
    for (int n = backupcount - 1; n >= 1; --n) {
        if (QFile::exists(numberedcopy(filename, n)))
            QFile::rename(numberedcopy(filename, n), numberedcopy(filename, n + 1));
    }
    // The live file becomes copy 1 by a second name, so it never leaves its own name before the
    // new file takes it.
    const QByteArray live = QFile::encodeName(filename);
    const QByteArray first = QFile::encodeName(numberedcopy(filename, 1));
    if (QFile::exists(filename) && ::link(live.constData(), first.constData()) != 0)
        copyfilereplacing(filename, numberedcopy(filename, 1));
    if (std::rename(QFile::encodeName(temporary).constData(), live.constData()) != 0) {
        const int code = platform::winErrorFromErrno(errno);
        QFile::remove(temporary);
        qWarning("%s", qPrintable(QStringLiteral("Glazing corrections not saved to \"%1\": %2")
                                      .arg(filename, platform::winErrorText(code))));
        return false;
    }
    return true;
}
