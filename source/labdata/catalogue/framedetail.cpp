/*
 * Turns a frame catalogue line into an item and back, and interprets its brand, status and
 * catalogue entries. framedecode and frameencode walk the same 38 fields in the same order;
 * clearing and copying are built on them, so a field missing from either is lost there too. Frame
 * types are held as display names and turned back into codes on writing. Catalogue membership
 * stays one joined text, changed through cataloguemembership, with the local-only entry "T"
 * handled here.
 */
#include "framedetail.h"

#include "cataloguecodec.h"
#include "lensdetail.h"
#include "qvlshared.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

using namespace cataloguecodec;

// Shared by reading and writing, so a line must be decoded with the delimiter in force when it was
// encoded.
QChar framedelimiter = QLatin1Char(',');

namespace
{

// Entries are also reached by position: the remote-edging default in framedecode takes entry 2 as
// Rimless, so that entry must keep its place.
struct typecode {
    // Must be two plain capitals: the decoder raises the text it reads, not this side of the
    // comparison.
    const char *code;
    // The encoder finds the code by comparing translated names, so two names translated alike
    // would both be saved with the first one's code.
    const char *name;
};

// In the order the encoder tests the names.
const typecode typecodes[] = {
    {"MT", "Metal"},          {"PL", "Plastic"},      {"RL", "Rimless"},
    {"PS", "Plastic Safety"}, {"MS", "Metal Safety"}, {"NS", "Supra"},
    {"ND", "Thick Supra"},    {"PC", "Plastic Cold"}, {"AT", "Thick Rimless"},
};

bool startsTor1(QStringView text)
{
    // "1", "T" and "True" count as set; "10" and a small "t" do not.
    return text == QLatin1String("1") || text.startsWith(QLatin1Char('T'));
}

// The brand: the set brand, else the description's first word unless that is also its last.
QStringView brandview(const QString &setbrand, const QString &descrip)
{
    // The result points into one of the two arguments or a literal, so it must be used or copied
    // before those strings change.
    const QStringView set = trimview(setbrand);
    if (!set.isEmpty())
        return set;
    const QStringView t = trimview(descrip);
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QStringView first = blank < 0 ? t : t.left(blank);
    QStringView last = descrip;
    // "Acme Nova 52" has the first word "Acme" and the last "52", so the brand is "Acme"; plain
    // "Acme" is both first and last and gives "N/A". A trailing blank makes the last word empty,
    // so "Acme " gives "Acme".
    for (qsizetype i = descrip.size() - 1; i >= 0; --i) {
        const QChar c = descrip.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char(':') || c == QLatin1Char(';')) {
            last = QStringView(descrip).mid(i + 1);
            break;
        }
    }
    return first == last ? QStringView(u"N/A") : first;
}

// A whole number as strtointsafe reads it, without a copy of the text for plain digits.
int wholenumber(QStringView text)
{
    // Nine digits reach at most 999999999, which fits an int, so the loop cannot overflow. Longer
    // texts, signs and blanks go to strtointsafe.
    if (!text.isEmpty() && text.size() <= 9) {
        int value = 0;
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return strtointsafe(text.toString());
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    }
    return strtointsafe(text.toString());
}

// The display name of entry i of the table above, through the translation hook once.
const QString &typename_(int i)
{
    // Filled on the first call and kept, so the translation must be in place by then; the returned
    // references stay valid afterwards.
    static const QList<QString> names = [] {
        QList<QString> list;
        for (const typecode &t : typecodes)
            list.append(translatetext(QString::fromLatin1(t.name)));
        return list;
    }();
    return names.at(i);
}

} // namespace

framedetaildefn::framedetaildefn()
{
    clear();
}

void framedetaildefn::clear()
{
    // Decoding an empty line gives the defaults of missing fields instead of blanks throughout:
    // insupplied and inglazeable become true, insunglasses and intobetraced false, and inbrand
    // "N/A".
    framedecode(QString());
}

void framedetaildefn::copyover(const framedetaildefn &other)
{
    // The line is complete before decoding starts, so copying an item onto itself works. The frame
    // code and product code arrive trimmed, and the brand is worked out again.
    framedecode(other.frameencode());
}

void framedetaildefn::framedecode(const QString &line)
{
    // Read straight from the line into the fields, reusing their storage: catalogues run to many
    // thousands of lines read into one item.
    fieldspans spans;
    splitspans(line, framedelimiter, spans);
    QString scratch;
    // A field with doubled quotes is unescaped into the shared scratch, so a view must be used up
    // before the next call to view; set has a scratch of its own.
    auto view = [&](int i) { return fieldview(line, spans, i, scratch); };
    auto set = [&](QString &target, int i) { setfield(target, line, spans, i); };

    set(incode, 0);
    set(indescrip, 1);
    set(ineye, 2);
    set(indbl, 3);
    set(incolourcode, 4);
    set(incolourdescrip, 5);

    set(inorigframetype, 6);
    const typecode *known = nullptr;
    // Codes have two characters, so other lengths skip the table. The field is not trimmed here,
    // so "MT " is no code.
    if (inorigframetype.size() == 2) {
        const char16_t first = inorigframetype.at(0).unicode();
        const char16_t second = inorigframetype.at(1).unicode();
        if (first < 0x80 && second < 0x80) {
            // Plain letters: compared in capitals without a library call per code.
            const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
            for (const typecode &t : typecodes) {
                if (upper(first) == char16_t(t.code[0]) && upper(second) == char16_t(t.code[1])) {
                    known = &t;
                    break;
                }
            }
        } else {
            // The capitals rule above covers only a to z, so other characters are left to Qt's own
            // comparison.
            for (const typecode &t : typecodes) {
                if (inorigframetype.compare(QLatin1String(t.code), Qt::CaseInsensitive) == 0) {
                    known = &t;
                    break;
                }
            }
        }
    }
    // Trimmed for the number test only; inorigframetype keeps the text as read, and the encoder
    // writes the type from inframetype instead.
    const QStringView number = trimview(inorigframetype);
    if (known) {
        inframetype = typename_(int(known - typecodes));
    } else if (number.size() <= 1 &&
               (number.isEmpty() || (number.at(0) >= QLatin1Char('0') && number.at(0) <= QLatin1Char('8')))) {
        // The fixed frame-type numbers (an empty field is 0), named once.
        static const QList<QString> fixed = [] {
            QList<QString> names;
            for (int code = 0; code <= 8; ++code)
                names.append(frametypetostr(code));
            return names;
        }();
        // An empty field takes entry 0, and "3" takes entry 3; the range test above keeps the
        // index within the nine names.
        inframetype = fixed.at(number.isEmpty() ? 0 : number.at(0).unicode() - '0');
    } else {
        // Other texts are held in capitals, so "xy" becomes "XY"; a number is looked up by name
        // next.
        inframetype = upperstr(inorigframetype);
        if (isnumberstr(inframetype)) {
            // A number with no name (an extra type not loaded) stays as read, so saving keeps it.
            const QString name = frametypetostr(strtointsafe(inframetype));
            if (!name.isEmpty())
                inframetype = name;
        }
    }

    set(instdshape, 7);
    set(indepth, 8);
    // Anything but "0" counts as supplied, so a short line leaves the frame supplied.
    insupplied = view(9) != QLatin1String("0");
    const QStringView edge = view(10);
    // Needs inframetype, so it must come after the type is settled: an empty field means false for
    // a rimless frame and true for the others.
    inremoteedged = edge.isEmpty() ? inframetype != typename_(2) : edge != QLatin1String("0");
    set(infamily, 11);
    set(inside, 12);
    set(insupplier, 13);
    set(instatus, 14);
    set(insetbrand, 15);
    // Worked out from the set brand and the description, so both must be read first; it is not
    // written back.
    assignview(inbrand, brandview(insetbrand, indescrip));
    set(ingroup, 16);
    inpackqty = wholenumber(view(17));
    // Trimmed of blanks and control characters, as it is written, with one pair of enclosing quotes
    // taken off.
    QStringView opc = trimview(view(18));
    // A lone quote both starts and ends with a quote; the length test keeps it from being taken
    // for a pair.
    if (opc.size() > 1 && opc.startsWith(quote) && opc.endsWith(quote))
        opc = opc.mid(1, opc.size() - 2);
    assignview(inOPC, opc);
    set(infcase, 19);
    set(incommercialtype, 20);
    set(inmaterial, 21);
    set(inretail, 22);
    set(inmarketing, 23);
    set(ingender, 24);
    // The flags differ in what they accept: this one takes "1" or a leading "T", tracing needs
    // exactly "1", and glazeable is on unless the field is "0". All are written back as "1" or
    // "0".
    insunglasses = startsTor1(view(25));
    intobetraced = view(26) == QLatin1String("1");
    inglazeable = view(27) != QLatin1String("0");
    set(inPMSCode, 28);
    set(intarget, 29);
    set(incloth, 30);
    set(inclean, 31);
    set(inpanto, 32);
    set(inwrap, 33);
    set(inlenspl, 34);
    insupplyglazed = startsTor1(view(35));
    set(incatalogues, 36);
    set(insupplierproductcode, 37);
}

QString framedetaildefn::frametypecode() const
{
    static const QList<QString> codes = [] {
        QList<QString> list;
        for (const typecode &t : typecodes)
            list.append(QString::fromLatin1(t.code));
        return list;
    }();
    // The first equal name wins. A type outside the table is written as it is held, so extra types
    // and unnamed numbers survive a save.
    for (int i = 0; i < int(std::size(typecodes)); ++i) {
        if (inframetype == typename_(i))
            return codes.at(i);
    }
    return inframetype;
}

QString framedetaildefn::frameencode() const
{
    linewriter line(framedelimiter);
    // An empty code is written as one blank, since the writer takes a line with no characters yet
    // as being at its first field.
    line.add(trimview(incode));
    for (const QString *v : {&indescrip, &ineye, &indbl, &incolourcode, &incolourdescrip})
        line.add(*v);
    line.add(frametypecode());
    line.add(instdshape);
    line.add(indepth);
    line.addflag(insupplied);
    line.addflag(inremoteedged);
    for (const QString *v : {&infamily, &inside, &insupplier, &instatus, &insetbrand, &ingroup})
        line.add(*v);
    line.addnumber(inpackqty);
    // The product code travels in quotes of its own, so a delimiter inside it never splits the line.
    // It is read back trimmed, so it is written trimmed.
    // A code that itself starts and ends with a quote gets a pair of its own, since the reader takes
    // one pair off: otherwise every save would strip another pair.
    const QStringView opc = trimview(inOPC);
    // addinquotes does not double inner quotes, so it is used only for a code without them: AB,1
    // is written as "AB,1". A code "X" that includes its quotes is wrapped to ""X"" and then
    // escaped by add; the reader undoes the escaping, takes one pair off and is left with "X".
    if (!opc.isEmpty() && !opc.contains(quote))
        line.addinquotes(opc);
    else if (opc.size() > 1 && opc.startsWith(quote) && opc.endsWith(quote))
        line.add(QString(quote + opc.toString() + quote));
    else
        line.add(opc);
    for (const QString *v : {&infcase, &incommercialtype, &inmaterial, &inretail, &inmarketing, &ingender})
        line.add(*v);
    line.addflag(insunglasses);
    line.addflag(intobetraced);
    line.addflag(inglazeable);
    for (const QString *v : {&inPMSCode, &intarget, &incloth, &inclean, &inpanto, &inwrap, &inlenspl})
        line.add(*v);
    line.addflag(insupplyglazed);
    line.add(incatalogues);
    line.add(insupplierproductcode);
    return line.text();
}

void framedetaildefn::basicframedecode(const QString &line)
{
    QStringList f = splitline(line, framedelimiter);
    // Ten fields cover the fixed indexes below; field 36 is read through field(), which gives an
    // empty text past the end. Members not set here keep their earlier values, so in a reused item
    // they may belong to another line.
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
    // The titles cover fields 0 to 35; the catalogue entries and the supplier's product code after
    // them have none.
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
    // Eye 52, bridge 18 and colour code C3 of frame F1 give "F1_52_18_C3".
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
    // Reads the form made by makesubdescrip by position, so both sizes must have two characters:
    // "52x18 Black" gives 52, 18 and "Black". Parts beyond the end of a short text come back
    // empty.
    eye = text.mid(0, 2);
    dbl = text.mid(3, 2);
    colour = text.mid(6);
}

QString framedetaildefn::findbrand() const
{
    return brandview(insetbrand, indescrip).toString();
}

QString framedetaildefn::statuscodetomess(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("Live");
    // Only the first letter decides, and it must be a capital; an unknown code is returned whole,
    // so it can still be shown.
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
    // The exact wording of statuscodetomess is needed here. "Live" goes back to the empty code,
    // and an unknown text passes through, so unknown codes survive the way there and back.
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
        // The whole entry must be "T", so a catalogue whose name merely contains that letter does
        // not count; a frame without entries is usable.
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
    // Done before the entries are read, so the local-only entry is settled on the text this call
    // leaves.
    cataloguemembership::setall(incatalogues, included, excluded);
    QStringList list = entries(incatalogues);
    const qsizetype at = list.lastIndexOf(QStringLiteral("T"));
    // The text is rejoined only when "T" has to be added or taken out: "#C1" made local-only
    // becomes "#C1:T".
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
        // One including or excluding entry is enough to let the membership rules decide on the
        // whole text. With none, as for an empty text or "T" alone, the frame counts as set for
        // any catalogue.
        if (e.startsWith(QLatin1Char('#')) || e.startsWith(QLatin1Char('!')))
            return cataloguemembership::isset(incatalogues, id);
    }
    return true;
}
