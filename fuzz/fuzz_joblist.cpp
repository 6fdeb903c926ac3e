// Feeds bytes to the data module's job-list reader as lines. Any list reads without harm, and a job
// written back reads and writes to the same lines again.

#include "fuzzcheck.h"

#include "labdata/tables/qvldatamod.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TQVLDataModule module;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList list = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    module.ReadImportfile(list);

    QStringList first;
    module.Addcurrentjobtojoblist(first);
    module.ReadImportfile(first);
    QStringList second;
    module.Addcurrentjobtojoblist(second);
    check(first == second);
    return 0;
}
