/*
 * Converts treatment, tint family and lens-plus-coating records to and from single delimited
 * lines, and completes the title line of a treatment list. Decoders pad or default missing
 * columns, so short lines are accepted, and they normalise some values. Encoding after decoding
 * therefore need not give back the same text. The two file-level delimiters are shared by reading
 * and writing, so both sides change together.
 */
#include "treatdetail.h"

#include "cataloguecodec.h"

#include "foundation/stringlists.h"
#include "foundation/textroutines.h"

using namespace cataloguecodec;

// Mutable globals: a new value affects every later decode and encode, so set them before reading a
// list.
QChar treatdelimiter = QLatin1Char(',');
QChar combidelimiter = QLatin1Char(',');

// Two members outlive the reset: the type as first read and the delimiter last used.
void treatdetaildefn::clear()
{
    const QString orig = inorigtype;
    const QChar used = useddelimiter;
    *this = treatdetaildefn();
    inorigtype = orig;
    useddelimiter = used;
}

// Copies by way of the text form, so the values are normalised again. inorigtype ends up as the
// already converted type, such as "2" rather than "T", and useddelimiter is not carried over.
void treatdetaildefn::copyfrom(const treatdetaildefn &other)
{
    treatdecode(other.treatencode());
}

void treatdetaildefn::treatdecode(const QString &line)
{
    QStringList f = splitline(line, treatdelimiter);
    // A single field means the expected delimiter was absent, so the line is tried again with
    // semicolons. useddelimiter is set in this case alone.
    if (f.size() == 1) {
        f = splitline(f.at(0), QLatin1Char(';'));
        useddelimiter = QLatin1Char(';');
    }
    // Guarantees that the fixed positions up to 10 exist.
    padfields(f, 11);
    incode = trimblanksandcontrols(f.at(0));
    indescrip = trimblanksandcontrols(f.at(1));
    intype = trimblanksandcontrols(f.at(2));
    inorigtype = intype;
    static const char *letters[] = {"A", "H", "T", "U", "M"};
    // Letters become their position, so "A" gives "0" and "T" gives "2". Digits and unknown types
    // pass unchanged, which lets an encoded line be read again.
    for (int k = 0; k < 5; ++k) {
        if (intype == QLatin1String(letters[k]))
            intype = QString::number(k);
    }
    inbrand = trimblanksandcontrols(f.at(3));
    inlabinfo = trimblanksandcontrols(f.at(4));
    intintform = trimblanksandcontrols(f.at(5));
    // The first character decides, in upper case only; any other form, including an empty one, is
    // stored as empty.
    const QChar first = strfirstchar(intintform);
    if (first != QLatin1Char('F') && first != QLatin1Char('G') && first != QLatin1Char('O') &&
        first != QLatin1Char('S'))
        intintform.clear();
    intintcolour = f.at(6);
    intintpercent = f.at(7);
    incommercial = f.at(8);
    intraffic = f.at(9);
    inUVcode = f.at(10);
}

QString treatdetaildefn::treatencode() const
{
    QString line;
    const QChar d = treatdelimiter;
    addfield(line, trimblanksandcontrols(incode), d);
    for (const QString *v : {&indescrip, &intype, &inbrand, &inlabinfo, &intintform, &intintcolour,
                             &intintpercent, &incommercial, &intraffic, &inUVcode})
        addfield(line, *v, d);
    return line;
}

QString treatdetaildefn::maketitlestring(QChar delimiter)
{
    QString line;
    for (const char *t : {"Code", "Description", "Type", "Family", "Restrictions", "Form(S/G/O)", "Colour",
                          "Percent", "Commercial", "Traffic", "UV Code"})
        addfield(line, QString::fromLatin1(t), delimiter);
    return line;
}

// A blank family matches nothing, even when the record's own family list is blank.
bool treatdetaildefn::memberoffamily(const QString &family) const
{
    return !trimblanksandcontrols(family).isEmpty() && hasentry(inbrand, family);
}

// Fills gaps but leaves existing titles as they are. A line with nine titles gains "Traffic" and
// "UV Code", and columns beyond the standard eleven are kept.
void treatdetaildefn::checktitle(QStringList &lines, bool &changed)
{
    changed = false;
    if (lines.isEmpty())
        return;
    QChar delimiter = QChar(0);
    detectlistdelimiter(lines, delimiter);
    QStringList titles = splitline(lines.at(0), delimiter);
    const QStringList standard = splitline(maketitlestring(delimiter), delimiter);
    for (qsizetype i = 0; i < titles.size() && i < standard.size(); ++i) {
        if (titles.at(i).isEmpty()) {
            titles[i] = standard.at(i);
            changed = true;
        }
    }
    for (qsizetype i = titles.size(); i < standard.size(); ++i) {
        titles.append(standard.at(i));
        changed = true;
    }
    if (changed)
        lines[0] = joinlist(titles, delimiter);
}

void tintfamilydefn::tintfamilydecode(const QString &line)
{
    const QStringList f = splitline(line, QLatin1Char(','));
    infamily = field(f, 0);
    informs = field(f, 1);
    incolours = field(f, 2);
    inminpercent = field(f, 3);
    inmaxpercent = field(f, 4);
}

QString tintfamilydefn::tintfamilyencode() const
{
    QString line;
    for (const QString *v : {&infamily, &informs, &incolours, &inminpercent, &inmaxpercent})
        addfield(line, *v, QLatin1Char(','));
    return line;
}

// Splits the combination at its first "+". "SV15+HMC" gives lens "SV15" and coating "HMC", a final
// "+" as in "SV15+" belongs to the lens, and "SV15++HMC" gives "SV15+" and "HMC".
void combidetaildefn::combidecode(const QString &line)
{
    QStringList f = splitline(line, combidelimiter);
    padfields(f, 3);
    incode = trimblanksandcontrols(f.at(0));
    incombi = trimblanksandcontrols(f.at(1));
    indescrip = f.at(2);
    const qsizetype plus = incombi.indexOf(QLatin1Char('+'));
    if (plus < 0 || plus == incombi.size() - 1) {
        incombilens = incombi;
        incombicoat.clear();
        return;
    }
    incombilens = trimblanksandcontrols(incombi.left(plus));
    incombicoat = trimblanksandcontrols(incombi.mid(plus + 1));
    // A doubled "+" separates a lens code that ends in "+" from its coating.
    if (incombicoat.startsWith(QLatin1Char('+'))) {
        incombilens += QLatin1Char('+');
        incombicoat.remove(0, 1);
    }
}

// Rebuilds incombi from its two parts, so a direct edit to incombi is lost here and the object
// itself changes.
QString combidetaildefn::combiencode()
{
    // A lens code alone reads back as the lens code; "SV15+" would read back as the lens "SV15+".
    incombi = incombicoat.isEmpty() ? incombilens : incombilens + QLatin1Char('+') + incombicoat;
    QString line;
    addfield(line, trimblanksandcontrols(incode), combidelimiter);
    addfield(line, trimblanksandcontrols(incombi), combidelimiter);
    addfield(line, trimblanksandcontrols(indescrip), combidelimiter);
    return line;
}
