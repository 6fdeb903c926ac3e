// Feeds bytes to the list joins: the first byte picks the delimiter, the rest (UTF-8) is split at
// line feeds into the lines of a list. What listtostrexact writes, strtolistexact reads back (an empty
// last line apart); a list that strtolist already read back from listtostr is written as before; and
// any text that listtostr would write back the same is read as strtolist reads it.

#include "fuzzcheck.h"

#include "foundation/stringlists.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace
{

QStringList withoutemptyend(QStringList list)
{
    while (!list.isEmpty() && list.constLast().isEmpty())
        list.removeLast();
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char delimiters[] = {';', '|', ',', ':', '&', '\t'};
    const QChar delimiter = QLatin1Char(delimiters[data[0] % sizeof(delimiters)]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QStringList lines = text.split(QLatin1Char('\n'));

    const QString written = listtostrexact(lines, delimiter);
    QStringList back;
    strtolistexact(written, back, delimiter);
    check(withoutemptyend(back) == withoutemptyend(lines));

    const QString plain = listtostr(lines, delimiter);
    QStringList plainback;
    strtolist(plain, plainback, delimiter);
    if (withoutemptyend(plainback) == withoutemptyend(lines))
        check(written == plain);

    // The whole input as a stored text.
    QStringList read;
    strtolistexact(text, read, delimiter);
    QStringList old;
    strtolist(text, old, delimiter);
    if (listtostr(old, delimiter) == text)
        check(read == old);
    return 0;
}
