/*
 * Sorts the goods of despatched jobs into customs classes, totals them per class and turns the
 * totals into an area's commodity codes and descriptions. generateareas builds the lookups first:
 * areas from the customer table, then origins, then the commodities, which need both. processjob
 * adds one job's quantities and values to sales, and getcommoditycodes walks sales to fill the
 * bar-separated output strings and the totals. Sales keep growing from job to job until
 * clearsales, while getcommoditycodes starts its outputs afresh on every call.
 */
#include "labdata/config/eoriobj.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/wholesale.h"
#include "labdata/config/pricelinedefn.h"
#include "labdata/tables/labtables.h"
#include "labdata/tables/qvljobs.h"
#include "labdata/tables/qvlorder.h"
#include "orderengine/codeconstants.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace
{

const QString originprefix = QStringLiteral("EORIOrigin");
const QString codeprefix = QStringLiteral("EORICode");

// The classes after the two lens classes, in the order their commodities are stored.
const QStringList fixedclasses{
    QStringLiteral("SemiFin"), QStringLiteral("FinLens"),   QStringLiteral("Case"),
    QStringLiteral("Cloth"),   QStringLiteral("Clean"),     QStringLiteral("SpecMT"),
    QStringLiteral("SpecPL"),  QStringLiteral("Sunglass"),  QStringLiteral("EmpFrMT"),
    QStringLiteral("EmpFrPL"), QStringLiteral("FrameParts")};

tsettingsjartable *settingstableornull()
{
    return labtablesopen() ? settingsjartable() : nullptr;
}

// The value of a name=value line of the list (name letter case ignored); empty when absent.
QString linevalue(const QStringList &lines, const QString &name)
{
    // The first line with the name wins. An absent name cannot be told from an empty value, and
    // the value comes back untrimmed.
    for (const QString &line : lines) {
        if (namepart(line).compare(name, Qt::CaseInsensitive) == 0) {
            return valuepartraw(line);
        }
    }
    return {};
}

QString lineofname(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        if (namepart(line).compare(name, Qt::CaseInsensitive) == 0) {
            return line;
        }
    }
    return {};
}

bool startsnocase(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Totals of one job's price lines, by eye letter.
struct tjobtotals {
    double nett = 0, list = 0;
    double rnett = 0, lnett = 0, fnett = 0, pnett = 0, onett = 0;
    double rlist = 0, llist = 0, flist = 0, plist = 0, olist = 0;
    // Amounts under eye letters P and O are left out of the goods value. With nett 91, of which P
    // is 6 and O is 0, the goods are worth 85.
    double goodsnett() const { return nett - pnett - onett; }
    double goodslist() const { return list - plist - olist; }
};

double linevalueof(const pricelinedefn &pr)
{
    return pr.anett != 0 ? pr.anett : pr.alist;
}

} // namespace

QString teoridatamoduleorder::suppliercode()
{
    return order ? order->orderrec.Suppliercode : QString();
}

QString teoridatamoduleorder::jobpricedata()
{
    return jobs ? jobs->jobsrec.PriceData : QString();
}

QString teoridatamoduleorder::jobdata()
{
    return jobs ? jobs->jobsrec.JobData : QString();
}

TEoriobj::TEoriobj()
{
    // Sorting and ignoring duplicates leaves one entry per area, however many customers share it.
    arealist.setsorted(true);
    arealist.setduplicates(tstringlist::tduplicates::ignore);
    areanv.saveaslist = true;
    areanv.allowupdate = true;
    areabox.saveaslist = true;
    areabox.allowupdate = true;
    // processjob compares frame types with these translated texts. They are taken once, at
    // construction, so a language chosen later does not change them.
    plasticframestr = translatetext(QStringLiteral("Plastic"));
    plasticcoldstr = translatetext(QStringLiteral("Plastic Cold"));
    plasticsafetystr = translatetext(QStringLiteral("Plastic Safety"));
}

// Call this before processjob and getcommoditycodes, which look up what it loads. loadcommodities
// must come last because it combines every area with every origin.
void TEoriobj::generateareas(teoriorderdata &qvldata)
{
    // The customer table is scanned only while no area is known, so areas given to customers later
    // do not join a filled list. Origins and commodities are loaded again on every call.
    if (arealist.isempty() && labtablesopen()) {
        tcustomerjartable *customers = customerjartable();
        if (customers && customers->TableActive() && customers->gotofirst()) {
            // The record count caps the loop, so it ends even if gotonext kept reporting another
            // record.
            for (int guard = customers->numberofrecords(); guard > 0; --guard) {
                customers->readrecord();
                getcustomerfields(customers);
                const tcustomerrec &c = customers->customer;
                const QString area = c.customsarea.trimmed();
                if (!area.isEmpty()) {
                    arealist.add(area);
                    areanv.setnamevalue(area, c.account);
                    areabox.setnamevalue(area + QLatin1Char(':') + c.customsbox.trimmed(), c.account);
                }
                if (!customers->gotonext()) {
                    break;
                }
            }
        }
    }
    loadorigins(qvldata);
    loadcommodities();
}

// Collects origins in two passes: first for the manufacturers of the lens catalogue, then for
// those that only the settings name. A manufacturer without a setting is kept with an empty
// origin, so its lenses fall under the plain lens classes.
void TEoriobj::loadorigins(teoriorderdata &qvldata)
{
    originlist.clear();
    manuforiginlist.clear();
    tsettingsjartable *settings = settingstableornull();

    const QStringList lenses = qvldata.lenslist();
    QStringList manufs;
    lens_detaildefn lens;
    for (int i = 1; i < lenses.size(); ++i) {
        lens.lensdecode(lenses.at(i));
        const QString manuf = lens.inmanuf.trimmed();
        if (!manuf.isEmpty()) {
            manufs << manuf;
        }
    }
    // std::unique removes only equal neighbours, so the list is sorted first, and both steps must
    // ignore case alike. Otherwise "abc", "xyz", "ABC" would keep both spellings.
    std::sort(manufs.begin(), manufs.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    manufs.erase(std::unique(manufs.begin(), manufs.end(),
                             [](const QString &a, const QString &b) {
                                 return a.compare(b, Qt::CaseInsensitive) == 0;
                             }),
                 manufs.end());
    // Holds names in upper case, so the settings pass below adds only manufacturers the catalogue
    // did not give.
    QSet<QString> seen;
    for (const QString &manuf : manufs) {
        const QString origin = findsettingvalue(settings, originprefix + manuf, QString()).trimmed();
        originlist << origin;
        manuforiginlist << manuf + QLatin1Char('=') + origin;
        seen.insert(manuf.toUpper());
    }

    QStringList names, values;
    loadsettingsbyprefix(settings, originprefix, &names, &values);
    for (int i = 0; i < names.size(); ++i) {
        if (seen.contains(names.at(i).toUpper())) {
            continue;
        }
        seen.insert(names.at(i).toUpper());
        const QString origin = values.at(i).trimmed();
        originlist << origin;
        manuforiginlist << names.at(i) + QLatin1Char('=') + origin;
    }
    // One empty origin keeps the lens loop of loadcommodities running, so each area still gets
    // plain LensSV and LensMF classes.
    if (originlist.isEmpty()) {
        originlist << QString();
    }
}

void TEoriobj::loadcommodities()
{
    commoditiesnv.clear();
    tsettingsjartable *settings = settingstableornull();
    // A setting with text wins; otherwise the class code itself serves as the code, with a
    // standard description. For area GB and class LensSVDE the setting read is EORICodeGBLensSVDE,
    // and without it the entry is "LensSVDE:SV Lenses(DE)".
    auto store = [&](const QString &area, const QString &classcode) {
        QString entry = findsettingvalue(settings, codeprefix + area + classcode, QString());
        if (entry.trimmed().isEmpty()) {
            entry = classcode + QLatin1Char(':') + finddescripforcode(classcode);
        }
        commoditiesnv.setnamevalue(area + classcode, entry);
    };
    for (const QString &area : arealist.strings()) {
        for (const QString &origin : std::as_const(originlist)) {
            store(area, QStringLiteral("LensSV") + origin);
            store(area, QStringLiteral("LensMF") + origin);
        }
        for (const QString &classcode : fixedclasses) {
            store(area, classcode);
        }
    }
}

// An unknown manufacturer gives an empty origin, just like a known one without a setting.
QString TEoriobj::getorigin(const QString &manuf) const
{
    return linevalue(manuforiginlist, manuf.trimmed());
}

void TEoriobj::findcommodity(const QString &areacode, const QString &classcode, QString &usedescrip,
                             QString &usecode) const
{
    usedescrip.clear();
    usecode.clear();
    // Both results are already cleared, so an area and class that were not stored come back empty.
    if (!commoditiesnv.namepresent(areacode + classcode)) {
        return;
    }
    const QString value = commoditiesnv.getvalue(areacode + classcode);
    const int colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        usecode = value;
        usedescrip = value;
        return;
    }
    // The split is at the first colon, so later colons stay in the description, which is cut to 50
    // characters. An entry without a colon has served as both code and description above, at full
    // length.
    usecode = value.left(colon);
    usedescrip = value.mid(colon + 1).left(50);
}

// Lens classes are matched by prefix, and the rest of the code, up to 30 characters, follows in
// brackets as the origin: LensMFDE gives "MF Lenses(DE)". A code found in neither table gives an
// empty string.
QString TEoriobj::finddescripforcode(const QString &acode)
{
    QString result;
    const struct {
        const char *prefix;
        const char *descrip;
    } lensclasses[] = {{"LensSV", "SV Lenses"}, {"LensMF", "MF Lenses"}};
    for (const auto &lc : lensclasses) {
        const QString prefix = QLatin1String(lc.prefix);
        if (startsnocase(acode, prefix)) {
            result = QLatin1String(lc.descrip);
            if (acode.size() > prefix.size()) {
                result += QLatin1Char('(') + acode.mid(prefix.size(), 30) + QLatin1Char(')');
            }
            return result;
        }
    }
    const struct {
        const char *code;
        const char *descrip;
    } spectacles[] = {{"SpecMT", "Metal Frame Spectacle"},
                      {"SpecPL", "Plastic Frame Spectacle"},
                      {"Sunglass", "Sunglasses"}},
      others[] = {{"SemiFin", "Semi-finished"},
                  {"FinLens", "Finished lenses"},
                  {"Case", "Case"},
                  {"Cloth", "Cloth"},
                  {"Clean", "Cleaner"},
                  {"EmpFrMT", "Metal Frame Empty"},
                  {"EmpFrPL", "PLastic Frame Empty"},
                  {"FrameParts", "Frame Parts"}};
    for (const auto &s : spectacles) {
        if (samestart(acode, QLatin1String(s.code))) {
            result = QLatin1String(s.descrip);
        }
    }
    if (result.isEmpty()) {
        for (const auto &o : others) {
            if (samestart(acode, QLatin1String(o.code))) {
                result = QLatin1String(o.descrip);
            }
        }
    }
    return result;
}

// The class code is the key under which sales adds up quantity and value, and getcommoditycodes
// later finds the commodity by it. An empty class is dropped uncounted.
void TEoriobj::addclass(const QString &classcode, int jobs, double value)
{
    if (classcode.isEmpty()) {
        return;
    }
    sales.update(classcode, classcode, 0, jobs, 0, 0, 0, value, 0);
}

// Totals the job's price lines, then lets the order type OT decide how the value is shared: by eye
// for lenses, by item for spectacles, by line for wholesale. Other order types add nothing.
// Calling it twice for one job counts that job twice.
void TEoriobj::processjob(teoriorderdata &qvldata)
{
    QStringList pricetexts;
    strtolist(qvldata.jobpricedata(), pricetexts, QLatin1Char('|'));
    std::vector<pricelinedefn> prices;
    tjobtotals t;
    for (const QString &text : std::as_const(pricetexts)) {
        if (text.trimmed().isEmpty()) {
            continue;
        }
        pricelinedefn pr;
        pr.pricelinedecode(text);
        // The list value is made positive, so a quantity of -2 at 10 counts as 20, whereas the
        // nett amount keeps its sign.
        const double listvalue = std::fabs(pr.aquant * pr.alist);
        t.nett += pr.anett;
        t.list += listvalue;
        switch (pr.eyechar.toUpper().unicode()) {
        case 'R':
            t.rnett += pr.anett;
            t.rlist += listvalue;
            break;
        case 'L':
            t.lnett += pr.anett;
            t.llist += listvalue;
            break;
        case 'F':
            t.fnett += pr.anett;
            t.flist += listvalue;
            break;
        case 'P':
            t.pnett += pr.anett;
            t.plist += listvalue;
            break;
        case 'O':
            t.onett += pr.anett;
            t.olist += listvalue;
            break;
        // Any other letter counts only in the overall totals, and so stays part of the goods
        // value.
        default:
            break;
        }
        prices.push_back(pr);
    }
    // A job with a negative nett total adds nothing. A total of zero goes on, as its list value
    // may still count.
    if (t.nett < 0) {
        return;
    }

    const QStringList jobdata = splitlines(qvldata.jobdata());
    QString supplierorigin;
    const QString supplier = qvldata.suppliercode().trimmed();
    if (!supplier.isEmpty()) {
        // Only the first eight characters of the supplier code are looked up as a manufacturer. An
        // origin found here takes precedence over that of the lens's own manufacturer.
        supplierorigin = getorigin(supplier.left(8));
    }
    double v = t.goodsnett() != 0 ? t.goodsnett() : t.goodslist();

    const int ordertype = strtointsafe(linevalue(jobdata, QStringLiteral("OT")).trimmed());
    switch (ordertype) {
    case 0:
    case 11: {
        QString lensr, lensl, cylr, cyll, sphr, sphl;
        splitrightleft(lineofname(jobdata, QStringLiteral("Lens")), lensr, lensl);
        splitrightleft(lineofname(jobdata, QStringLiteral("Cyl")), cylr, cyll);
        splitrightleft(lineofname(jobdata, QStringLiteral("Sph")), sphr, sphl);
        auto eyeclass = [&](const QString &lenscode, const QString &sph, const QString &cyl) -> QString {
            // An eye with neither sphere nor cylinder has no lens to declare. Only blank text
            // counts as absent, so a power of 0.00 is still a lens.
            if (sph.trimmed().isEmpty() && cyl.trimmed().isEmpty()) {
                return {};
            }
            lens_detaildefn lens;
            if (!qvldata.readlens(lenscode.trimmed(), lens)) {
                lens.clear();
            }
            const QString origin = !supplierorigin.isEmpty() ? supplierorigin : getorigin(lens.inmanuf);
            const bool single = lens.inlensform.trimmed() == QString::number(lfsinglevision);
            return (single ? QStringLiteral("LensSV") : QStringLiteral("LensMF")) + origin;
        };
        const QString rclass = eyeclass(lensr, sphr, cylr);
        const QString lclass = eyeclass(lensl, sphl, cyll);
        // The right lens takes the R lines, or their list value when the nett is zero, and the
        // left takes whatever remains, so the two add up to v. With v 85 and R lines of 40, the
        // left gets 45, which includes any F or unlettered amounts.
        if (!rclass.isEmpty() && !lclass.isEmpty()) {
            const double rvalue = t.rnett != 0 ? t.rnett : t.rlist;
            addclass(rclass, 1, rvalue);
            addclass(lclass, 1, v - rvalue);
        } else if (!rclass.isEmpty()) {
            addclass(rclass, 1, v);
        } else if (!lclass.isEmpty()) {
            addclass(lclass, 1, v);
        }
        break;
    }
    case 1:
    case 21:
    case 41: {
        const int ftype = strtointsafe(linevalue(jobdata, QStringLiteral("ftypecode")).trimmed());
        const QString frameclass =
            (ftype == 0 || ftype == 5 || ftype == 6) ? QStringLiteral("SpecPL") : QStringLiteral("SpecMT");
        const struct {
            const char *name;
            const char *classcode;
        } items[] = {{"Case", "Case"}, {"Cth", "Cloth"}, {"Cln", "Clean"}};
        for (const auto &item : items) {
            const QString code = linevalue(jobdata, QLatin1String(item.name)).trimmed();
            if (code.isEmpty()) {
                continue;
            }
            // If several price lines carry the item's code, the last one gives the value.
            double itemvalue = 0;
            for (const pricelinedefn &pr : prices) {
                if (pr.acode == code) {
                    itemvalue = linevalueof(pr);
                }
            }
            // The item's value comes off the spectacle, so it is not declared twice. From 120 with
            // a case at 10, Case gets 10 and the spectacle 110; an unpriced cloth gets no line of
            // its own.
            if (itemvalue != 0) {
                addclass(QLatin1String(item.classcode), 1, itemvalue);
                v -= itemvalue;
            }
        }
        addclass(frameclass, 1, v);
        break;
    }
    case 31: {
        const QStringList wholesale = qvldata.wholesalelist();
        QString classcode;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            const pricelinedefn &pr = prices[i];
            wholesaledetaildefn item;
            // Wholesale line i is paired with price line i. Past the end of the list value gives
            // an empty string, so a short list does not fail here.
            item.wholesaledecode(wholesale.value(int(i)));
            const QChar letter = item.incategory.isEmpty() ? QChar() : item.incategory.at(0).toUpper();
            // Stays true only for goods. Services, deliveries, treatments and the like get a class
            // name but do not reach addclass.
            bool counted = true;
            switch (letter.unicode()) {
            case 'B':
            case 'R':
            case 'S':
                classcode = QStringLiteral("SemiFin");
                break;
            case 'L':
                classcode = QStringLiteral("FinLens");
                break;
            case 'F': {
                framedetaildefn frame;
                if (!qvldata.readframe(item.incode.trimmed(), frame)) {
                    // A frame that cannot be read is not declared under another line's class.
                    classcode.clear();
                    counted = false;
                    break;
                }
                const QString type = frame.inframetype.trimmed();
                // The sunglasses mark is tested first, so plastic sunglasses are not classed as an
                // empty plastic frame. A type that matches none of the plastic texts counts as
                // metal.
                if (frame.insunglasses) {
                    classcode = QStringLiteral("Sunglass");
                } else if (type.compare(plasticframestr, Qt::CaseInsensitive) == 0 ||
                           type.compare(plasticcoldstr, Qt::CaseInsensitive) == 0 ||
                           type.compare(plasticsafetystr, Qt::CaseInsensitive) == 0) {
                    classcode = QStringLiteral("EmpFrPL");
                } else {
                    classcode = QStringLiteral("EmpFrMT");
                }
                break;
            }
            case 'E':
                classcode = QStringLiteral("Service");
                counted = false;
                break;
            case 'O':
                classcode = QStringLiteral("Others");
                counted = false;
                break;
            case 'P':
                classcode = QStringLiteral("Delivery");
                counted = false;
                break;
            case 'T':
                classcode = QStringLiteral("Treatment");
                counted = false;
                break;
            default:
                classcode = QStringLiteral("Pricing");
                counted = false;
                break;
            }
            if (counted) {
                // The quantity itself is passed as the job count, so sales totals pieces here: 3
                // frames at list 12 with no nett amount add 3 and 36.
                const double value = pr.anett != 0 ? pr.anett : std::fabs(pr.aquant * pr.alist);
                addclass(classcode, pr.aquant, value);
            }
        }
        break;
    }
    default:
        break;
    }
}

// Adds one field per sales line to each of five strings in the same pass, so that they can be read
// in parallel. A class with no commodity in this area is still written, and its value still counts
// in the totals.
void TEoriobj::getcommoditycodes(const QString &areacode)
{
    clearoutputs();
    const QChar bar = QLatin1Char('|');
    int n = 0;
    bool more = sales.gotofirst();
    while (more) {
        QString classcode, descrip;
        if (sales.readcurrent(classcode, descrip, SO) && SO) {
            ++n;
            QString code, commoditydescrip;
            findcommodity(areacode, classcode, commoditydescrip, code);
            adddelimfield(plinenostr, QString::number(n), bar);
            adddelimfield(pcodestr, code, bar);
            adddelimfield(pdescripstr, commoditydescrip, bar);
            adddelimfield(pnettstr, floattostr2dp10(SO->anett), bar);
            adddelimfield(pqtystr, inttostrpad6(SO->ajobs), bar);
            totalnett += SO->anett;
            totalqty += SO->ajobs;
        }
        more = sales.gotonext();
    }
}

// The summary may be passed in already filled, so it can grow over several calls. When a list runs
// short or a number does not read, the lines merged before that point stay.
void TEoriobj::makeEoriSummary(const QStringList &EoriCodes, const QStringList &EoriDescrip,
                               QStringList *EoriSummaryList, const QStringList &QtyList,
                               const QStringList &PricesList)
{
    if (!EoriSummaryList) {
        return;
    }
    for (int i = 0; i < EoriCodes.size(); ++i) {
        if (i >= PricesList.size() || i >= QtyList.size() || i >= EoriDescrip.size()) {
            return;
        }
        bool ok = false;
        const double price = PricesList.at(i).trimmed().toDouble(&ok);
        if (!ok) {
            return;
        }
        const int qty = QtyList.at(i).trimmed().toInt(&ok);
        if (!ok) {
            return;
        }
        const QString code = EoriCodes.at(i);
        double total = price;
        int totalqty = qty;
        int at = -1;
        for (int j = 0; j < EoriSummaryList->size(); ++j) {
            if (namepart(EoriSummaryList->at(j)) == code) {
                at = j;
                break;
            }
        }
        if (at >= 0) {
            // The held line is read back from its own text as description, quantity and value, so
            // a description must not contain a semicolon or the fields would shift.
            const QStringList fields = valuepartraw(EoriSummaryList->at(at)).split(QLatin1Char(';'));
            const double held = fields.value(2).trimmed().toDouble(&ok);
            if (!ok) {
                return;
            }
            const int heldqty = fields.value(1).trimmed().toInt(&ok);
            if (!ok) {
                return;
            }
            total += held;
            totalqty += heldqty;
        }
        // The new description replaces the held one. With "1234=Glass;2;50.00" held, another 1 at
        // 25.5 gives "1234=Glass;3;75.50".
        const QString line = code + QLatin1Char('=') + EoriDescrip.at(i) + QLatin1Char(';') +
                             QString::number(totalqty) + QLatin1Char(';') + QString::number(total, 'f', 2);
        if (at >= 0) {
            (*EoriSummaryList)[at] = line;
        } else {
            EoriSummaryList->append(line);
        }
    }
}

// SO points at a line of sales, so it is dropped together with the lines.
void TEoriobj::clearsales()
{
    sales.reset();
    SO = nullptr;
}

// Leaves sales untouched, so getcommoditycodes can run again for another area over the same jobs.
void TEoriobj::clearoutputs()
{
    totalnett = 0;
    totalqty = 0;
    plinenostr.clear();
    pcodestr.clear();
    pdescripstr.clear();
    pqtystr.clear();
    pnettstr.clear();
}
