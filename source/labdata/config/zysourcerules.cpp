/*
 * Chooses a supplier for an order from the rows of a rule file, and answers whether a manufacturer
 * is outsourced. loadsourcerules reads and indexes the file once and notes whether rows are keyed
 * by account or tray; until then the look-ups, which fetch their rows through rulerows, give an
 * empty text. The outsourced list comes from the settings table instead and is loaded by the first
 * question that finds the tables open.
 */
#include "labdata/config/zysourcerules.h"
#include "labdata/config/zycommon.h"

#include "labdata/tables/labtables.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "platform/filelookup.h"

#include <QFileInfo>

#include <cstdlib>

namespace
{

const QString remoteedging = QStringLiteral("remoteedging");
const QString accountprefix = QStringLiteral("ACCOUNT:");
const QString trayprefix = QStringLiteral("TRAY:");

// Columns of a rule row, A being 0.
enum {
    colkey,
    colsupplier,
    coldiameter,
    coldays,
    colrxorfin,
    colsupplier2,
    coldiameter2,
    coldays2,
    colunused,
    colexclusions,
    colminpower,
    colmaxpower,
    colmaxcyl
};

// A rule row split on ",", or on ";" when that gives one field; missing columns read empty.
class trulerow
{
public:
    explicit trulerow(const QString &line)
    {
        fields = line.split(QLatin1Char(','));
        if (fields.size() == 1)
            fields = line.split(QLatin1Char(';'));
    }
    QString at(int column) const { return fields.value(column); }
    int number(int column) const { return strtointsafe(at(column)); }
    // A largest diameter of 0 (or none) places no limit.
    int diameter(int column) const
    {
        // No limit is expressed as 99, so such a row takes any diameter up to 99, while a row with
        // 70 takes 70 and refuses 75.
        const int d = number(column);
        return d == 0 ? 99 : d;
    }

private:
    QStringList fields;
};

bool isremoteedging(const QString &supplier)
{
    return supplier.compare(remoteedging, Qt::CaseInsensitive) == 0;
}

bool notint(const QStringList *notintlist, const QString &supplier)
{
    // Without a list no supplier is ruled out for tinted orders.
    return notintlist && notintlist->contains(supplier, Qt::CaseInsensitive);
}

// One eye within the first supplier's limits: both meridians between the lowest and highest power,
// the cylinder no larger than the largest.
bool eyewithinlimits(const QString &sph, const QString &cyl, int lowest, int highest, int maxcyl)
{
    const int s = strtohundredths(sph);
    const int c = strtohundredths(cyl);
    const int a = s - c;
    const int b = s + c;
    // The limits themselves are allowed. Only sizes count for the cylinder, so a largest cylinder
    // of -400 works like 400.
    return a >= lowest && a <= highest && b >= lowest && b <= highest && std::abs(c) <= std::abs(maxcyl);
}

} // namespace

void zycommondatadefn::loadsourcerules(const QString &csvname)
{
    // Once loaded, a further call does nothing, even with another file name.
    if (Sourcerulesloaded)
        return;
    if (!Sourceruleslist)
        Sourceruleslist = std::make_unique<QStringList>();
    if (!Sourceruleshashlist)
        Sourceruleshashlist = std::make_unique<tstringlist>();
    // Cleared so that the test after the read sees an error of this read and not one left by an
    // earlier file.
    lastfileerror = 0;
    readtextfiletolist(*Sourceruleslist, csvname);
    if (Sourceruleslist->isEmpty() && lastfileerror != 0 && platform::fileExistsNoCase(csvname)) {
        // Another program may hold the file: read a copy of it, under a temporary name so that neither
        // the file itself nor a file of the same name in the local folder is overwritten or deleted.
        const QString copy = getlocalfolder() + QStringLiteral("__TMP") +
                             platform::clock().now().toString(QStringLiteral("yyMMddHHmmsszzz_")) +
                             QFileInfo(platform::normalizeSeparators(csvname)).fileName();
        // The copy is read and erased only when copying reported success; otherwise the rules stay
        // empty.
        if (copyfileblocks(csvname, copy) == 0) {
            loadlistfromfile(*Sourceruleslist, copy);
            erasediskfile(copy);
        }
    }
    indexcsv(*Sourceruleslist, *Sourceruleshashlist);
    // The mere presence of a row with this key is the switch; its other columns are not looked at.
    SourcerulesSplitbyOT = Sourceruleshashlist->indexofname(QStringLiteral("SplitbyOT")) >= 0;
    // Set even when nothing could be read, so a missing file is not tried again and simply yields
    // no rules.
    Sourcerulesloaded = true;
    Sourcerulesbyaccount = false;
    Sourcerulesbytray = false;
    for (const QString &row : std::as_const(*Sourceruleslist)) {
        if (row.startsWith(accountprefix, Qt::CaseInsensitive)) {
            Sourcerulesbyaccount = true;
            // The scan can stop here because supplierbyaccount asks about accounts first and then
            // never reaches the tray rows.
            break;
        }
        if (row.startsWith(trayprefix, Qt::CaseInsensitive))
            Sourcerulesbytray = true;
    }
}

namespace
{

// Empty while the rules, the index or the rows are missing, so callers need no null tests of their
// own.
QStringList rulerows(const zycommondatadefn &c, const QString &key)
{
    QStringList rows;
    if (c.Sourcerulesloaded && c.Sourceruleshashlist && c.Sourceruleslist)
        getindexedrows(*c.Sourceruleshashlist, *c.Sourceruleslist, key, QLatin1Char(':'), rows);
    return rows;
}

} // namespace

QString zycommondatadefn::getsourcefromrules(const QString &acode) const
{
    // Takes the first row as it is, without looking at diameter, days or exclusions.
    const QStringList rows = rulerows(*this, acode);
    return rows.isEmpty() ? QString() : trulerow(rows.first()).at(colsupplier);
}

// Returns the first supplier that fits and puts column E of its row in pRxorFin; both are empty
// when none fits. Within a row the first supplier (columns B to D) is tried before the second (F
// to H), and the next row only after both have failed, so the order of the rows is their priority.
QString zycommondatadefn::getsupplierfromsourcerules(const QString &acode, int adia, int adays,
                                                     QString &pRxorFin, bool tintedorder, bool repossible,
                                                     const QString &features, const tsourceruleorder &qvldata,
                                                     int eyecode) const
{
    pRxorFin.clear();
    if (!Sourcerulesloaded)
        return QString();
    const QStringList *notintlist = SourceNoTintlist.get();

    // Column J's exclusions on a supplier already chosen: true when the choice stands.
    const auto passesexclusions = [&](const QString &exclusions) {
        if (exclusions.isEmpty())
            return true;
        // The two tests answer in opposite senses: true from considerexclusions rejects the
        // supplier, true from check_exclusions keeps it.
        if (qvldata.considerexclusions && qvldata.considerexclusions(exclusions))
            return false;
        return !qvldata.check_exclusions ||
               qvldata.check_exclusions(features, exclusions, qvldata.genNotWantedCode);
    };

    for (const QString &line : rulerows(*this, acode)) {
        const trulerow rule(line);
        const QString exclusions = rule.at(colexclusions);

        QString first = rule.at(colsupplier);
        if (!repossible && isremoteedging(first))
            first.clear();
        else if (repossible && !exclusions.isEmpty())
            first = exclusions;
        if (!first.isEmpty()) {
            // The row's diameter must reach the order's and its days must not exceed those
            // allowed: 70 and 5 fit an order of 65 with 7 days, but not one of 75, nor one with 3
            // days.
            bool ok = rule.diameter(coldiameter) >= adia && rule.number(coldays) <= adays;
            // Power limits count only for a rule that also names a second supplier.
            if (ok && !rule.at(colminpower).isEmpty() && !rule.at(colmaxpower).isEmpty() &&
                !rule.at(colmaxcyl).isEmpty() && !rule.at(colsupplier2).isEmpty()) {
                const int lowest = strtohundredths(rule.at(colminpower));
                const int highest = strtohundredths(rule.at(colmaxpower));
                const int maxcyl = strtohundredths(rule.at(colmaxcyl));
                // With different lens codes only the eye asked for is tested, the right for
                // eyecode 0 and the left otherwise. An eye with neither sphere nor cylinder is
                // passed over.
                const bool both = qvldata.rlenscode == qvldata.llenscode;
                if ((both || eyecode == 0) && qvldata.rightentered())
                    ok = ok && eyewithinlimits(qvldata.rsph, qvldata.rcyl, lowest, highest, maxcyl);
                if ((both || eyecode != 0) && qvldata.leftentered())
                    ok = ok && eyewithinlimits(qvldata.lsph, qvldata.lcyl, lowest, highest, maxcyl);
            }
            ok = ok && (!tintedorder || !notint(notintlist, first));
            if (ok && passesexclusions(exclusions)) {
                pRxorFin = rule.at(colrxorfin);
                return first;
            }
        }

        QString second = rule.at(colsupplier2);
        if (!repossible && isremoteedging(second))
            second.clear();
        if (second.isEmpty())
            continue;
        // The second supplier has its own diameter and days but no power limits, so an order too
        // strong for the first can still go to the second. Column J applies to both.
        const bool ok = rule.diameter(coldiameter2) >= adia && rule.number(coldays2) <= adays &&
                        (!tintedorder || !notint(notintlist, second));
        if (ok && passesexclusions(exclusions)) {
            pRxorFin = rule.at(colrxorfin);
            return second;
        }
    }
    return QString();
}

QString zycommondatadefn::supplierbyaccount(const QString &cusno, const QString &tray,
                                            QString &exclusions) const
{
    // Cleared first, since only an account row fills it; the tray and empty results leave it
    // blank.
    exclusions.clear();
    if (Sourcerulesbyaccount) {
        const QStringList rows = rulerows(*this, accountprefix + cusno);
        // Once the file has account rows, an account without one gets no supplier, and tray rows
        // are not consulted instead.
        if (rows.isEmpty())
            return QString();
        const trulerow rule(rows.first());
        exclusions = rule.at(colexclusions);
        return rule.at(colsupplier);
    }
    if (Sourcerulesbytray && !tray.isEmpty()) {
        // Only the first two characters of the tray count: tray "AB123" is looked up as "TRAY:AB".
        const QStringList rows = rulerows(*this, trayprefix + tray.left(2));
        return rows.isEmpty() ? QString() : trulerow(rows.first()).at(colsupplier);
    }
    return QString();
}

void zycommondatadefn::loadoutsourcelist()
{
    // With the tables closed the flag stays unset, so a later question tries again; once they are
    // open the settings are read a single time.
    if (Outsourcelistloaded || !labtablesopen())
        return;
    Outsourcelistloaded = true;
    if (!Outsourcelist)
        Outsourcelist = std::make_unique<QStringList>();
    Outsourcelist->clear();
    // "Outsource" then the manufacturer code in characters 10 to 39 of the id; "1" marks it outsourced.
    QStringList names, values;
    loadsettingsbyprefix(settingsjartable(), QStringLiteral("Outsource"), &names, &values);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Characters 10 to 39 are 30 characters, counted here from the start of the name because
        // the nine letters of the prefix are already gone.
        if (values.at(i) == QLatin1String("1"))
            Outsourcelist->append(names.at(i).left(30));
    }
}

bool zycommondatadefn::outsourced(const QString &amanuf)
{
    loadoutsourcelist();
    return Outsourcelist && Outsourcelist->contains(amanuf, Qt::CaseInsensitive);
}
