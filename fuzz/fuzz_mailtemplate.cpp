// Feeds bytes to the mail composer: the bytes up to the first NUL are a template in "layout_files",
// the rest the caller's name=value lines, which also go through the table builder. Values never
// bring markup into the body: a template without "<" and ">" gives a body whose only tags are the
// wrapper lines.

#include "fuzzcheck.h"

#include "foundation/folders.h"
#include "foundation/systemqueries.h"
#include "labdata/config/zyemaildata.h"
#include "platform/specialfolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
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

QString layoutfolder()
{
    static const QString folder = [] {
        sethostlookup([] { return QStringLiteral("127.0.0.1"); });
        platform::setFolderOverride(platform::SpecialFolder::ProgramFolder,
                                    scratch().path() + QStringLiteral("/prog"));
        resetfilesfolder();
        const QString path = getfilesfolder() + QStringLiteral("layout_files/");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray templ = nul < 0 ? bytes : bytes.left(nul);
    const QStringList datalines =
        nul < 0 ? QStringList() : QString::fromLatin1(bytes.mid(nul + 1)).split(QLatin1Char('\n'));
    {
        QFile f(layoutfolder() + QStringLiteral("t.htm"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(templ);
    }
    tzyEmailData composer;
    composer.labdataloaded = true; // no settings table here
    composer.processtemplate(QStringLiteral("t.htm"), datalines, QString());
    check(!composer.MissingTemplate);
    if (!templ.contains('<') && !templ.contains('>')) {
        const QStringList &body = composer.outlist;
        check(body.size() >= 2 && body.first() == QLatin1String("<HTML>") &&
              body.last() == QLatin1String("</HTML>"));
        for (qsizetype i = 1; i + 1 < body.size(); ++i)
            check(!body.at(i).contains(QLatin1Char('<')) && !body.at(i).contains(QLatin1Char('>')));
    }
    composer.clearbody();
    composer.addbodytable(datalines);
    return 0;
}
