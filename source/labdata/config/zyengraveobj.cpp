/*
 * Keeps three kinds of text in the settings table, each under its own prefix followed by a key
 * joined from account, source and design, and packs the three into one delimited text and back.
 * The getters and setters build their key through findkey, so a value is found again only with the
 * same parts it was stored under. loadsources works apart from the table: it gathers manufacturers
 * and their designs from catalogue lines into the two public lists.
 */
#include "zyengraveobj.h"

#include "foundation/textroutines.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/tables/labtables.h"

namespace
{

const QString engraveprefix = QStringLiteral("_ENGRAV_");
const QString altdesignprefix = QStringLiteral("_ALTDES_");
const QString supprefprefix = QStringLiteral("_SUPPREF_");
constexpr QChar datadelimiter = QLatin1Char('|');

tsettingsjartable *settings()
{
    // Null while the laboratory tables are closed; the look-ups and stores pass that on as it is,
    // so callers need not test for open tables first.
    return labtablesopen() ? settingsjartable() : nullptr;
}

} // namespace

zyengraveobj::zyengraveobj()
{
    // Set before anything is added, because loadsources adds a manufacturer again for every one of
    // its lines and relies on the list to keep one.
    for (tstringlist *list : {&sourcelist, &designlist}) {
        list->setsorted(true);
        list->setduplicates(tstringlist::tduplicates::ignore);
    }
}

void zyengraveobj::loadsources(const QStringList &lensdatalist)
{
    // One decoder serves all lines. The lists are not emptied here, so a second call adds to what
    // an earlier one collected.
    lens_detaildefn ld;
    for (qsizetype i = 1; i < lensdatalist.size(); ++i) {
        // A blank line (often the file's last) holds no lens.
        if (trimblanksandcontrols(lensdatalist.at(i)).isEmpty()) {
            continue;
        }
        ld.lensdecode(lensdatalist.at(i));
        sourcelist.add(ld.inmanuf);
        designlist.add(ld.inmanuf + QLatin1Char('=') + ld.indesign);
    }
}

QString zyengraveobj::findkey(const QString &account, const QString &source, const QString &design)
{
    // Account 12, source ABC and design D1 give "12-ABC-D1". An empty design keeps the closing
    // hyphen, "12-ABC-", which is the form the supplier reference is stored under.
    return account + QLatin1Char('-') + source + QLatin1Char('-') + design;
}

QString zyengraveobj::getengrave(const QString &account, const QString &source, const QString &design) const
{
    return findsettingvalue(settings(), engraveprefix + findkey(account, source, design), QString());
}

QString zyengraveobj::getaltdesign(const QString &account, const QString &source, const QString &design) const
{
    return findsettingvalue(settings(), altdesignprefix + findkey(account, source, design), QString());
}

QString zyengraveobj::getsupprefcode(const QString &account, const QString &source) const
{
    return findsettingvalue(settings(), supprefprefix + findkey(account, source, QString()), QString());
}

bool zyengraveobj::setengrave(const QString &account, const QString &source, const QString &design,
                              const QString &value)
{
    return savesetting(settings(), engraveprefix + findkey(account, source, design), value);
}

bool zyengraveobj::setaltdesign(const QString &account, const QString &source, const QString &design,
                                const QString &value)
{
    return savesetting(settings(), altdesignprefix + findkey(account, source, design), value);
}

bool zyengraveobj::setsupprefcode(const QString &account, const QString &source, const QString &suppref)
{
    return savesetting(settings(), supprefprefix + findkey(account, source, QString()), suppref);
}

QString zyengraveobj::getdata(const QString &account, const QString &source, const QString &design) const
{
    // The supplier reference is looked up without the design, so it is the same in the texts of
    // all designs of one account and source.
    return encodedata(getsupprefcode(account, source), getengrave(account, source, design),
                      getaltdesign(account, source, design));
}

QString zyengraveobj::encodedata(const QString &supplierref, const QString &engravecode,
                                 const QString &altdesign)
{
    // No data is no text (the list would start with the quotes of an empty first item).
    if (supplierref.isEmpty() && engravecode.isEmpty() && altdesign.isEmpty()) {
        return QString();
    }
    QString text = listtostr({supplierref, engravecode, altdesign}, datadelimiter);
    // Empty parts at the end are dropped: "R1", "E5" and an empty design give "R1|E5|", which is
    // cut to "R1|E5". Empty parts before a filled one must stay, since decodedata goes by
    // position.
    while (text.endsWith(datadelimiter)) {
        text.chop(1);
    }
    return text;
}

void zyengraveobj::decodedata(const QString &datastr, QString &supplierref, QString &engravecode,
                              QString &altdesign)
{
    QStringList parts;
    strtolist(datastr, parts, datadelimiter);
    // value() gives an empty text for a part that is not there, so the shortened texts of
    // encodedata, and an empty one, can be read back.
    supplierref = parts.value(0);
    engravecode = parts.value(1);
    altdesign = parts.value(2);
}
