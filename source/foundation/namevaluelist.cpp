/*
 * Keeps text pairs in dict, one value to a name, and moves them between memory, "name=value" lines
 * and delimited files. Storing goes through storevalue, whose outcome depends on the allowupdate,
 * saveaslist and allowlater switches and is left in updstatus; the imports go through importwith,
 * which replaces the whole content. Lookups and stores pass names through upcasename, so that
 * switch must be set before the first name goes in: names stored earlier keep their old case and
 * are no longer found.
 */
#include "foundation/namevaluelist.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace
{

// Letter case ignored; texts that differ only in case keep a fixed order.
bool textless(const QString &a, const QString &b)
{
    // "a" and "A" compare as 0 here, and the ordinal comparison then puts "A" first. Equal texts
    // give false both ways, as std::sort requires.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void sorttext(QStringList &list)
{
    std::sort(list.begin(), list.end(), textless);
}

} // namespace

tnamevaluelist::tnamevaluelist(const QStringList &list)
{
    importlist(list);
}

void tnamevaluelist::clear()
{
    dict.clear();
    fileloaded.clear();
}

int tnamevaluelist::count() const
{
    return int(dict.size());
}

QString tnamevaluelist::storename(const QString &aname) const
{
    return upcasename ? upperstr(aname) : aname;
}

bool tnamevaluelist::namepresent(const QString &aname) const
{
    return dict.contains(storename(aname));
}

// Null tells a missing name apart from a stored value that happens to equal Notpresentcode. The
// pointer leads into dict, so use it before the next change to the list.
const QString *tnamevaluelist::findvalue(const QString &aname) const
{
    const auto it = dict.constFind(storename(aname));
    return it == dict.constEnd() ? nullptr : &*it;
}

QString tnamevaluelist::getvalue(const QString &aname) const
{
    // Blanks around the name are dropped only with upcasename on; storename, used by the other
    // lookups, leaves them in.
    const QString name = upcasename ? upperstr(trimblanksandcontrols(aname)) : aname;
    const auto it = dict.constFind(name);
    return it == dict.constEnd() ? Notpresentcode : *it;
}

int tnamevaluelist::getvaluelist(const QString &aname, QStringList &alist)
{
    listdelim = QLatin1Char(';');
    // A missing name sends Notpresentcode through the splitter as if it were a stored value.
    strtolist(getvalue(aname), alist, listdelim);
    return int(alist.size());
}

QStringList tnamevaluelist::getvaluelist(const QString &aname)
{
    QStringList list;
    getvaluelist(aname, list);
    return list;
}

// Returns 1 only for a new name; a changed value also returns 0, so updstatus tells the rest: 0
// untouched, 1 added, 2 updated. force overrides allowupdate alone; saveaslist, and after it
// allowlater, still decide how the value is merged. As text, "9" is later than "10", so allowlater
// needs values of equal width.
int tnamevaluelist::storevalue(const QString &aname, const QString &avalue, bool force)
{
    listdelim = QLatin1Char(';');
    updstatus = 0;
    const QString name = storename(aname);
    const auto it = dict.find(name);
    if (it == dict.end()) {
        dict.insert(name, avalue);
        updstatus = 1;
        return 1;
    }
    if (*it == avalue || (!force && !allowupdate))
        return 0;
    if (saveaslist) {
        adddelimfield(*it, avalue, listdelim);
        updstatus = 2;
    } else if (allowlater) {
        // Ordinal comparison: a date written year first only moves forward.
        if (QString::compare(avalue, *it, Qt::CaseSensitive) > 0) {
            *it = avalue;
            updstatus = 2;
        }
    } else {
        *it = avalue;
        updstatus = 2;
    }
    return 0;
}

int tnamevaluelist::setnamevalue(const QString &aname, const QString &avalue)
{
    return storevalue(aname, avalue, false);
}

int tnamevaluelist::updatenamevalue(const QString &aname, const QString &avalue)
{
    return storevalue(aname, avalue, true);
}

int tnamevaluelist::addnamevalue(const QString &aname, int toadd)
{
    listdelim = QLatin1Char(';');
    const QString name = storename(aname);
    const auto it = dict.find(name);
    if (it == dict.end()) {
        dict.insert(name, inttostrsafe(toadd));
        updstatus = 1;
        return 1;
    }
    // The sum stays within the integer range, so it still reads back as a number.
    const qint64 sum = qint64(strtointsafe(*it)) + toadd;
    // 2147483647 plus 1 stays 2147483647 instead of wrapping to a negative number.
    const qint64 bounded =
        std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    *it = inttostrsafe(int(bounded));
    updstatus = 2;
    return 0;
}

bool tnamevaluelist::removename(const QString &aname)
{
    // The result is true even when the name was not there.
    dict.remove(storename(aname));
    return true;
}

void tnamevaluelist::importwith(const QStringList &alist, QChar separator)
{
    // The first line of a name wins.
    dict.clear();
    for (const QString &line : alist) {
        const qsizetype p = line.indexOf(separator);
        // A line without the separator becomes both name and value. Only the value is trimmed: "A
        // = 1" split at '=' gives the name "A " and the value "1".
        const QString name = storename(p < 0 ? line : line.left(p));
        if (dict.contains(name))
            continue;
        QString value = trimblanksandcontrols(p < 0 ? line : line.mid(p + 1));
        if (upcasevalues)
            value = upperstr(value);
        dict.insert(name, value);
    }
}

void tnamevaluelist::importlist(const QStringList &alist)
{
    importwith(alist, namevalueseparator);
}

void tnamevaluelist::importcsvlist(const QStringList &alist)
{
    QChar delimiter(0);
    detectlistdelimiter(alist, delimiter);
    importwith(alist, delimiter);
}

void tnamevaluelist::loadfromfile(const QString &aname)
{
    // Edits made since the load survive a repeated call, and changes on disk go unseen, until
    // clear() forgets the file name.
    if (aname == fileloaded)
        return;
    QStringList list;
    loadlistfromfile(list, aname);
    importlist(list);
    // Only a read that brought lines counts as loaded, so a failed one is tried again next time.
    fileloaded = (lastfileerror == 0 && !list.isEmpty()) ? aname : QString();
}

void tnamevaluelist::exportlist(QStringList &alist) const
{
    alist.clear();
    alist.reserve(dict.size());
    for (auto it = dict.constBegin(); it != dict.constEnd(); ++it)
        alist.append(it.key() + QLatin1Char('=') + it.value());
    if (sortexport)
        sorttext(alist);
}

void tnamevaluelist::exportnames(QStringList &alist, bool aClear) const
{
    if (aClear)
        alist.clear();
    alist.append(dict.keys());
    // With aClear false the sort also moves the entries that were already in alist.
    if (sortexport)
        sorttext(alist);
}

void tnamevaluelist::exportvalues(QStringList &alist, bool aClear) const
{
    if (aClear)
        alist.clear();
    alist.append(dict.values());
    // Sorted by value, so positions no longer match exportnames: A=2 and B=1 give the names A, B
    // but the values 1, 2.
    if (sortexport)
        sorttext(alist);
}

void tnamevaluelist::savetofile(const QString &aname) const
{
    QStringList list;
    exportlist(list);
    savelisttofile(list, aname);
}

void tnamevaluelist::savetocsv(const QString &aname) const
{
    // Built from the pairs themselves, so a name holding "=" is not split at it.
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(size_t(dict.size()));
    for (auto it = dict.constBegin(); it != dict.constEnd(); ++it)
        pairs.emplace_back(it.key(), it.value());
    if (sortexport) {
        std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
            // Compares the joined text so that the rows come in the same order as exportlist
            // gives.
            return textless(a.first + QLatin1Char('=') + a.second, b.first + QLatin1Char('=') + b.second);
        });
    }
    const QChar separator = systemlocalecopy.listSeparator;
    QStringList list;
    list.reserve(qsizetype(pairs.size()));
    for (const auto &[name, value] : pairs)
        list.append(name + separator + trimblanksandcontrols(value));
    savelisttofile(list, aname);
}
