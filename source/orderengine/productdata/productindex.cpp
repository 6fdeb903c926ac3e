/*
 * Decides whether a saved line-number index still fits the data list in memory, and builds a new
 * one when it does not. A saved file passes three checks in turn: its time against the data file,
 * the form of each line, and a sample of keys looked up in the data. Failing one leads to a full
 * build from the data, which is then saved. In both cases the caller's index holds the result,
 * with rows counted as positions in the data list.
 */
#include "orderengine/productdata/productindex.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"

#include <QFileInfo>

#include <array>

namespace
{

// Nine digits at most keeps toInt within range (999999999 still fits), and the digit test refuses
// "+5" or "-1", which toInt would accept.
bool soundrow(QStringView text, int datacount)
{
    const QString row = trimblanksandcontrols(text.toString());
    if (row.isEmpty() || row.size() > 9)
        return false;
    for (const QChar c : row)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int n = row.toInt();
    return n >= 1 && n < datacount;
}

} // namespace

// On false, indexlines may hold the lines taken before the bad one, so use it only after true.
bool parseproductindex(const QStringList &lines, int datacount, QStringList &indexlines)
{
    indexlines.clear();
    for (const QString &line : lines) {
        if (trimblanksandcontrols(line).isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || trimblanksandcontrols(line.left(eq)).isEmpty())
            return false;
        const QStringView rows = QStringView(line).mid(eq + 1);
        qsizetype start = 0;
        // The loop runs one step past the end so that the last row is closed like the others:
        // "3:7" yields 3 at i=1 and 7 at i=3. An empty row, as in "3:", is refused.
        for (qsizetype i = 0; i <= rows.size(); ++i) {
            if (i == rows.size() || rows.at(i) == QLatin1Char(':') || rows.at(i) == QLatin1Char(';')) {
                if (!soundrow(rows.mid(start, i - start), datacount))
                    return false;
                start = i + 1;
            }
        }
        indexlines.append(line);
    }
    return true;
}

bool productindexagrees(const tstringlist &index, const QStringList &data, int column)
{
    const int count = index.count();
    if (count == 0)
        return data.size() < 2;
    QChar delimiter(0);
    detectlistdelimiter(data, delimiter);
    // With five lines the picks are 0, 2 and 4; with one line the same line is tested three times.
    const std::array<int, 3> picks{0, count / 2, count - 1};
    QStringList fields;
    QStringList rows;
    for (const int pick : picks) {
        const QString key = trimblanksandcontrols(index.nameat(pick));
        const QString value = index.valueat(pick);
        rows = QString(value).replace(QLatin1Char(';'), QLatin1Char(':')).split(QLatin1Char(':'));
        for (const QString &row : std::as_const(rows)) {
            const int n = trimblanksandcontrols(row).toInt();
            if (n < 1 || n >= data.size())
                return false;
            strtolist(data.at(n), fields, delimiter);
            if (fields.size() <= column ||
                trimblanksandcontrols(fields.at(column)).compare(key, Qt::CaseInsensitive) != 0)
                return false;
        }
    }
    return true;
}

tproductindexsource loadorbuildproductindex(const QStringList &data, const QString &datafile,
                                            const QString &hashfile, int column, QChar rowseparator,
                                            tstringlist &index)
{
    index.clear();
    if (hashfile.isEmpty())
        return tproductindexsource::none;

    const QFileInfo hashinfo(hashfile);
    const QFileInfo datainfo(datafile);
    if (hashinfo.isFile() && !(datainfo.exists() && hashinfo.lastModified() < datainfo.lastModified())) {
        QStringList lines;
        loadlistfromfile(lines, hashfile);
        QStringList sound;
        if (parseproductindex(lines, int(data.size()), sound)) {
            index.setstrings(sound);
            if (productindexagrees(index, data, column))
                return tproductindexsource::read;
        }
        index.clear();
    }

    // buildcsvindex takes no separator argument, so the program-wide one is switched around the
    // call and put back for other users.
    const QChar previous = indexrowseparator;
    indexrowseparator = rowseparator;
    buildcsvindex(data, index, column, QChar(0));
    indexrowseparator = previous;
    // A data file without a point has itself as its hash name: the index is then kept in memory only.
    if (QFileInfo(hashfile).absoluteFilePath() != datainfo.absoluteFilePath())
        savelisttofile(index.strings(), hashfile);
    return tproductindexsource::rebuilt;
}
