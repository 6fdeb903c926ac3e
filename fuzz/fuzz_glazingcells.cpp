// Feeds bytes to the glazing cells reader as "Glazingcells.ini": the cells are read and written
// back over the input when the array goes; what was read, written into a file of its own, reads back
// the same; the lists of cells in use hold one line per cell with a code.

#include "fuzzcheck.h"

#include "labdata/catalogue/glazingcells.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{

QString folder(int n)
{
    static const QString base = QDir::tempPath() + QStringLiteral("/fuzz_glazingcells_%1_").arg(::getpid());
    const QString path = base + QString::number(n) + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

// A code list as the file keeps it: a code once (letter case ignored; the first spelling wins),
// and none that cannot be a key (refused on write).
QString codes(const QStringList &list)
{
    QStringList seen;
    QStringList out;
    for (const QString &code : list) {
        const bool key = !code.isEmpty() && !code.startsWith(QLatin1Char('[')) &&
                         !code.startsWith(QLatin1Char(';')) && !code.contains(QLatin1Char('=')) &&
                         !code.contains(QLatin1Char('\n'));
        if (key && !seen.contains(code.toLower())) {
            seen << code.toLower();
            out << code;
        }
    }
    return out.join(QLatin1Char('\n'));
}

// A value as the file keeps it: one with a line feed in it is refused on write (a lone carriage
// return is text of its line).
QString value(const QString &text)
{
    return text.contains(QLatin1Char('\n')) ? QString() : text;
}

// Everything the cell array holds, as text.
QStringList snapshot(const glazingcellarray &cells)
{
    QStringList out;
    qsizetype inuse = 0;
    for (const auto &cell : cells.celldata) {
        check(cell != nullptr);
        out << value(cell->code) << value(cell->descrip)
            << QStringLiteral("%1/%2/%3/%4/%5")
                   .arg(cell->priority)
                   .arg(cell->minpower)
                   .arg(cell->maxpower)
                   .arg(cell->maxcyl)
                   .arg(cell->maxprism)
            << QStringLiteral("%1%2%3%4%5")
                   .arg(cell->glass)
                   .arg(cell->polycarb)
                   .arg(cell->trivex)
                   .arg(cell->exec)
                   .arg(cell->manualglaze)
            << codes(cell->includecodes) << codes(cell->excludecodes);
        if (!cell->code.isEmpty()) {
            cells.findnameofcell(cell->code);
            ++inuse;
        }
    }
    check(cells.cellcodeslist.size() == inuse && cells.cellnameslist.size() == inuse &&
          cells.cellprioritylist.size() == inuse);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(folder(0) + QStringLiteral("Glazingcells.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QFile::remove(folder(1) + QStringLiteral("Glazingcells.ini"));

    // Read from the input (and written back over it when the array goes), then written into a
    // file of its own.
    QStringList read;
    {
        const glazingcellarray input(folder(0));
        read = snapshot(input);
        glazingcellarray copy(folder(1));
        for (int n = 0; n < glazingcellarray::cellcount; ++n)
            *copy.celldata[n] = *input.celldata[n];
    }
    // A new file is 8-bit text: a text from a Unicode file that the code page cannot hold is
    // refused, and then nothing is saved.
    const QByteArray head(reinterpret_cast<const char *>(data), qsizetype(std::min<size_t>(size, 3)));
    const bool unicode =
        head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    if (!QFile::exists(folder(1) + QStringLiteral("Glazingcells.ini"))) {
        check(unicode);
        return 0;
    }
    const glazingcellarray again(folder(1));
    check(snapshot(again) == read);
    return 0;
}
