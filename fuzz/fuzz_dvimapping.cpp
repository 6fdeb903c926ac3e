// Feeds bytes to the DVI product mapping as its "DVI.CSV"; bytes after a first NUL byte become an index
// file newer than the mapping, read back as it stands. Every lookup must agree with a plain scan of the
// mapping for the codes the index was built from, and report success exactly when a style was found.

#include "fuzzcheck.h"

#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "orderfiles/xml/qvldvi.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

void writescratch(const QString &name, const QByteArray &bytes, const QDateTime &when)
{
    QFile f(QDir(scratch().path()).filePath(name));
    if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return;
    f.write(bytes);
    f.setFileTime(when, QFileDevice::FileModificationTime);
}

bool plainascii(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QDateTime now = QDateTime::currentDateTime();
    QDir(scratch().path()).remove(QStringLiteral("DVIhash.txt"));
    writescratch(QStringLiteral("DVI.CSV"), nul < 0 ? input : input.left(nul), now.addSecs(-60));
    const bool ownindex = nul >= 0;
    if (ownindex)
        writescratch(QStringLiteral("DVIhash.txt"), input.mid(nul + 1), now);

    tQVLDVIObj dvi(scratch().path(), scratch().path());
    QStringList fields;
    for (qsizetype n = 1; n < dvi.DVICSVList.size(); ++n) {
        strtolist(dvi.DVICSVList.at(n), fields, QLatin1Char(','));
        const QString code = trimblanksandcontrols(listitem(fields, 0));
        const QString type = listitem(fields, 1);
        if (type.isEmpty())
            continue;
        QString mat, style, color, treatment, descrip;
        const bool found = dvi.getDVICodes(code, type.at(0), mat, style, color, treatment, descrip);
        check(found == !style.isEmpty());
        // An empty code is not indexed; a code with "=" cannot be, the index line being code=rows.
        if (ownindex || code.isEmpty() || code.contains(QLatin1Char('=')) || !plainascii(code))
            continue;
        // The last line of the same code (letter case ignored) and type gives the codes.
        QString expected;
        QStringList other;
        for (qsizetype m = 1; m < dvi.DVICSVList.size(); ++m) {
            strtolist(dvi.DVICSVList.at(m), other, QLatin1Char(','));
            const QString othertype = listitem(other, 1);
            if (!othertype.isEmpty() && othertype.at(0) == type.at(0) &&
                trimblanksandcontrols(listitem(other, 0)).compare(code, Qt::CaseInsensitive) == 0)
                expected = listitem(other, 3);
        }
        check(style == expected);
    }
    return 0;
}
