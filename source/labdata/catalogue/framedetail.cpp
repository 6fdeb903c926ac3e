#include "framedetail.h"

#include "cataloguecodec.h"
#include "lensdetail.h"
#include "qvlshared.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

using namespace cataloguecodec;

QChar framedelimiter = QLatin1Char(',');

namespace
{

struct typecode {
    const char *code;
    const char *name;
};

// In the order the encoder tests the names.
const typecode typecodes[] = {
    {"MT", "Metal"},          {"PL", "Plastic"},      {"RL", "Rimless"},
    {"PS", "Plastic Safety"}, {"MS", "Metal Safety"}, {"NS", "Supra"},
    {"ND", "Thick Supra"},    {"PC", "Plastic Cold"}, {"AT", "Thick Rimless"},
};

bool startsTor1(const QString &text)
{
    return text == QLatin1String("1") || text.startsWith(QLatin1Char('T'));
}

} // namespace

framedetaildefn::framedetaildefn()
{
    clear();
}

void framedetaildefn::clear()
{
    framedecode(QString());
}

void framedetaildefn::copyover(const framedetaildefn &other)
{
    framedecode(other.frameencode());
}

void framedetaildefn::framedecode(const QString &line)
{
    QStringList f = splitline(line, framedelimiter);
    padfields(f, 38);
    incode = f.at(0);
    indescrip = f.at(1);
    ineye = f.at(2);
    indbl = f.at(3);
    incolourcode = f.at(4);
    incolourdescrip = f.at(5);

    inorigframetype = f.at(6);
    inframetype = upperstr(f.at(6));
    for (const typecode &t : typecodes) {
        if (inframetype == QLatin1String(t.code)) {
            inframetype = translatetext(QString::fromLatin1(t.name));
            break;
        }
    }
    if (isnumberstr(inframetype)) {
        // A number with no name (an extra type not loaded) stays as read, so saving keeps it.
        const QString name = frametypetostr(strtointsafe(inframetype));
        if (!name.isEmpty())
            inframetype = name;
    }

    instdshape = f.at(7);
    indepth = f.at(8);
    insupplied = flagnotzero(f.at(9));
    inremoteedged =
        f.at(10).isEmpty() ? inframetype != translatetext(QStringLiteral("Rimless")) : flagnotzero(f.at(10));
    infamily = f.at(11);
    inside = f.at(12);
    insupplier = f.at(13);
    instatus = f.at(14);
    insetbrand = f.at(15);
    inbrand = findbrand();
    ingroup = f.at(16);
    inpackqty = strtointsafe(f.at(17));
    inOPC = trimunquote(f.at(18));
    infcase = f.at(19);
    incommercialtype = f.at(20);
    inmaterial = f.at(21);
    inretail = f.at(22);
    inmarketing = f.at(23);
    ingender = f.at(24);
    insunglasses = startsTor1(f.at(25));
    intobetraced = flagisone(f.at(26));
    inglazeable = flagnotzero(f.at(27));
    inPMSCode = f.at(28);
    intarget = f.at(29);
    incloth = f.at(30);
    inclean = f.at(31);
    inpanto = f.at(32);
    inwrap = f.at(33);
    inlenspl = f.at(34);
    insupplyglazed = startsTor1(f.at(35));
    incatalogues = f.at(36);
    insupplierproductcode = f.at(37);
}

QString framedetaildefn::frametypecode() const
{
    for (const typecode &t : typecodes) {
        if (inframetype == translatetext(QString::fromLatin1(t.name)))
            return QString::fromLatin1(t.code);
    }
    return inframetype;
}

QString framedetaildefn::frameencode() const
{
    QString line;
    const QChar d = framedelimiter;
    addfield(line, trimblanksandcontrols(incode), d);
    for (const QString *v : {&indescrip, &ineye, &indbl, &incolourcode, &incolourdescrip})
        addfield(line, *v, d);
    addfield(line, frametypecode(), d);
    addfield(line, instdshape, d);
    addfield(line, indepth, d);
    addfield(line, flagtext(insupplied), d);
    addfield(line, flagtext(inremoteedged), d);
    for (const QString *v : {&infamily, &inside, &insupplier, &instatus, &insetbrand, &ingroup})
        addfield(line, *v, d);
    addfield(line, inttostrsafe(inpackqty), d);
    // The product code travels in quotes of its own, so a delimiter inside it never splits the line.
    // It is read back trimmed, so it is written trimmed.
    const QString opc = trimblanksandcontrols(inOPC);
    if (!opc.isEmpty() && !opc.contains(quote))
        line += d + addquotes(opc);
    else
        addfield(line, opc, d);
    for (const QString *v : {&infcase, &incommercialtype, &inmaterial, &inretail, &inmarketing, &ingender})
        addfield(line, *v, d);
    addfield(line, flagtext(insunglasses), d);
    addfield(line, flagtext(intobetraced), d);
    addfield(line, flagtext(inglazeable), d);
    for (const QString *v : {&inPMSCode, &intarget, &incloth, &inclean, &inpanto, &inwrap, &inlenspl})
        addfield(line, *v, d);
    addfield(line, flagtext(insupplyglazed), d);
    addfield(line, incatalogues, d);
    addfield(line, insupplierproductcode, d);
    return line;
}

void framedetaildefn::basicframedecode(const QString &line)
{
    QStringList f = splitline(line, framedelimiter);
    padfields(f, 10);
    incode = f.at(0);
    indescrip = f.at(1);
    ineye = f.at(2);
    indbl = f.at(3);
    incolourcode = f.at(4);
    incolourdescrip = f.at(5);
    incatalogues = field(f, 36);
}

QString framedetaildefn::maketitlestring(QChar delimiter)
{
    QString line;
    for (const char *t :
         {"Code",         "Descrip", "Eye",       "Dbl",     "Col.",     "Colour",  "Type",
          "Shape",        "Depth",   "Supply",    "R/E",     "Family",   "Side",    "Supplier",
          "Status",       "Brand",   "Group",     "Packqty", "OPC",      "Case",    "Commercial",
          "Material",     "Retail",  "Marketing", "Gender",  "Sunglass", "Retrace", "Glazeable",
          "PMS",          "Target",  "Cloth",     "Clean",   "Panto",    "Wrap",    "Lens Price List",
          "Supply Glazed"})
        addfield(line, QString::fromLatin1(t), delimiter);
    return line;
}

QString framedetaildefn::exactcode() const
{
    return incode + QLatin1Char('_') + ineye + QLatin1Char('_') + indbl + QLatin1Char('_') + incolourcode;
}

QString framedetaildefn::makedetaildescrip() const
{
    return ineye + QLatin1Char(' ') + indbl + QStringLiteral(" [") + incolourcode + QStringLiteral("] ") +
           incolourdescrip;
}

QString framedetaildefn::makesubdescrip() const
{
    return ineye + QLatin1Char('x') + indbl + QLatin1Char(' ') + incolourdescrip;
}

void framedetaildefn::readsubdescrip(const QString &text, QString &eye, QString &colour, QString &dbl)
{
    eye = text.mid(0, 2);
    dbl = text.mid(3, 2);
    colour = text.mid(6);
}

QString framedetaildefn::findbrand() const
{
    const QString set = trimblanksandcontrols(insetbrand);
    if (!set.isEmpty())
        return set;
    const QString first = firstword(indescrip);
    if (first == lastword(indescrip))
        return QStringLiteral("N/A");
    return first;
}

QString framedetaildefn::statuscodetomess(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("Live");
    switch (code.at(0).unicode()) {
    case 'D':
        return QStringLiteral("Discontinued");
    case 'E':
        return QStringLiteral("As Entered");
    case 'O':
        return QStringLiteral("Out of Stock");
    case 'X':
        return QStringLiteral("Deleted");
    default:
        return code;
    }
}

QString framedetaildefn::statusmesstocode(const QString &message)
{
    if (message == QLatin1String("Out of Stock"))
        return QStringLiteral("O");
    if (message == QLatin1String("Discontinued"))
        return QStringLiteral("D");
    if (message == QLatin1String("Deleted"))
        return QStringLiteral("X");
    if (message == QLatin1String("Live"))
        return QString();
    if (message == QLatin1String("As Entered"))
        return QStringLiteral("E");
    return message;
}

bool framedetaildefn::useinQuarendel() const
{
    // Entries are ":"-joined; a local-only frame carries the entry "T".
    for (const QString &e : entries(incatalogues)) {
        if (e == QLatin1String("T"))
            return false;
    }
    return true;
}

void framedetaildefn::addcatalogue(const QString &ids)
{
    cataloguemembership::add(incatalogues, ids);
}

void framedetaildefn::removecatalogue(const QString &id)
{
    cataloguemembership::remove(incatalogues, id);
}

void framedetaildefn::clearcatalogue()
{
    cataloguemembership::clear(incatalogues);
}

QString framedetaildefn::getcatalogue() const
{
    return cataloguemembership::get(incatalogues);
}

void framedetaildefn::getcatalogues(QStringList &included, QStringList &excluded, bool &localonly) const
{
    cataloguemembership::getall(incatalogues, included, excluded);
    localonly = false;
    for (const QString &e : entries(incatalogues)) {
        if (e.startsWith(QLatin1Char('T')))
            localonly = true;
    }
}

void framedetaildefn::setcatalogues(const QStringList &included, const QStringList &excluded, bool localonly)
{
    cataloguemembership::setall(incatalogues, included, excluded);
    QStringList list = entries(incatalogues);
    const qsizetype at = list.lastIndexOf(QStringLiteral("T"));
    if (localonly && at < 0)
        list.append(QStringLiteral("T"));
    else if (!localonly && at >= 0)
        list.removeAt(at);
    else
        return;
    incatalogues = joinentries(list);
}

bool framedetaildefn::catalogueset(const QString &id) const
{
    for (const QString &e : entries(incatalogues)) {
        if (e.startsWith(QLatin1Char('#')) || e.startsWith(QLatin1Char('!')))
            return cataloguemembership::isset(incatalogues, id);
    }
    return true;
}
