// Job references and the job file names made from them.

#include "app/tracereference.h"

#include "app/tracenaming.h"
#include "foundation/textroutines.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QFileInfo>

QString encodejobname(const QString &reference)
{
    return urlencodestr(reference, false, false);
}

namespace
{

// The name without folder and without its last extension.
QString barename(const QString &filename)
{
    QString name = platform::normalizeSeparators(filename);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

bool datetimename(const QString &filename)
{
    QString name = platform::normalizeSeparators(filename);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return name.startsWith(QLatin1Char('_'));
}

} // namespace

QString tracereference(const QString &filename)
{
    if (datetimename(filename))
        return tracenoreference;
    return urldecodestr(barename(filename));
}

QString editreference(const QString &filename)
{
    if (datetimename(filename))
        return QString();
    return urldecodestr(barename(filename));
}

void splitrefer(const QString &refer, QString &cusno, QString &reference)
{
    const qsizetype dash = refer.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        cusno.clear();
        reference = refer;
        return;
    }
    cusno = refer.left(dash);
    reference = refer.mid(dash + 1);
}

QString makerefer(const QString &cusno, const QString &reference)
{
    if (cusno.isEmpty())
        return reference;
    return cusno + QLatin1Char('-') + reference;
}

bool tracefiltermatch(const QString &reference, const QString &filter)
{
    return filter.isEmpty() || reference.contains(filter, Qt::CaseInsensitive);
}

tracetarget jobtarget(const QString &folder, const QString &reference, const QString &currentname)
{
    tracetarget target;
    const QString encoded = encodetracename(reference);
    if (encoded.isEmpty())
        return target;
    const QString base = QDir::cleanPath(platform::normalizeSeparators(folder));
    target.filename = encoded + QStringLiteral(".oma");
    target.path = base + QLatin1Char('/') + target.filename;

    // The encoding keeps every name inside the folder; checked again so that no change to it can
    // ever let a typed name write elsewhere.
    if (QFileInfo(QDir::cleanPath(target.path)).absolutePath() !=
        QFileInfo(base + QStringLiteral("/x")).absolutePath()) {
        target.status = tracetarget::tstatus::outside;
        return target;
    }
    if (!currentname.isEmpty() && target.filename == currentname) {
        target.status = tracetarget::tstatus::same;
        return target;
    }
    // A name differing from the job's own file only in letter case renames that file.
    const QString current = currentname.isEmpty()
                                ? QString()
                                : QFileInfo(base + QLatin1Char('/') + currentname).absoluteFilePath();
    auto takenby = [&current](const QString &path) {
        if (!platform::fileExistsNoCase(path))
            return false;
        return current.isEmpty() || QFileInfo(platform::findPath(path)).absoluteFilePath() != current;
    };
    const QString decoded = base + QLatin1Char('/') + urldecodestr(encoded) + QStringLiteral(".oma");
    if (takenby(target.path) || takenby(decoded)) {
        target.status = tracetarget::tstatus::inuse;
        return target;
    }
    target.status = tracetarget::tstatus::ok;
    return target;
}
