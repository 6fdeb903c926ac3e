// Feeds bytes to the laboratory's common lists as their files in the list-file folder; the first
// byte chooses the file: 0 the redo reasons, 1 the draft reasons, 2 the manual glazing list, 3 the
// frame complete prices. Each list holds the file's lines as the order screens expect them: the
// reason lists with their empty first choice (a redo file whose first line starts with "!" has
// none), the manual glazing list in order.

#include "fuzzcheck.h"

#include "foundation/fileroutines.h"
#include "labdata/config/zycommon.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/fuzz_commonlists_%1/").arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    static const QString names[] = {QStringLiteral("Redo_Reasons.txt"), QStringLiteral("Draft_Reasons.txt"),
                                    QStringLiteral("ManualGlazing.txt"),
                                    QStringLiteral("Frame_Complete_Pricing.txt")};
    const int kind = data[0] % 4;
    for (const QString &name : names)
        QFile::remove(folder + name);
    {
        QFile f(folder + names[kind]);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data) + 1, qint64(size - 1));
    }
    labfilesfolder = folder;
    QStringList lines;
    loadlistfromfile(lines, folder + names[kind]);

    zycommondatadefn common;
    switch (kind) {
    case 0:
        common.LoadReasons();
        if (lines.isEmpty())
            check(common.RedoReasons->isEmpty());
        else if (lines.first().startsWith(QLatin1Char('!')))
            check(*common.RedoReasons == lines.mid(1));
        else
            check(common.RedoReasons->first().isEmpty() && common.RedoReasons->mid(1) == lines);
        check(common.DraftReasons->isEmpty());
        break;
    case 1:
        common.LoadReasons();
        check(lines.isEmpty()
                  ? common.DraftReasons->isEmpty()
                  : common.DraftReasons->first().isEmpty() && common.DraftReasons->mid(1) == lines);
        check(common.RedoReasons->isEmpty());
        break;
    case 2:
        common.LoadManualGlazing();
        check(common.Manualglazinglist->size() == lines.size());
        for (qsizetype i = 1; i < common.Manualglazinglist->size(); ++i)
            check(common.Manualglazinglist->at(i - 1).compare(common.Manualglazinglist->at(i),
                                                              Qt::CaseInsensitive) <= 0);
        break;
    default:
        common.LoadFrameCompletePrices();
        check(*common.FrameCompletePriceslist == lines);
        break;
    }
    return 0;
}
