// Job references and the job file names made from them.

#include "app/tracereference.h"

#include "app/pages/importexport.h"
#include "app/tracenaming.h"
#include "app/userconst.h"
#include "foundation/textroutines.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString encodejobname(const QString &reference)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(reference.size() * 3);
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        if (u < 256) {
            out += urlencodestr(QString(c), false, false);
            continue;
        }
        out += QStringLiteral("%u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(digits[(u >> shift) & 0xF]);
    }
    return out;
}

namespace
{

// The value of four hex digits at the position, or -1.
int hex4at(const QString &text, qsizetype at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int digit = QString(text.at(i)).toInt(nullptr, 16);
        if (digit == 0 && text.at(i) != QLatin1Char('0'))
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString decodejobname(const QString &name)
{
    // Each "%u" code is one character; the text between them decodes as names always did.
    QString out;
    qsizetype start = 0;
    qsizetype at = name.indexOf(QStringLiteral("%u"));
    while (at >= 0) {
        const int code = hex4at(name, at + 2);
        if (code < 0) {
            at = name.indexOf(QStringLiteral("%u"), at + 1);
            continue;
        }
        out += urldecodestr(name.mid(start, at - start));
        out += QChar(static_cast<char16_t>(code));
        start = at + 6;
        at = name.indexOf(QStringLiteral("%u"), start);
    }
    out += urldecodestr(name.mid(start));
    return out;
}

bool isencodedjobname(const QString &name)
{
    return !name.isEmpty() && encodejobname(decodejobname(name)) == name;
}

bool hascontrolcharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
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
    return decodejobname(barename(filename));
}

QString editreference(const QString &filename)
{
    if (datetimename(filename))
        return QString();
    return decodejobname(barename(filename));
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

QString referenceinusetext(const QString &inuse, const tracetarget &target)
{
    // Named by references, as the list shows its jobs, never by their encoded file names.
    const QString wanted = decodejobname(barename(target.filename));
    const QString other = target.other.isEmpty() ? wanted : decodejobname(barename(target.other));
    if (other == wanted)
        return programmessage(QStringLiteral("%1: the job %2 holds that name")).arg(inuse, other);
    return programmessage(
               QStringLiteral("%1: %2 would be a twin of the job %3, whose name differs from it only "
                              "in letter case or in the form of its letters"))
        .arg(inuse, wanted, other);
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
    // Written whole or not at all: a longer name could not be written where jobs go (an export, a
    // laboratory's folder, a temporary name beside it).
    if (fittracename(encoded) != encoded) {
        target.status = tracetarget::tstatus::toolong;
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
    const QString decoded = base + QLatin1Char('/') + decodejobname(encoded) + QStringLiteral(".oma");
    for (const QString &path : {target.path, decoded}) {
        if (takenby(path)) {
            target.status = tracetarget::tstatus::inuse;
            target.other = QFileInfo(platform::findPath(path)).fileName();
            return target;
        }
    }
    // A name the user reads as the same: letters in another case or another Unicode form ("e" and a
    // combining accent beside a composed "é"), as the Import page judges them.
    if (const tjobtwin twin = jobnametwin(base, target.filename, currentname); !twin.other.isEmpty()) {
        target.status = tracetarget::tstatus::inuse;
        target.other = twin.other;
        return target;
    }
    target.status = tracetarget::tstatus::ok;
    return target;
}
