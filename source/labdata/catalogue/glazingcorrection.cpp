#include "glazingcorrection.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/systemqueries.h"
#include "foundation/textroutines.h"

#include <QFile>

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

void tGlazingcorrection::load(const QString &filename)
{
    loadlistfromfile(gdatalist, filename);
    indexcsvfirstcolumn(gdatalist, ghashlist, colon);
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

void tGlazingcorrection::save(const QString &filename)
{
    auto numbered = [&filename](int n) { return filename + QLatin1Char('.') + QString::number(n); };
    // The oldest copy goes first, so every older copy moves up one place on every save.
    QFile::remove(numbered(backupcount));
    for (int n = backupcount - 1; n >= 1; --n) {
        if (QFile::exists(numbered(n)))
            QFile::rename(numbered(n), numbered(n + 1));
    }
    if (QFile::exists(numbered(1)))
        QFile::remove(numbered(1));
    if (QFile::exists(filename))
        QFile::rename(filename, numbered(1));
    savelisttofile(gdatalist, filename);
}
