// The job data list: an order written as key=value lines and read back into a fresh engine, with its
// shape and trace job file; old and damaged lists.

#include "orderengine/engine/qvldatadefn.h"

#include "common/testsupport.h"
#include "foundation/conversions.h"
#include "labdata/tables/qvluserdefn.h"
#include "platform/formatsettings.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Ties a field of tInputdefn to a label and a sample text, so one loop can fill an order and
// another can check it. The label is only printed when a check fails. It is not the key the value
// has on the list, since cusno, for example, goes out as USER.
struct textfield {
    const char *name;
    // A pointer to member holds no object, so the same table row works on the writer, on the
    // checked copy and on the reader through inp.*f.field.
    QString tInputdefn::*field;
    const char *value;
};

// As textfield, but the value read back is compared with the table's own number, so a row here
// must hold a number that the round trip leaves as it is.
struct intfield {
    const char *name;
    int tInputdefn::*field;
    int value;
};

// Has no value column: the round-trip test sets each of these flags to true and expects true back.
struct boolfield {
    const char *name;
    bool tInputdefn::*field;
};

// Representative fields of every kind: order, frame, edging, per-eye lens and prescription texts,
// numbers and flags.
const textfield textfields[] = {
    {"cusno", &tInputdefn::cusno, "ACC1"},
    {"jobreference", &tInputdefn::jobreference, "REF 77"},
    {"CustReference", &tInputdefn::CustReference, "cust-ref"},
    {"CustAccount", &tInputdefn::CustAccount, "CA9"},
    {"CustContract", &tInputdefn::CustContract, "CT1"},
    {"jobtray", &tInputdefn::jobtray, "T12"},
    {"ordertypecode", &tInputdefn::ordertypecode, "1"},
    {"overdisc", &tInputdefn::overdisc, "5"},
    {"Shipto", &tInputdefn::Shipto, "Branch"},
    {"Shipby", &tInputdefn::Shipby, "Courier"},
    {"WantedDate", &tInputdefn::WantedDate, "2026-12-24"},
    {"framea", &tInputdefn::framea, "52"},
    {"frameb", &tInputdefn::frameb, "38.5"},
    {"framedbl", &tInputdefn::framedbl, "18"},
    {"shapesource", &tInputdefn::shapesource, "0"},
    {"frameactioncode", &tInputdefn::frameactioncode, "S"},
    {"frametype", &tInputdefn::frametype, "Metal"},
    {"labsupplyformcode", &tInputdefn::labsupplyformcode, "F2"},
    {"polish", &tInputdefn::polish, "1"},
    {"forceoma", &tInputdefn::forceoma, "1"},
    {"QVLbevelcode", &tInputdefn::QVLbevelcode, "3"},
    {"bevelcode", &tInputdefn::bevelcode, "5"},
    {"bevelcurve", &tInputdefn::bevelcurve, "6"},
    {"bevelmm", &tInputdefn::bevelmm, "0.5"},
    {"bevelpc", &tInputdefn::bevelpc, "40"},
    {"chamferfront", &tInputdefn::chamferfront, "1"},
    {"chamferback", &tInputdefn::chamferback, "2"},
    {"fittingplace", &tInputdefn::fittingplace, "Shop"},
    {"advglaze", &tInputdefn::advglaze, "M"},
    {"squeezein", &tInputdefn::squeezein, "2"},
    {"glazecell", &tInputdefn::glazecell, "C4"},
    {"gwidth", &tInputdefn::gwidth, "0.6"},
    {"gdepth", &tInputdefn::gdepth, "0.4"},
    {"libframecode", &tInputdefn::libframecode, "LF1"},
    {"libframedescrip", &tInputdefn::libframedescrip, "Library frame"},
    {"LibFrameOPC", &tInputdefn::LibFrameOPC, "OPC7"},
    {"libframeeye", &tInputdefn::libframeeye, "52"},
    {"libframedbl", &tInputdefn::libframedbl, "18"},
    {"libframecolourcode", &tInputdefn::libframecolourcode, "BLK"},
    {"libframecolourdescrip", &tInputdefn::libframecolourdescrip, "Black"},
    {"libframeretail", &tInputdefn::libframeretail, "99.00"},
    {"Trafficcode", &tInputdefn::Trafficcode, "TR"},
    {"rputaway", &tInputdefn::rputaway, "P1"},
    {"lputaway", &tInputdefn::lputaway, "P2"},
    {"fputaway", &tInputdefn::fputaway, "PF"},
    {"rlensqty", &tInputdefn::rlensqty, "1"},
    {"llensqty", &tInputdefn::llensqty, "2"},
    {"rlenscode", &tInputdefn::rlenscode, "PRG16"},
    {"llenscode", &tInputdefn::llenscode, "PRG15"},
    {"rlensdescrip", &tInputdefn::rlensdescrip, "Progressive 1.6"},
    {"llensdescrip", &tInputdefn::llensdescrip, "Progressive 1.5"},
    {"rcoatcode", &tInputdefn::rcoatcode, "HMC"},
    {"lcoatcode", &tInputdefn::lcoatcode, "HC"},
    {"rcoatdescrip", &tInputdefn::rcoatdescrip, "Multi coat"},
    {"lcoatdescrip", &tInputdefn::lcoatdescrip, "Hard coat"},
    {"rcoatform", &tInputdefn::rcoatform, "A"},
    {"lcoatform", &tInputdefn::lcoatform, "B"},
    {"rtintcode", &tInputdefn::rtintcode, "BR"},
    {"ltintcode", &tInputdefn::ltintcode, "GR"},
    {"rtintdescrip", &tInputdefn::rtintdescrip, "Brown"},
    {"ltintdescrip", &tInputdefn::ltintdescrip, "Grey"},
    {"rusertintdescrip", &tInputdefn::rusertintdescrip, "Brown 50%"},
    {"lusertintdescrip", &tInputdefn::lusertintdescrip, "Grey 30%"},
    {"ruvcode", &tInputdefn::ruvcode, "UV4"},
    {"luvcode", &tInputdefn::luvcode, "UV4"},
    {"ruvdescrip", &tInputdefn::ruvdescrip, "UV 400"},
    {"luvdescrip", &tInputdefn::luvdescrip, "UV 400"},
    {"rphysicaldia", &tInputdefn::rphysicaldia, "70"},
    {"lphysicaldia", &tInputdefn::lphysicaldia, "65"},
    {"rvertdia", &tInputdefn::rvertdia, "72"},
    {"ropticaldia", &tInputdefn::ropticaldia, "60"},
    {"lopticaldia", &tInputdefn::lopticaldia, "62"},
    {"rsph", &tInputdefn::rsph, "-2.25"},
    {"lsph", &tInputdefn::lsph, "+1,50"},
    {"rcyl", &tInputdefn::rcyl, "-0.75"},
    {"lcyl", &tInputdefn::lcyl, "-1.00"},
    {"raxis", &tInputdefn::raxis, "90"},
    {"laxis", &tInputdefn::laxis, "175"},
    {"radd", &tInputdefn::radd, "2.00"},
    {"ladd", &tInputdefn::ladd, "2.25"},
    {"rhprism", &tInputdefn::rhprism, "1"},
    {"lhprism", &tInputdefn::lhprism, "0.5"},
    {"rhprismdir", &tInputdefn::rhprismdir, "In"},
    {"lhprismdir", &tInputdefn::lhprismdir, "Out"},
    {"rvprism", &tInputdefn::rvprism, "0.25"},
    {"rvprismdir", &tInputdefn::rvprismdir, "Up"},
    {"rsprism", &tInputdefn::rsprism, "1.03"},
    {"rsprismbase", &tInputdefn::rsprismbase, "14"},
    {"rdecbyprism", &tInputdefn::rdecbyprism, "1"},
    {"rpd", &tInputdefn::rpd, "31.5"},
    {"lpd", &tInputdefn::lpd, "32"},
    {"rnearpd", &tInputdefn::rnearpd, "29.5"},
    {"lnearpd", &tInputdefn::lnearpd, "30"},
    {"rorderpd", &tInputdefn::rorderpd, "31"},
    {"rht", &tInputdefn::rht, "18"},
    {"lht", &tInputdefn::lht, "18.5"},
    {"rboxht", &tInputdefn::rboxht, "22"},
    {"lboxht", &tInputdefn::lboxht, "22.5"},
    {"rocht", &tInputdefn::rocht, "20"},
    {"rcent", &tInputdefn::rcent, "2.1"},
    {"lcent", &tInputdefn::lcent, "2.2"},
    {"redge", &tInputdefn::redge, "4"},
    {"rbase", &tInputdefn::rbase, "6"},
    {"r_estcentre", &tInputdefn::r_estcentre, "1.9"},
    {"l_estthinedge", &tInputdefn::l_estthinedge, "3.1"},
    {"rlifestyle", &tInputdefn::rlifestyle, "Office"},
    {"RExtendedColour", &tInputdefn::RExtendedColour, "Sky"},
    {"LExtendedColourcode", &tInputdefn::LExtendedColourcode, "SK"},
    {"rcorridor", &tInputdefn::rcorridor, "14"},
    {"lcorridor", &tInputdefn::lcorridor, "16"},
    {"HotelRoom", &tInputdefn::HotelRoom, "Room 12"},
    {"Putaway", &tInputdefn::Putaway, "Shelf B"},
    {"Suppliercode", &tInputdefn::Suppliercode, "SUP9"},
    {"ExpressDeliverycode", &tInputdefn::ExpressDeliverycode, "N"},
    {"ExtendedWarranty", &tInputdefn::ExtendedWarranty, "2Y"},
    {"SecondPair", &tInputdefn::SecondPair, "SP"},
    {"CourierNo", &tInputdefn::CourierNo, "C123"},
    {"Promovoucher", &tInputdefn::Promovoucher, "PV1"},
    {"Promovalue", &tInputdefn::Promovalue, "10"},
    {"specins", &tInputdefn::specins, "Handle with care = fragile"},
    {"private_comment", &tInputdefn::private_comment, "note"},
    {"Rsupplier", &tInputdefn::Rsupplier, "S1"},
    {"Lsupplier", &tInputdefn::Lsupplier, "S2"},
    {"rcatsupp", &tInputdefn::rcatsupp, "R"},
    {"sundries", &tInputdefn::sundries, "Cloth"},
    {"RemakeCode", &tInputdefn::RemakeCode, "RM1"},
    {"reqsell", &tInputdefn::reqsell, "120.00"},
    {"reqcost", &tInputdefn::reqcost, "40.00"},
    {"retailsell", &tInputdefn::retailsell, "150.00"},
    {"Markingstr", &tInputdefn::Markingstr, "PX"},
    {"Carecard", &tInputdefn::Carecard, "CC1"},
    {"SupplierEngraving", &tInputdefn::SupplierEngraving, "ENG"},
    {"freeformanswerstr", &tInputdefn::freeformanswerstr, "Corridor=14;16|Wrap=5;~"},
    {"IprofilerDataString", &tInputdefn::IprofilerDataString, "ip=1"},
    {"freeformerror", &tInputdefn::freeformerror, "none"},
    {"Kitting", &tInputdefn::Kitting, "Case|Cloth"},
    {"RCalcEnginecode", &tInputdefn::RCalcEnginecode, "E1"},
    {"LCalcenginecode", &tInputdefn::LCalcenginecode, "E2"},
    {"CompStr", &tInputdefn::CompStr, "cmp"},
    {"trialframeanswerstr", &tInputdefn::trialframeanswerstr, "tf"},
    {"trialframeerror", &tInputdefn::trialframeerror, "te"},
    {"Authorisation", &tInputdefn::Authorisation, "AUTH"},
    {"CustCD", &tInputdefn::CustCD, "CD"},
    {"PassThroughData", &tInputdefn::PassThroughData, "a=b"},
    {"Frontlensorderdata", &tInputdefn::Frontlensorderdata, "front"},
    {"PricesDataStr", &tInputdefn::PricesDataStr, "1.00|2.00"},
    {"Guidancemessage", &tInputdefn::Guidancemessage, "guide"},
    {"Prodmessage", &tInputdefn::Prodmessage, "prod"},
    {"ignoreflags", &tInputdefn::ignoreflags, "107"},
    {"XYZfile", &tInputdefn::XYZfile, "job.xyz"},
    {"EntryOperator", &tInputdefn::EntryOperator, "OPR"},
    {"VersionID", &tInputdefn::VersionID, "V3"},
    {"LockReason", &tInputdefn::LockReason, "held"},
    {"Salesman", &tInputdefn::Salesman, "SM"},
    {"privatedatastr", &tInputdefn::privatedatastr, "X=1|Y=2"},
};

// Some eyes have 0 beside a filled other eye. With rboxes 2 and lboxes 0 the list must hold "2;0",
// so a zero count is written and not left blank.
const intfield intfields[] = {
    {"rboxes", &tInputdefn::rboxes, 2},
    {"lboxes", &tInputdefn::lboxes, 0},
    {"rcatdia", &tInputdefn::rcatdia, 70},
    {"lcatdia", &tInputdefn::lcatdia, 65},
    {"rfindia", &tInputdefn::rfindia, 0},
    {"lfindia", &tInputdefn::lfindia, 60},
    {"rhtdircode", &tInputdefn::rhtdircode, 9},
    {"lhtdircode", &tInputdefn::lhtdircode, 1},
    {"rochtdircode", &tInputdefn::rochtdircode, 3},
    {"rlabsupplyformcode", &tInputdefn::rlabsupplyformcode, 4},
    {"llabsupplyformcode", &tInputdefn::llabsupplyformcode, 5},
    {"rlensform", &tInputdefn::rlensform, 4},
    {"llensform", &tInputdefn::llensform, 4},
    {"rrefindex", &tInputdefn::rrefindex, 1600},
    {"lrefindex", &tInputdefn::lrefindex, 1500},
    {"frametypecode", &tInputdefn::frametypecode, 3},
    {"Shapeselected", &tInputdefn::Shapeselected, 7},
    {"ExternalJobnum", &tInputdefn::ExternalJobnum, 40417},
};

// Some flags share a line on the list, so a flag added here need not have a key of its own.
const boolfield boolfields[] = {
    {"bevelincline", &tInputdefn::bevelincline},
    {"bevelT", &tInputdefn::bevelT},
    {"Waitingforframe", &tInputdefn::Waitingforframe},
    {"GenericFrame", &tInputdefn::GenericFrame},
    {"rgradtint", &tInputdefn::rgradtint},
    {"lgradtint", &tInputdefn::lgradtint},
    {"corridorinput", &tInputdefn::corridorinput},
    {"withoutprismthinning", &tInputdefn::withoutprismthinning},
    {"urgentrequest", &tInputdefn::urgentrequest},
    {"Knifeedge", &tInputdefn::Knifeedge},
    {"Flatterbase", &tInputdefn::Flatterbase},
    {"ExpressDelivery", &tInputdefn::ExpressDelivery},
    {"OrderasGlazed", &tInputdefn::OrderasGlazed},
    {"PriorityOrder", &tInputdefn::PriorityOrder},
    {"AutoOrdering", &tInputdefn::AutoOrdering},
    {"NoSendOrder", &tInputdefn::NoSendOrder},
    {"NoRangecheck", &tInputdefn::NoRangecheck},
    {"forcedia", &tInputdefn::forcedia},
};

// Fills the thirteen address fields with the tag in front of each. The delivery address ("D Mr")
// and the invoice address ("I Mr") then differ in every field, and a mix-up of the two shows in
// the comparison.
void filladdress(Addressdefn &a, const QString &tag)
{
    a.Title = tag + "Mr";
    a.FirstName = tag + "Ann";
    a.LastName = tag + "O'Neil";
    a.StreetName1 = tag + "1 High St";
    // The text holds a backslash followed by the letter n, not a line feed. Code that turned it
    // into a line break, or dropped a backslash, would make the address comparison fail.
    a.StreetName2 = tag + "Flat 2\\B \\n"; // backslashes survive
    a.Town = tag + "Town";
    a.County = tag + "County";
    a.Country = tag + "GB";
    a.PostCode = tag + "AB1 2CD";
    a.DelInstructions = tag + "Back door";
    a.Telephone = tag + "0123";
    a.Company = tag + "Optics Ltd";
    a.email = tag + "a@example.com";
}

// Compares the same thirteen fields that filladdress sets. A field added there has to be added
// here too, or its loss goes unnoticed. The single bool does not tell which field differed.
bool sameaddress(const Addressdefn &x, const Addressdefn &y)
{
    return x.Title == y.Title && x.FirstName == y.FirstName && x.LastName == y.LastName &&
           x.StreetName1 == y.StreetName1 && x.StreetName2 == y.StreetName2 && x.Town == y.Town &&
           x.County == y.County && x.Country == y.Country && x.PostCode == y.PostCode &&
           x.DelInstructions == y.DelInstructions && x.Telephone == y.Telephone && x.Company == y.Company &&
           x.email == y.email;
}

// Looks a key up without regard to case and gives the value of the first line that has it. The
// value is everything after the first "=", so "PassThroughData=a=b" gives "a=b".
QString valueof(const QStringList &list, const QString &key)
{
    // For a line without "=" the section is the whole line and indexOf gives -1, so a bare line
    // equal to the key would come back as its own value.
    for (const QString &line : list)
        if (line.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    // A marker instead of an empty text keeps a key that was not written apart from a key written
    // with an empty value.
    return QStringLiteral("<absent>");
}

// GoogleTest builds a new fixture object for each test, so each test has its own temporary folder.
// As a member the folder outlives the engines, which are locals of the test bodies.
class JobDataList : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no engine is started on a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

// One engine writes the filled order to a list and a second engine reads it. The test hands
// nothing from writer to reader but that list, so the values checked on the reader show what the
// list carries.
TEST_F(JobDataList, EveryKindOfFieldSurvivesWritingAndReading)
{
    tQVLDatadefn writer(dir.path());
    for (const textfield &f : textfields)
        writer.inp.*f.field = QString::fromUtf8(f.value);
    for (const intfield &f : intfields)
        writer.inp.*f.field = f.value;
    for (const boolfield &f : boolfields)
        writer.inp.*f.field = true;
    writer.inp.StoreAssembly = true;
    writer.inp.rlensmat = QLatin1Char('P');
    writer.inp.llensmat = QLatin1Char('G');
    writer.inp.fcase = {QStringLiteral("CASE1"), QStringLiteral("Hard"), QStringLiteral("Blue")};
    filladdress(writer.DelAddress, QStringLiteral("D "));
    filladdress(writer.InvAddress, QStringLiteral("I "));
    writer.Usersessiondata->LoginUser = QStringLiteral("anna");
    // Reading makes each eye's two prism forms agree; the order written has them agree already.
    writer.inp.checksingleprism();
    // Taken after checksingleprism, which may change the prism texts. The copy, not the table, is
    // therefore what the reader has to match.
    const tInputdefn checked = writer.inp;

    QStringList list;
    writer.makejobdatalist(list, true, 0);

    // Per-eye texts are right;left, flags "1", the bevel kinds joined.
    EXPECT_EQ(valueof(list, "Lens"), "PRG16;PRG15");
    // Both eyes go out as typed: the point on the right, the comma and the plus sign on the left.
    // The writer does not bring the texts to one decimal mark.
    EXPECT_EQ(valueof(list, "Sph"), "-2.25;+1,50");
    // Only the right vertical diameter was filled. The separator is written all the same, because
    // the position before or after ";" is what tells the eyes apart.
    EXPECT_EQ(valueof(list, "Ver"), "72;");
    EXPECT_EQ(valueof(list, "LBox"), "2;0");
    EXPECT_EQ(valueof(list, "BI"), "13");
    EXPECT_EQ(valueof(list, "Grad"), "1");
    // The front lens data is written under the key ADL, while the test of old lists reads the same
    // field from FrontlensorderData. The reader has to go on accepting both keys.
    EXPECT_EQ(valueof(list, "ADL"), "front");
    // The value has "=" and "|" of its own, so it may be cut from its key at the first "=" only.
    EXPECT_EQ(valueof(list, "PrivateData"), "X=1|Y=2");
    EXPECT_TRUE(list.contains("tray=T12"));
    // Both are searched as whole lines, so the exact key spelling and value count here, unlike
    // with valueof. The account has to stand before the reference.
    EXPECT_LT(list.indexOf("USER=ACC1"), list.indexOf("refer=REF 77"));

    tQVLDatadefn reader(dir.path());
    reader.Usersessiondata->LoginUser = QStringLiteral("anna");
    reader.readjobdatalist(list);
    // Compared with the checked copy and not with f.value, since the prism fields may differ from
    // the table after checksingleprism.
    for (const textfield &f : textfields)
        EXPECT_EQ(reader.inp.*f.field, checked.*f.field) << f.name;
    for (const intfield &f : intfields)
        EXPECT_EQ(reader.inp.*f.field, f.value) << f.name;
    for (const boolfield &f : boolfields)
        EXPECT_TRUE(reader.inp.*f.field) << f.name;
    EXPECT_TRUE(reader.inp.StoreAssembly);
    EXPECT_EQ(reader.inp.rlensmat, QLatin1Char('P'));
    EXPECT_EQ(reader.inp.llensmat, QLatin1Char('G'));
    EXPECT_EQ(reader.inp.fcase[0], "CASE1");
    EXPECT_EQ(reader.inp.fcase[2], "Blue");
    EXPECT_EQ(reader.inp.LoginUser, "anna");
    EXPECT_EQ(reader.inp.framename, "Library frame"); // the library description names the frame
    // The test never sets rreqedge or raxisint on the writer. The reader has to fill them itself:
    // "4" agrees with the stored redge, and 90 is the raxis text as a number.
    EXPECT_EQ(reader.inp.rreqedge, "4");
    EXPECT_EQ(reader.inp.raxisint, 90);
    EXPECT_TRUE(sameaddress(reader.DelAddress, writer.DelAddress));
    EXPECT_TRUE(sameaddress(reader.InvAddress, writer.InvAddress));

    // Writing the read order again gives the same list, the frame name now sent in as well.
    QStringList again;
    reader.makejobdatalist(again, true, 0);
    // The writer had no frame name, but the reader took one from the library description, so the
    // second list has one line more. removeAll returns how many lines it took out, so 1 also
    // proves that the line was not written twice.
    EXPECT_EQ(again.removeAll("Sendinframe=Library frame"), 1);
    // Compares the order of the lines as well as their contents.
    EXPECT_EQ(again, list);
}

// A list stored where the decimal mark is "," (sizes as the user typed them, the order's DBL with
// that mark) is read by a run whose mark is "." to the same numbers.
TEST_F(JobDataList, AListWrittenWithACommaMarkReadsToTheSameNumbersWithAPoint)
{
    // Holds the key on the list, the field, the text typed with a comma, and the number it must
    // mean in hundredths: "38,5" is 3850.
    struct sizefield {
        const char *key;
        QString tInputdefn::*field;
        const char *typed;
        int hundredths;
    };
    // The last three keys carry both eyes on one line, and only one eye is filled for each: right
    // for Sph and Add, left for Cyl.
    const sizefield sizes[] = {
        {"FrameA", &tInputdefn::framea, "52,00", 5200},     {"FrameB", &tInputdefn::frameb, "38,5", 3850},
        {"FrameDBL", &tInputdefn::framedbl, "17,75", 1775}, {"BM", &tInputdefn::bevelmm, "0,5", 50},
        {"GWidth", &tInputdefn::gwidth, "0,6", 60},         {"Sph", &tInputdefn::rsph, "-2,25", -225},
        {"Cyl", &tInputdefn::lcyl, "-0,75", -75},           {"Add", &tInputdefn::radd, "2,50", 250},
    };
    QStringList list;
    {
        // The braces bound the run with the comma. At the closing brace the writer, the user
        // settings and the globals scope are destroyed in reverse order of their declaration, and
        // only the list passes on to the reading half.
        platform::FormatSettings comma;
        comma.decimalSeparator = QLatin1Char(',');
        comma.thousandSeparator = QLatin1Char('.');
        comma.listSeparator = QLatin1Char(';');
        FormatGlobalsScope globals;
        const platform::ScopedUserFormatSettings user(comma);
        initformatsettingsfrom(comma);
        tQVLDatadefn writer(dir.path());
        for (const sizefield &f : sizes)
            writer.inp.*f.field = QString::fromLatin1(f.typed);
        writer.inp.shapesource = QStringLiteral("0");
        writer.inp.bevelcode = QStringLiteral("5"); // the bevel sizes are read with a bevel only
        // An outside trace: the order shape's DBL is stored as a number of its own.
        writer.inp.externaltraceflag = QStringLiteral("1");
        writer.inpshapelist->loadfromradiistr(
            QStringLiteral("2600;2400;2000;1800;2000;2400;2600;2400;2000;1800"));
        // Held in hundredths, so this is 17.50. It differs from the 17,75 typed as the frame's
        // DBL, so the two values cannot be mistaken for each other in the checks below.
        writer.inpshapelist->dbl = 1750;
        writer.makejobdatalist(list, false, 0);
    }
    platform::FormatSettings point;
    const platform::ScopedUserFormatSettings user(point);
    tQVLDatadefn reader(dir.path());
    reader.readjobdatalist(list);
    for (const sizefield &f : sizes) {
        // Checked apart from the number, so that a size the writer left out is reported as missing
        // and not as misread.
        EXPECT_NE(valueof(list, f.key), "<absent>") << f.key;
        // Compares numbers and not texts. The test does not fix which decimal mark the field holds
        // after reading, only that "17,75" still means 1775.
        EXPECT_EQ(strtohundredths(reader.inp.*f.field), f.hundredths)
            << f.key << " " << valueof(list, f.key).toStdString();
    }
    // The 1750 hundredths are written with the decimal mark of the writing run. The next line
    // shows that the reader, under the point, turns "17,50" back into 1750.
    EXPECT_EQ(valueof(list, "ODBL"), "17,50");
    EXPECT_EQ(reader.inpshapelist->dbl, 1750);
}

// Lens, power, form and index are set for the left eye only, and the right eye has nothing but a
// typed distance. That distance must not reach the list or make the reader fill in a right lens.
TEST_F(JobDataList, ALeftOnlyOrderKeepsOnlyItsLeftParts)
{
    tQVLDatadefn writer(dir.path());
    writer.inp.ordertypecode = "0";
    writer.inp.llenscode = "SV15";
    writer.inp.llensdescrip = "Single vision";
    writer.inp.lsph = "-1.00";
    writer.inp.llensform = 1;
    writer.inp.lrefindex = 1500;
    writer.inp.rpd = "31"; // typed for an eye that is not ordered
    writer.inp.lpd = "32";
    QStringList list;
    writer.makejobdatalist(list, true, 0);
    EXPECT_EQ(valueof(list, "Lens"), ";SV15");
    // The 31 typed for the right eye is already dropped by the writer. The empty place before ";"
    // stays, so 32 is still read as the left value.
    EXPECT_EQ(valueof(list, "pd"), ";32");

    tQVLDatadefn reader(dir.path());
    reader.readjobdatalist(list);
    EXPECT_TRUE(reader.inp.rlenscode.isEmpty());
    EXPECT_TRUE(reader.inp.rpd.isEmpty());
    EXPECT_TRUE(reader.inp.rsph.isEmpty());
    EXPECT_EQ(reader.inp.llenscode, "SV15");
    EXPECT_EQ(reader.inp.lpd, "32");
    EXPECT_EQ(reader.inp.llensform, 1);
    EXPECT_EQ(reader.inp.lrefindex, 1500);
    EXPECT_EQ(reader.inp.rlensform, 0);
}

// One engine reads several lists in turn, so values of an earlier list must not remain when a
// later one lacks the key. The wholesale part, for example, expects an empty framea after its
// read.
TEST_F(JobDataList, OldOddAndDamagedListsReadAsFarAsTheyGo)
{
    tQVLDatadefn engine(dir.path());
    // A line without "=", an empty line, a line with no key and an unknown key stand near the top.
    // The checks on later lines show that such lines are passed over and do not end the reading.
    engine.readjobdatalist({"USER=A1",
                            "ot=1",
                            "garbage without separator",
                            "",
                            "=orphan value",
                            "Unknown=whatever",
                            "DIA=65/60;70/72",
                            "Lens=R1;L1",
                            "Lensdescrip=Old R;Old L",
                            "Usertintdesc=;Pink",
                            "Tint=;PK",
                            "Comment=CalcCent more text",
                            "Cent=2;3",
                            "OCht=18 HCL;21 Seg",
                            "FrontlensorderData=FL",
                            "custreference=cr",
                            "GWIDTH=0.7",
                            "Bevel=1",
                            "Mark=",
                            "Lensmat=PX;G",
                            "STA=1",
                            "USER=second"});
    EXPECT_EQ(engine.inp.cusno, "A1"); // the first line with a key answers
    // The key custreference comes in another case than the field's name and still fills it.
    EXPECT_EQ(engine.inp.CustReference, "cr");
    EXPECT_EQ(engine.inp.gwidth, "0.7");
    // In "65/60;70/72" the number before each slash is the physical diameter. The second number
    // goes by its size: 60 is below 65 and becomes the right optical diameter, while 72 is above
    // 70 and becomes the left vertical diameter.
    EXPECT_EQ(engine.inp.rphysicaldia, "65");
    EXPECT_EQ(engine.inp.ropticaldia, "60");
    EXPECT_EQ(engine.inp.lphysicaldia, "70");
    EXPECT_EQ(engine.inp.lvertdia, "72");
    EXPECT_EQ(engine.inp.rlensdescrip, "Old R");
    EXPECT_EQ(engine.inp.llensdescrip, "Old L");
    EXPECT_EQ(engine.inp.lusertintdescrip, "Pink");
    EXPECT_EQ(engine.inp.ltintdescrip, "PK"); // a missing description takes the code
    // The leading word CalcCent is an instruction and is cut from the comment. The rest stays as
    // it is, including the blank that followed the word.
    EXPECT_EQ(engine.inp.specins, " more text");
    // The list has "Cent=2;3", but CalcCent at the start of the comment makes the reader leave
    // both centre thicknesses empty.
    EXPECT_TRUE(engine.inp.rcent.isEmpty() && engine.inp.lcent.isEmpty());
    EXPECT_EQ(engine.inp.rht, "0"); // no height: on the centre line
    EXPECT_EQ(engine.inp.rboxht, "0");
    EXPECT_EQ(engine.inp.rhtdircode, 0);
    // "18 HCL;21 Seg" is split for each eye into a height and a word, and the word becomes the
    // direction code: HCL gives 1 and Seg gives 9.
    EXPECT_EQ(engine.inp.rocht, "18");
    EXPECT_EQ(engine.inp.rochtdircode, 1);
    EXPECT_EQ(engine.inp.locht, "21");
    EXPECT_EQ(engine.inp.lochtdircode, 9);
    EXPECT_EQ(engine.inp.Frontlensorderdata, "FL");
    // The field is a single character, so only the first letter of the stored "PX" is kept.
    EXPECT_EQ(engine.inp.rlensmat, QLatin1Char('P'));
    EXPECT_EQ(engine.inp.Markingstr, ""); // no quoted marking in the description
    EXPECT_TRUE(engine.inp.OrderasGlazed && engine.inp.StoreAssembly);

    // A marking quoted in the lens description is taken when none is stored.
    engine.readjobdatalist({"Lensdesc=Prog (\"AB1\") 1.6;"});
    EXPECT_EQ(engine.inp.Markingstr, "AB1");

    // Old order type 2 is a remote-edged order, which needs its trace.
    engine.readjobdatalist({"USER=A2", "refer=R2", "OT=2", "Tracefilename=C:\\traces\\job.oma"});
    EXPECT_TRUE(
        engine.QVLLoglist.join('\n').contains("Tracedata not found for remote edged job A2 R2 job.oma"));
    // Of the stored Windows path only the file name is kept, so "C:\traces\job.oma" gives
    // "job.oma".
    EXPECT_EQ(engine.inp.tracefilename, "job.oma");
    EXPECT_TRUE(engine.QVLLoglist.last().contains("Missing ")); // no trace folder holds it

    // Wholesale: W0 and W1 may be missing, the first gap after them ends the list; frame keys are not read.
    engine.readjobdatalist({"OT=31", "W2=a", "W3=b", "W5=lost", "FrameA=50", "DDS=0", "Prs=1"});
    // W2 and W3 are taken although W0 and W1 are missing. W4 is then the first gap, so W5 is no
    // longer read.
    EXPECT_EQ(engine.wholesalelist, QStringList({"a", "b"}));
    EXPECT_TRUE(engine.inp.framea.isEmpty());
    // Here DDS=0 goes with orderinstock being true, while Prs=1 goes with pairs being true, so a 0
    // on the list must not be taken for a false flag without looking at its key.
    EXPECT_TRUE(engine.inp.orderinstock && engine.inp.pairs);

    // A value of one NUL is not written; an empty wholesale line keeps the lines after it.
    tQVLDatadefn writer(dir.path());
    writer.inp.ordertypecode = "31";
    // This string has length one, so isEmpty() is false for it. A writer that only skipped empty
    // texts would put a NUL on the list.
    writer.inp.Salessource = QString(QChar(0));
    // The middle entry must not be simply left out when the list is written, since the reader can
    // take a missing number for the end and would then lose "third".
    writer.wholesalelist = {"first", "", "third"};
    QStringList list;
    writer.makejobdatalist(list, true, 0);
    EXPECT_EQ(valueof(list, "Source"), "<absent>");
    engine.readjobdatalist(list);
    EXPECT_EQ(engine.wholesalelist, QStringList({"first", "", "third"}));
}

// The same list is read twice, first with the flag false and then true. The flag adds detail such
// as the powers and height directions, while lens codes, frame type and salesman are read without
// it.
TEST_F(JobDataList, BasicReaderTakesTheSummaryOnly)
{
    tQVLDatadefn engine(dir.path());
    const QStringList list = {"USER=A1",          "OT=1",        "Lens=R1;L1", "Sph=-1;-2", "Htdir=9;1",
                              "Comment=not read", "Ftypecode=2", "SAL=S",      "Coat=;HC"};
    engine.readbasicjobdatalist(list, false);
    EXPECT_EQ(engine.inp.llenscode, "L1");
    // The list does hold "Sph=-1;-2". The field stays empty because the flag is false, and the
    // second read below fills it from the same line.
    EXPECT_TRUE(engine.inp.rsph.isEmpty());
    EXPECT_TRUE(engine.inp.specins.isEmpty());
    EXPECT_EQ(engine.inp.frametypecode, 2);
    EXPECT_EQ(engine.inp.Salesman, "S");
    EXPECT_EQ(engine.inp.rhtdircode, 0);
    engine.readbasicjobdatalist(list, true);
    EXPECT_EQ(engine.inp.lsph, "-2");
    EXPECT_EQ(engine.inp.rhtdircode, 9);
}

// Takes a trace of 1000 radii through write and read. The trace job file has to come back whole,
// while the shape made from it is sent with fewer points.
TEST_F(JobDataList, ARealTracedJobSurvivesTheRoundTrip)
{
    // The two fixtures go through the same steps with new engines in each turn. SCOPED_TRACE adds
    // the file's name to a failure, which would otherwise not say which fixture it came from.
    for (const char *fixture : {"tracedata/realjob1000.oma", "tracedata/realjob1000bin.oma"}) {
        SCOPED_TRACE(fixture);
        tQVLDatadefn writer(dir.path());
        // The steps build on each other: the file is read, its text is split into omalist, the
        // radii are taken from that list, and findabed works out the a and b used in the checks
        // below. ASSERT ends the test when a step fails, since the later ones would have nothing
        // to work on.
        ASSERT_TRUE(writer.omafile->readomafile(testsupport::dataPath(fixture)));
        writer.omafile->omastrtolist();
        ASSERT_TRUE(writer.inpshapelist->extractradiilistfromomalist(writer.omafile->omalist, true));
        ASSERT_EQ(writer.inpshapelist->readcount(), 1000);
        writer.inpshapelist->findabed();
        writer.inp.cusno = "ACC1";
        writer.inp.jobreference = "J1";
        writer.inp.ordertypecode = "1";
        writer.inp.shapesource = "2";
        writer.inp.tracefilename = "/home/u/traces/realjob1000.oma";
        writer.inp.rlenscode = "SV";
        writer.inp.llenscode = "SV";
        writer.inp.rsph = "-1.00";
        writer.inp.lsph = "-1.25";

        QStringList list;
        writer.makejobdatalist(list, true, 0);
        EXPECT_EQ(valueof(list, "Tracefilename"), "realjob1000.oma");
        EXPECT_EQ(valueof(list, "Radii").split(';').size(), 128); // the shape goes resampled
        // The DBL is not sent on a line of its own here, yet the reader must arrive at 1800 and
        // "18" below, so it has to get them from other lines of the list.
        EXPECT_EQ(valueof(list, "ODBL"), "<absent>");

        tQVLDatadefn reader(dir.path());
        reader.readjobdatalist(list);
        // Text and split list must be equal without any tolerance; only the shape may lose points.
        EXPECT_EQ(reader.omafile->omastr, writer.omafile->omastr);
        EXPECT_EQ(reader.omafile->omalist, writer.omafile->omalist);
        EXPECT_EQ(reader.inpshapelist->readcount(), 128);
        EXPECT_EQ(reader.inpshapelist->dbl, 1800);
        EXPECT_EQ(reader.inp.framedbl, "18");
        // The a of the shape is in hundredths, and the frame size is rounded to a whole number:
        // 5234 would give lround(52.34), so "52".
        EXPECT_EQ(reader.inp.framea, QString::number(std::lround(writer.inpshapelist->a / 100.0)));
        EXPECT_EQ(reader.inp.frameb, QString::number(std::lround(writer.inpshapelist->b / 100.0)));
        // The two circumferences differ by 0.18, which has to count as one shape for both eyes.
        EXPECT_FALSE(reader.Eyeshavedifferentshapes); // CIRC 143.62 and 143.80
        reader.inpshapelist->findabed();
        // The reader's a is worked out anew from 128 radii and the writer's from 1000, so they
        // need not be equal. The tolerance of 30 hundredths allows 0.30.
        EXPECT_NEAR(reader.inpshapelist->a, writer.inpshapelist->a, 30);
        EXPECT_NEAR(reader.inpshapelist->b, writer.inpshapelist->b, 30);

        // A second round changes nothing more.
        QStringList second;
        reader.makejobdatalist(second, true, 0);
        // The whole second list is not compared with the first, because the reader has filled in
        // frame sizes that were never set on the writer. From the second list on nothing may
        // change, so the last one is compared in full.
        EXPECT_EQ(valueof(second, "Tracedata"), valueof(list, "Tracedata"));
        tQVLDatadefn third(dir.path());
        third.readjobdatalist(second);
        QStringList last;
        third.makejobdatalist(last, true, 0);
        EXPECT_EQ(last, second);
    }
}

// The trace is looked for in a subfolder named after the account, under the session's trace
// folder. The fixture is copied there under the name the order will ask for.
TEST_F(JobDataList, ATraceFileIsFoundInTheAccountsTraceFolder)
{
    const QString folder = dir.path() + "/traces";
    ASSERT_TRUE(QDir().mkpath(folder + "/ACC1"));
    ASSERT_TRUE(QFile::copy(testsupport::dataPath("tracedata/realjob360.oma"), folder + "/ACC1/job.oma"));
    tQVLDatadefn engine(dir.path());
    engine.Usersessiondata->Labtracefolder = folder;
    engine.readjobdatalist({"USER=ACC1", "OT=1", "Shapesource=3", "Tracefilename=D:\\x\\job.oma"});
    // The stored name has a folder on drive D, so the text can only be found if that folder is
    // dropped and job.oma is looked up in the folder of ACC1.
    EXPECT_FALSE(engine.inp.trackdatatext.isEmpty());
    EXPECT_GT(engine.omafile->omalist.size(), 20);

    // An account name never leads out of the trace folder.
    engine.readjobdatalist({"USER=../../etc", "OT=1", "Tracefilename=job.oma"});
    // The same engine has just loaded a trace, so this also shows that the old text is cleared
    // when the next order's file is not found.
    EXPECT_TRUE(engine.inp.trackdatatext.isEmpty());
    // Of the account "../../etc" only the last part, "etc", is used, so the path that is tried
    // still starts with the trace folder.
    EXPECT_TRUE(engine.QVLLoglist.last().contains("Missing " + folder + "/etc/job.oma"));
}

} // namespace
