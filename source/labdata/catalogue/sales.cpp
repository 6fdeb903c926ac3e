/*
 * Collects sales totals per code and lets a cursor walk them in code order. The totals sit in the
 * sales vector in order of arrival, while the sorted codelist maps each escaped code to its index
 * there and its description. An update looks the code up, adds an entry if there is none and sums
 * into it. Lookups and reads leave their result in the shared salesptr and salesdescrip, so a
 * later call overwrites them. An index must stay valid as long as its line exists, which is why
 * removing a code never shortens the vector.
 */
#include "sales.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/ui/listviews.h"

using namespace cataloguecodec;

namespace
{
const QChar bar = QLatin1Char('|');
const QString deletemarker = QStringLiteral("_delete");

// A code as the name of its line in the code list: "=" would end the name early and a leading "_"
// could read as the marker of a removed code, so both (and "%", the escape itself) are written as
// "%" and two hex digits. Other codes stand as they are.
QString listname(const QString &code)
{
    QString out;
    out.reserve(code.size());
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // An underscore is escaped only in first place, the other two characters anywhere: "_A=5%"
        // is stored as "%5FA%3D5%25", and codeofname turns it back.
        if (c == QLatin1Char('%') || c == QLatin1Char('=') || (i == 0 && c == QLatin1Char('_')))
            out += QLatin1Char('%') +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString codeofname(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        const int value =
            i + 2 < name.size() && name.at(i) == QLatin1Char('%') ? name.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (ok) {
            out += QChar(value);
            i += 2;
        } else {
            out += name.at(i);
        }
    }
    return out;
}
} // namespace

void tsalesobj::add(const tsalesobj &x)
{
    alist += x.alist;
    anett += x.anett;
    acost += x.acost;
    apost += x.apost;
    aqty += x.aqty;
    ajobs += x.ajobs;
    atypecost += x.atypecost;
}

void tsalesobj::clear()
{
    const int pricelist = apricelist;
    *this = tsalesobj();
    apricelist = pricelist;
}

void tsalesobj::setattr(int attnum, int attval)
{
    if (attnum >= 1 && attnum <= int(attr.size()))
        attr[attnum - 1] = attval;
}

void tsalesobj::update(int pqty, int pjobs, int ppricelist, const QString &pcode, double ppost, double pcost,
                       double pnett, double plist)
{
    update2(pqty, pjobs, ppricelist, pcode, ppost, 0, pcost, pnett, plist);
}

void tsalesobj::update2(int pqty, int pjobs, int ppricelist, const QString &pcode, double ppost,
                        double ptypecost, double pcost, double pnett, double plist)
{
    aqty += pqty;
    ajobs += pjobs;
    apost += ppost;
    atypecost += ptypecost;
    acost += pcost;
    anett += pnett;
    alist += plist;
    acode = pcode;
    apricelist = ppricelist;
}

tsalelistobj::tsalelistobj()
{
    codelist.setsorted(true);
    codelist.setduplicates(tstringlist::tduplicates::ignore);
}

int tsalelistobj::findit(const QString &acode)
{
    const int at = codelist.indexofname(listname(acode));
    if (at < 0)
        return -1;
    decodeline(codelist.valueat(at));
    return salesptr;
}

int tsalelistobj::addcode(const QString &acode, const QString &adescrip)
{
    const int existing = findit(acode);
    if (existing >= 0)
        return existing;
    // The new index is the size before the entry is appended, and encodeline reads salesptr and
    // salesdescrip, so both are set first. The entry's acode stays empty until an update fills it.
    salesptr = count();
    salesdescrip = adescrip;
    codelist.add(listname(acode) + QLatin1Char('=') + encodeline());
    sales.emplace_back();
    return salesptr;
}

void tsalelistobj::update(const QString &acode, const QString &adescrip, int apricelist, int ajobs, int aqty,
                          double apost, double acost, double anett, double alist)
{
    update2(acode, adescrip, apricelist, ajobs, aqty, apost, 0, acost, anett, alist);
}

void tsalelistobj::update2(const QString &acode, const QString &adescrip, int apricelist, int ajobs, int aqty,
                           double apost, double atypecost, double acost, double anett, double alist)
{
    // With firsttimeonly set, a code that is already listed keeps its first figures, and lastrow
    // still points at the row of the last update that was accepted.
    int a = findit(acode);
    if (a < 0 || a >= count())
        a = addcode(acode, adescrip);
    else if (firsttimeonly)
        return;
    // Quantity comes before jobs here, the reverse of this method's own parameters. Both are int,
    // so the compiler would not notice a mix-up.
    sales[std::size_t(a)].update2(aqty, ajobs, apricelist, acode, apost, atypecost, acost, anett, alist);
    lastrow = a;
}

void tsalelistobj::copyover(tsalelistobj *dest) const
{
    if (!dest)
        return;
    for (const tsalesobj &s : sales)
        dest->update(s.acode, s.acode, -1, s.ajobs, s.aqty, s.apost, s.acost, s.anett, s.alist);
}

// A real code cannot be taken for a marker, because listname writes its leading underscore as
// "%5F".
bool tsalelistobj::deleted(int aptr) const
{
    return codelist.item(aptr).startsWith(deletemarker, Qt::CaseInsensitive);
}

bool tsalelistobj::onvisibleline() const
{
    return currptr >= 0 && currptr < codelist.count();
}

bool tsalelistobj::gotofirst()
{
    currptr = 0;
    while (onvisibleline() && deleted(currptr))
        ++currptr;
    return onvisibleline();
}

bool tsalelistobj::gotonext()
{
    ++currptr;
    while (onvisibleline() && deleted(currptr))
        ++currptr;
    if (onvisibleline())
        return true;
    currptr = 0;
    return false;
}

bool tsalelistobj::gotoprev()
{
    --currptr;
    while (onvisibleline() && deleted(currptr))
        --currptr;
    if (onvisibleline())
        return true;
    currptr = codelist.count() - 1;
    return false;
}

bool tsalelistobj::gotolast()
{
    currptr = codelist.count() - 1;
    while (onvisibleline() && deleted(currptr))
        --currptr;
    return onvisibleline();
}

// The index from the line is trusted only if the entry it leads to carries the same code, letter
// case ignored. The pointer handed out goes straight into the sales vector, so it must not be kept
// across a call that adds a code or resets the list.
bool tsalelistobj::readcurrent(QString &pcode, QString &pdescrip, tsalesobj *&mysalesobj)
{
    mysalesobj = nullptr;
    if (!onvisibleline()) {
        pcode.clear();
        pdescrip.clear();
        return false;
    }
    pcode = codeofname(codelist.nameat(currptr));
    decodeline(codelist.valueat(currptr));
    pdescrip = salesdescrip;
    if (salesptr < 0 || salesptr >= count() ||
        sales[std::size_t(salesptr)].acode.compare(pcode, Qt::CaseInsensitive) != 0) {
        warningmessage(QStringLiteral("Error - cannot find record for ") + pcode, QString());
        return false;
    }
    mysalesobj = &sales[std::size_t(salesptr)];
    return true;
}

// Forgetting the row afterwards means that one update can be marked once: a second call, or
// setlastrowattribute after this one, does nothing until the next update.
void tsalelistobj::setlastrowasfoc()
{
    if (lastrow >= 0 && lastrow < count())
        sales[std::size_t(lastrow)].setfoc();
    lastrow = -1;
}

void tsalelistobj::setlastrowattribute(int attnum, int attval)
{
    if (lastrow >= 0 && lastrow < count())
        sales[std::size_t(lastrow)].setattr(attnum, attval);
    lastrow = -1;
}

bool tsalelistobj::reset()
{
    sales.clear();
    codelist.clear();
    lastrow = -1;
    currptr = 0;
    return true;
}

void tsalelistobj::decodeline(const QString &valstr)
{
    const QStringList f = splitline(valstr, bar);
    salesptr = strtointsafe(field(f, 0));
    salesdescrip = field(f, 1);
}

QString tsalelistobj::encodeline() const
{
    return QString::number(salesptr) + bar + quotefield(salesdescrip, bar);
}

void tsalelistobj::clear(const QString &acode)
{
    const int at = codelist.indexofname(listname(acode));
    if (at < 0)
        return;
    decodeline(codelist.valueat(at));
    if (salesptr >= 0 && salesptr < count())
        sales[std::size_t(salesptr)].clear();
    // The sorted list takes the marker at its own place; the code's line goes.
    codelist.removeat(at);
    // The index in the marker keeps each one distinct, for example "_delete3=", where equal lines
    // would be dropped as duplicates. The marker can sort to another place than the removed line,
    // so currptr may then stand on a different code.
    codelist.add(deletemarker + QString::number(salesptr) + QLatin1Char('='));
    if (lastrow == salesptr)
        lastrow = -1;
}
