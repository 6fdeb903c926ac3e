// Feeds a directory listing to the FTP listing parsers as a server might send it, in both forms: MLSD
// facts and LIST lines (Unix and DOS). Every entry has a name, and "." and ".." never come out.

#include "fuzzcheck.h"

#include "labconnect/qvlftp.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void checkitems(const QList<tftplistitem> &items)
{
    for (const tftplistitem &item : items) {
        check(!item.name.isEmpty());
        check(item.name != QLatin1String(".") && item.name != QLatin1String(".."));
        check(item.size >= -1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkitems(parseftpmlsd(bytes));
    static const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));
    checkitems(parseftplist(bytes, now));
    return 0;
}
