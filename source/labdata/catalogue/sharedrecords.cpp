/*
 * Fills, copies and converts several small records that do not depend on each other. Addresses go
 * to and from a bar-joined text, where position identifies a field, and a name-value store, where
 * a prefixed name does. The rest sets standard limits and pick lists, reads production days from
 * an ini file and writes calculation results as one line.
 */
#include "sharedrecords.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/namevaluelist.h"
#include "platform/inifile.h"

#include <algorithm>

using namespace cataloguecodec;

namespace
{
const QChar bar = QLatin1Char('|');

// Address fields in the order of the address text.
std::array<QString *, 14> textorder(Addressdefn &a)
{
    return {&a.Title,     &a.FirstName,       &a.LastName,  &a.StreetName1, &a.StreetName2,
            &a.Town,      &a.County,          &a.Country,   &a.PostCode,    &a.Company,
            &a.Telephone, &a.DelInstructions, &a.reference, &a.email};
}

struct storedfield {
    const char *name;
    QString Addressdefn::*field;
};

// The names are the keys of stored addresses, so changing one would leave existing values unread;
// some differ from the member, as "Note" does for DelInstructions. The reference member has no
// entry here, so ReadAddress leaves it as it was.
const storedfield storednames[] = {
    {"Title", &Addressdefn::Title},         {"FirstName", &Addressdefn::FirstName},
    {"LastName", &Addressdefn::LastName},   {"Street1", &Addressdefn::StreetName1},
    {"Street2", &Addressdefn::StreetName2}, {"Town", &Addressdefn::Town},
    {"County", &Addressdefn::County},       {"Country", &Addressdefn::Country},
    {"Postcode", &Addressdefn::PostCode},   {"Note", &Addressdefn::DelInstructions},
    {"Tel", &Addressdefn::Telephone},       {"Company", &Addressdefn::Company},
    {"Email", &Addressdefn::email},
};
} // namespace

QString Addressdefn::AddressEncode() const
{
    // textorder hands out pointers to modifiable fields, which a const method cannot take from
    // itself, so it works on a copy.
    Addressdefn copy = *this;
    QString line;
    for (const QString *f : textorder(copy))
        addfield(line, *f, bar);
    return line;
}

void Addressdefn::AddressDecode(const QString &text)
{
    const QStringList f = splitline(text, bar);
    const auto fields = textorder(*this);
    for (int i = 0; i < int(fields.size()); ++i)
        *fields[std::size_t(i)] = field(f, i);
}

bool Addressdefn::Addressset() const
{
    return !FirstName.isEmpty() || !LastName.isEmpty() || !PostCode.isEmpty();
}

void Addressdefn::ReadAddress(const tnamevaluelist &store, const QString &aprefix)
{
    for (const storedfield &s : storednames) {
        const QString name = aprefix + QLatin1String(s.name);
        this->*s.field = store.namepresent(name) ? store.getvalue(name) : QString();
    }
}

void Addressdefn::WriteAddress(tnamevaluelist &store, const QString &aprefix) const
{
    for (const storedfield &s : storednames) {
        const QString name = aprefix + QLatin1String(s.name);
        const QString &value = this->*s.field;
        // An empty field removes its stored name; otherwise the old value would come back at the
        // next ReadAddress.
        if (!value.isEmpty())
            store.setnamevalue(name, value);
        else if (store.namepresent(name))
            store.removename(name);
    }
}

void tDefaultsdefn::loadthestandardsettings()
{
    defMaxInset = 10;
    ForceMono = false;
    AllowInsetonNearpd = false;
    BifocalChangepoint = 1000;
    MaxDBl = 35;
    MaxFrameWidth = 70;
    MinFrameWidth = 30;
    MaxFrameDepth = 60;
    MinFrameDepth = 15;
    Minsph = -3000;
    Maxsph = 3000;
    MinPower = Minsph;
    MaxPower = Maxsph;
    Maxcyl = 1000;
    MinAdd = 0;
    MaxAdd = 800;
    MinMonopd = MaxMonopd = MinFullPd = MaxFullpd = 0;
    MinAboveRim = 700;
    PDismono = false;
    LabUsesMinEdge = false;
    LargeSphDiff = 8;
    LargeCyldiff = 8;
    Strictfamilycheck = false;
}

void tDefaultsdefn::copyover(const tDefaultsdefn &asource)
{
    // The assignment below replaces every member, so the two values that belong to the receiving
    // object are saved first and put back afterwards.
    const int prism = MaxPrism, corridor = LabCorridorAllowance;
    *this = asource;
    MaxPrism = prism;
    LabCorridorAllowance = corridor;
}

void tPopularlistsdefn::init()
{
    auto fill = [](QStringList &list, const char *values) {
        list = QString::fromLatin1(values).split(bar);
        // A bar at the end of the text yields one empty last entry, which is dropped: the axis
        // list splits into nine pieces and keeps eight.
        if (list.last().isEmpty())
            list.removeLast();
    };
    fill(PopSphslist, "0.00|0.25|0.50|0.75|1.00|1.25|1.50|1.75");
    fill(PopPlusCylslist, "0.00|0.25|0.50|0.75|1.00|1.25|1.50|1.75");
    fill(PopMinusCylslist, "0.00|-0.25|-0.50|-0.75|-1.00|-1.25|-1.50|-1.75");
    fill(PopAxislist, "0|5|80|90|100|170|175|180|");
    fill(PopAddslist, "1.25|1.50|1.75|2.00|2.25|2.50|2.75|3.00");
    fill(PopDiaslist, "55|60|65|70|75|80");
    fill(PopPrismlist, "0.00|0.50|1.00|1.50|2.00|2.50|3.00|3.50");
    fill(PopAlist, "48|49|50|51|52|53|54|55");
    fill(PopBlist, "25|26|27|28|29|30|31|32");
    fill(PopDBLlist, "14|15|16|17|18|19|20|21");
    fill(PopPDslist, "29.50|30.00|30.50|31.00|31.50|32.00|32.50|33.00");
    fill(PopNearPDslist, "28.00|28.50|29.00|29.50|30.00|30.50|31.00|31.50");
    fill(PopHtslist, "14|15|16|17|18|19|20|21");
}

void tPopularlistsdefn::done()
{
    *this = tPopularlistsdefn();
}

void labtargetdefn::load(const QString &filename)
{
    if (loaded)
        return;
    const platform::IniFile ini(filename);
    framearrivaldays =
        strtohundredths(ini.readString(QStringLiteral("DAYS"), QStringLiteral("FRAME"), QString()));
    basicproductiondays =
        strtohundredths(ini.readString(QStringLiteral("DAYS"), QStringLiteral("PRODUCTION"), QString()));
    QStringList values;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString key(QLatin1Char{letter});
        if (!ini.valueExists(QStringLiteral("CAT"), key))
            continue;
        // Days are held in hundredths and padded to six characters so that the text sort below
        // orders them by size. For 2.5 and 10 days the numbers are 250 and 1000, and unpadded
        // "1000" would sort before "250". Equal days fall in letter order.
        const int days = strtohundredths(ini.readString(QStringLiteral("CAT"), key, QString()));
        values.append(inttostrpad(days, 6) + QLatin1Char('=') + key);
    }
    values.sort();
    catvalues = values.join(bar);
}

QString tcalcresultsdefn::asstring() const
{
    QString line;
    const QChar colon = QLatin1Char(':');
    for (const QString *f : {&cent, &thin, &thick, &thinangle, &thickangle})
        addfield(line, *f, colon);
    // The diameters carry no count or label, so the places of the edge and the benefit after them
    // depend on how many Catdia holds. A reader of this line has to use the same number.
    for (int dia : catresults.Catdia)
        addfield(line, inttostrsafe(dia), colon);
    addfield(line, hundredthstostr(catresults.Catedge), colon);
    addfield(line, hundredthstostr(benefit), colon);
    return line;
}
