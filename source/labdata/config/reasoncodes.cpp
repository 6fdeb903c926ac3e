/*
 * Keeps two tables of permitted codes in step with a two-line text file. The first permission
 * query loads the file, or creates it from the defaults, and later queries answer from memory. One
 * program-wide object is made and freed by a static object in this unit.
 */
#include "labdata/config/reasoncodes.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"

#include <QStringList>

#include "platform/filelookup.h"

treasonconfig *reasonconfig = nullptr;

namespace
{

constexpr int defaultdepartmentcodes[] = {1,  4,   11,  31,  41,  51,  61,  71,  81,
                                          91, 101, 111, 112, 113, 200, 201, 211, 221};

// Text position k - 1 holds code k, so the unused index 0 never reaches the file.
QString flagline(const std::array<bool, treasonconfig::maxcode + 1> &flags)
{
    QString line(treasonconfig::maxcode, QLatin1Char('0'));
    for (int k = 1; k <= treasonconfig::maxcode; ++k) {
        if (flags[size_t(k)])
            line[k - 1] = QLatin1Char('1');
    }
    return line;
}

void readflags(const QString &line, std::array<bool, treasonconfig::maxcode + 1> &flags)
{
    // A longer line carries nothing for codes past the table.
    const int count = int(std::min<qsizetype>(line.size(), treasonconfig::maxcode));
    // A line "101" sets codes 1 to 3 and leaves code 4 onwards untouched.
    for (int k = 1; k <= count; ++k)
        flags[size_t(k)] = line.at(k - 1) == QLatin1Char('1');
}

// Its constructor runs during static initialisation, so reasonconfig is still null for static
// objects elsewhere that happen to be constructed earlier.
struct treasonunit {
    treasonunit() { reasonconfig = new treasonconfig; }
    ~treasonunit()
    {
        delete reasonconfig;
        reasonconfig = nullptr;
    }
} reasonunit;

} // namespace

treasonconfig::treasonconfig()
{
    permittedreasons.fill(true);
    permitteddepartments.fill(true);
}

QString treasonconfig::filename()
{
    return getfilesfolder() + QStringLiteral("Permittedreasons.txt");
}

QString treasonconfig::defaultreasons()
{
    return QString(maxcode, QLatin1Char('1'));
}

QString treasonconfig::defaultdepartments()
{
    QString line(maxcode, QLatin1Char('0'));
    for (int code : defaultdepartmentcodes)
        line[code - 1] = QLatin1Char('1');
    return line;
}

void treasonconfig::loadpermitted()
{
    // Set before reading, so a failed load is not tried again at the next query.
    permittedloaded = true;
    const QString name = filename();
    QStringList lines;
    loadlistfromfile(lines, name);
    // An empty list alone does not prove the file is missing. An existing file without lines is
    // left as it is, and the tables keep their values.
    if (lines.isEmpty() && !platform::fileExistsNoCase(name)) {
        lines = QStringList{defaultreasons(), defaultdepartments()};
        savelisttofile(lines, name);
    }
    readpermitted(lines);
}

void treasonconfig::readpermitted(const QStringList &lines)
{
    // value gives an empty text for a line that is not there, which changes no flag.
    readflags(lines.value(0), permittedreasons);
    readflags(lines.value(1), permitteddepartments);
}

bool treasonconfig::isreasonpermitted(int x)
{
    if (!permittedloaded)
        loadpermitted();
    // The range is tested before the index is used; 0 and 256 are refused without touching the
    // table.
    return x >= 1 && x <= maxcode && permittedreasons[size_t(x)];
}

bool treasonconfig::isdepartmentpermitted(int x)
{
    if (!permittedloaded)
        loadpermitted();
    return x >= 1 && x <= maxcode && permitteddepartments[size_t(x)];
}

bool treasonconfig::savereasonspermitted() const
{
    // Writes the tables as they stand in memory; before the first load that means every code
    // permitted.
    savelisttofile({flagline(permittedreasons), flagline(permitteddepartments)}, filename());
    return lastfileerror == 0;
}
