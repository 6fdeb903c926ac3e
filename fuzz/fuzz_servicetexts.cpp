// Feeds bytes as the texts that come from outside the program's services: the update service's
// answer and a language file's lines (listed, filtered and searched).

#include "fuzzcheck.h"

#include "foundation/langeditor.h"
#include "labconnect/versioncheck.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromLatin1(bytes);

    QDateTime when;
    if (parseversionanswer(text, installername, when))
        check(text.size() >= 0);

    const QString stripped = removepunctuation(text);
    check(stripped == stripped.trimmed());

    tlangeditor editor;
    editor.lines = text.split(QLatin1Char('\n'));
    const QList<tlangrow> rows = editor.rows();
    for (const tlangrow &row : rows)
        check(row.index >= 0 && row.index < editor.lines.size());
    const QList<tlangrow> filtered = editor.rows(text.left(3));
    check(filtered.size() <= rows.size());
    const int found = tlangeditor::findrow(rows, text.left(5), text.mid(5, 5));
    check(found >= -1 && found < rows.size());

    return 0;
}
