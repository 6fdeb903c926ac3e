// The laboratory configuration record read from the settings table (MariaDB through both stacks and
// SQLite), and the customs zones and protocols of shipments.

#include "labdata/jar/testdatabase.h"
#include "labdata/tables/customszone.h"
#include "labdata/tables/labconfigrec.h"
#include "labdata/tables/qvldataset.h"
#include "labdata/tables/qvlsetting.h"

#include "foundation/namevaluelist.h"
#include "foundation/systemqueries.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

// 0: MariaDB through the dbExpress stack, 1: MariaDB through the Zeos stack, 2: SQLite.
class LabConfigTest : public ::testing::TestWithParam<int>
{
protected:
    // Builds the chain each test reads through: connection, settings table, source dataset, then
    // the client dataset. The server check has to come first, because newconnection creates a
    // database on the server straight away and leaves that check to its caller; the macro's FAIL
    // also leaves SetUp before conn is used.
    void SetUp() override
    {
        if (server()) {
            REQUIRE_MARIADB();
        }
        // For SQLite the stack argument has no effect: newconnection picks the Zeos stack itself,
        // so parameter 2 may pass dbexpress here.
        conn = testdb::newconnection(!server(), GetParam() == 1 ? tdbstack::zeos : tdbstack::dbexpress);
        ASSERT_TRUE(conn->connect());
        // PADSPACE is not one of SQLite's built-in collations, so the connection has to know it by
        // the time the table is created; this statement must stay after connect.
        testdb::exec(*conn, server() ? "CREATE TABLE settings (ID VARCHAR(40) NOT NULL PRIMARY KEY, Setting "
                                       "VARCHAR(255), Comment TEXT) CHARACTER SET latin1"
                                     : "CREATE TABLE settings (ID VARCHAR(40) NOT NULL PRIMARY KEY COLLATE "
                                       "PADSPACE, Setting VARCHAR(255), Comment TEXT)");
        query = std::make_unique<tsourcedataset>(conn.get());
        // The dataset goes into the slot that fits its stack. Parameter 2 belongs with the Zeos
        // branch because newconnection opens SQLite through that stack.
        if (GetParam() == 0) {
            w.ASQL = query.get();
        } else {
            w.AZeos = query.get();
        }
        cds.source = query.get();
    }

    // Inside the fixture this name hides testdb::server(); REQUIRE_MARIADB still reaches the real
    // server because it spells out the namespace.
    bool server() const { return GetParam() != 2; }

    // Fills the table with the rows and opens it through the settings object.
    void open(const std::vector<std::pair<const char *, const char *>> &rows,
              const QString &sql = QStringLiteral("SELECT * FROM settings"))
    {
        // Only ID and Setting are filled, so Comment stays NULL. ID is the primary key: a row list
        // with the same key twice fails at the insert, and the message names the key.
        QSqlQuery q(conn->database());
        for (const auto &[id, value] : rows) {
            q.prepare(QStringLiteral("INSERT INTO settings (ID, Setting) VALUES (?, ?)"));
            q.addBindValue(QString::fromLatin1(id));
            q.addBindValue(QString::fromLatin1(value));
            ASSERT_TRUE(q.exec()) << id;
        }
        // An empty string from RunSQLstr means the statement ran; otherwise the assertion prints
        // the text it returned. The settings object is attached after that, once cds has been
        // opened with the rows.
        ASSERT_EQ(w.RunSQLstr(cds, sql), QString());
        s.setclientdataset(&cds, &w);
        s.checkfields();
    }

    // The order of these members matters. They are destroyed from the last to the first, and query
    // was built on conn while w and cds hold plain pointers to query, so conn and query must be
    // declared before the objects that use them.
    std::unique_ptr<tdbconnection> conn;
    std::unique_ptr<tsourcedataset> query;
    QVLDatasetdefn w;
    tclientdataset cds;
    TDBSetting s;
};

TEST_P(LabConfigTest, ReadsEveryKey)
{
    // The assertions inside open only leave open itself; this wrapper is what stops the test when
    // filling or opening the table failed.
    ASSERT_NO_FATAL_FAILURE(open({{"LABNAME", "Lens Lab Ltd"},
                                  {"Labadd1", "1 Mill Road"},
                                  {"Labadd2", "Docks"},
                                  {"Labtown", "Belfast"},
                                  {"Labweb", "lab.example"},
                                  {"LabEORI", "XI123456789000"},
                                  {"Labtele", "028 1"},
                                  {"Labfax", "028 2"},
                                  {"Labvat", "GB999"},
                                  {"Labemail", "orders@lab.example"},
                                  {"Labpostcode", "BT3 9DT"},
                                  {"LabCountry", "Northern Ireland"},
                                  {"LabCountryCode", "UK"},
                                  {"Labwantedmessage", "Due "},
                                  {"PordcontactTitle", "Ms"},
                                  {"PordcontactFirstName", "Ann"},
                                  {"PordcontactLastName", "Reid"},
                                  {"PordcontactTele", "028 3"},
                                  {"PordcontactMobile", "077"},
                                  {"PordcontactEmail", "ann@lab.example"},
                                  {"PrintUseGlazingShape", "1"},
                                  {"OrderPrintMess_Finished", "Done"},
                                  {"OrderPrintMess_Inhouse", "Here"},
                                  {"OrderPrintMess_Orderedin", "Bought"},
                                  {"TrafficNoRestrictions", "Any"},
                                  {"TrafficNotSuitable", "No driving"},
                                  {"TrafficDaytimeOnly", "Day only"},
                                  {"VATZero", "0"},
                                  {"VATStandard", "17.5"},
                                  {"VATOther1", "5"},
                                  {"VATOther2", "12,25"},
                                  {"VATZeroPost", "1"},
                                  {"VATStandardPost", "15"},
                                  {"VATOther1Post", "2"},
                                  {"VATOther2Post", "3"},
                                  {"InvTax1code", "T1"},
                                  {"InvTax4code", "T0"},
                                  {"InvOther1taxcode", "T2"},
                                  {"InvOther2taxcode", "T3"},
                                  {"INVCalcSettfromGoods", "1"},
                                  {"LabHasNoExport", "1"},
                                  {"LabMakesCustomsDec", "1"}}));
    tlabconfigrec r;
    // These fields are set before reading to tell two behaviours apart. The table has no row for
    // the glazing folder and extension, and both are expected empty below, so readsetting
    // overwrites them; the two flags have no row either but must survive.
    r.glazingfolder = QStringLiteral("/glazing");
    r.glazingext = QStringLiteral(".dxf");
    r.excludepostage = r.alwaysminuscyl = true;
    r.readsetting(&s);

    // Pairs each text field with its expected value through a member pointer, so a new field needs
    // just one more line. Two values are derived, not copied: "UK" becomes GB in SetCountrycode,
    // and together with the BT postcode it gives NI as ImpliedCountrycode.
    const std::vector<std::pair<QString tlabconfigrec::*, const char *>> texts = {
        {&tlabconfigrec::labname, "Lens Lab Ltd"},
        {&tlabconfigrec::labadd1, "1 Mill Road"},
        {&tlabconfigrec::labadd2, "Docks"},
        {&tlabconfigrec::labtown, "Belfast"},
        {&tlabconfigrec::labweb, "lab.example"},
        {&tlabconfigrec::labeori, "XI123456789000"},
        {&tlabconfigrec::labtele, "028 1"},
        {&tlabconfigrec::labfax, "028 2"},
        {&tlabconfigrec::labvat, "GB999"},
        {&tlabconfigrec::labemail, "orders@lab.example"},
        {&tlabconfigrec::labpostcode, "BT3 9DT"},
        {&tlabconfigrec::LabCountry, "Northern Ireland"},
        {&tlabconfigrec::SetCountrycode, "GB"},
        {&tlabconfigrec::ImpliedCountrycode, "NI"},
        {&tlabconfigrec::wantedmessage, "Due "},
        {&tlabconfigrec::PordContactTitle, "Ms"},
        {&tlabconfigrec::PordContactFirstName, "Ann"},
        {&tlabconfigrec::Pordcontactlastname, "Reid"},
        {&tlabconfigrec::PordcontactTele, "028 3"},
        {&tlabconfigrec::PordcontactMobile, "077"},
        {&tlabconfigrec::PordContactemail, "ann@lab.example"},
        {&tlabconfigrec::glazingfolder, ""},
        {&tlabconfigrec::glazingext, ""},
        {&tlabconfigrec::Finishedmess, "Done"},
        {&tlabconfigrec::Inhousemess, "Here"},
        {&tlabconfigrec::Orderedinmess, "Bought"},
        {&tlabconfigrec::TrafficNorestrictionsmess, "Any"},
        {&tlabconfigrec::TrafficNotSuitablemess, "No driving"},
        {&tlabconfigrec::TrafficDaytimeOnlymess, "Day only"},
        {&tlabconfigrec::VATStandardcode, "T1"},
        {&tlabconfigrec::VATZerocode, "T0"},
        {&tlabconfigrec::VATOther1code, "T2"},
        {&tlabconfigrec::VATOther2code, "T3"},
    };
    for (const auto &[field, expected] : texts) {
        EXPECT_EQ(r.*field, QString::fromLatin1(expected));
    }
    // Rates are whole hundredths of a percent: "17.5" becomes 1750 and "1" becomes 100. A decimal
    // comma is accepted too, so "12,25" becomes 1225. Comparing whole vectors shows all the rates
    // together when one is wrong.
    EXPECT_EQ(std::vector<int>({r.VATZeroRate, r.VATStandardRate, r.VATOther1Rate, r.VATOther2Rate,
                                r.VATZeroPostRate, r.VATStandardPostRate, r.VATOther1PostRate,
                                r.VATOther2PostRate}),
              std::vector<int>({0, 1750, 500, 1225, 100, 1500, 200, 300}));
    EXPECT_TRUE(r.useglazingshape);
    EXPECT_TRUE(r.CalcSettlefromgoods);
    // "LabMakesCustomsDec" decides, whatever "LabHasNoExport" says.
    EXPECT_FALSE(r.labhasnoExport);
    // Flags the table does not hold stay as they were.
    EXPECT_TRUE(r.excludepostage && r.alwaysminuscyl);
    // The laboratory lies in zone NI and a French address in zone EU, which gives the NI to EU
    // protocol; as labhasnoExport is false, the customer counts as an export customer.
    EXPECT_TRUE(r.exportcustomer(QStringLiteral("75001"), QStringLiteral("FR")));
    EXPECT_EQ(r.findcustomsprotocol(QStringLiteral("75001"), QStringLiteral("FR")), cpnitoeu);
}

TEST_P(LabConfigTest, MissingKeysGiveTheirDefaults)
{
    ASSERT_NO_FATAL_FAILURE(open({{"VATStandard", "17.5"}, {"LabCountry", "FR"}, {"Other", "x"}}));
    tlabconfigrec r;
    r.labname = QStringLiteral("old");
    r.readsetting(&s);

    // The name was "old" before reading, so the empty result shows that a text key without a row
    // is reset, not kept. The default of labemail is a single space, which is different from
    // empty.
    EXPECT_EQ(r.labname, QString());
    EXPECT_EQ(r.labemail, QStringLiteral(" "));
    EXPECT_EQ(r.wantedmessage, QStringLiteral("Wanted Date "));
    // Without its own key the country code is the country.
    EXPECT_EQ(r.SetCountrycode, QStringLiteral("FR"));
    // FR is a member state, so the laboratory's zone is EU although its country code stays FR.
    EXPECT_EQ(r.ImpliedCountrycode, QStringLiteral("EU"));
    EXPECT_EQ(r.Finishedmess, QStringLiteral("Finished"));
    EXPECT_EQ(r.Inhousemess, QStringLiteral("Inhouse"));
    EXPECT_EQ(r.Orderedinmess, QStringLiteral("Ordered"));
    EXPECT_EQ(r.TrafficNorestrictionsmess, QString());
    EXPECT_EQ(r.TrafficNotSuitablemess, QStringLiteral("Not suitable for driving"));
    EXPECT_EQ(r.TrafficDaytimeOnlymess, QStringLiteral("Not suitable for driving at night"));
    // The standard post rate follows the standard rate read.
    EXPECT_EQ(std::vector<int>({r.VATZeroRate, r.VATStandardRate, r.VATOther1Rate, r.VATOther2Rate,
                                r.VATZeroPostRate, r.VATStandardPostRate, r.VATOther1PostRate,
                                r.VATOther2PostRate}),
              std::vector<int>({0, 1750, 0, 0, 0, 1750, 0, 0}));
    EXPECT_EQ(QStringList({r.VATStandardcode, r.VATZerocode, r.VATOther1code, r.VATOther2code}),
              QStringList({"S1", "S0", "S2", "S3"}));
    EXPECT_FALSE(r.useglazingshape);
    EXPECT_FALSE(r.CalcSettlefromgoods);
    // The default of labhasnoExport is checked only when no debugger is reported, so a run under a
    // debugger skips these two expectations. With the flag set, exportcustomer refuses even an EU
    // to GB address.
    if (!indebugger()) {
        EXPECT_TRUE(r.labhasnoExport);
        EXPECT_FALSE(r.exportcustomer(QStringLiteral("SW1A 1AA"), QStringLiteral("GB")));
    }
    // This stands outside the condition because the protocol depends on the two zones alone: the
    // flag that silences exportcustomer does not change it.
    EXPECT_EQ(r.findcustomsprotocol(QStringLiteral("SW1A 1AA"), QStringLiteral("GB")), cpeutogb);
}

TEST_P(LabConfigTest, KeysMatchByTheirStartButAnExactRowWins)
{
    // The rows in the server's order, longer keys first: a key sharing the start of another comes
    // before that one's exact row.
    cds.retainserverorder = true;
    // In descending order the rows arrive as VATZeroPost, VATStandardPost, VATStandard,
    // LabCountryCode, LabCountry. Taking the first row that starts with the key would give 7 for
    // VATStandard and "DE" for LabCountry, so the expectations below hold only if an exact row is
    // preferred.
    ASSERT_NO_FATAL_FAILURE(open({{"VATZeroPost", "5"},
                                  {"VATStandardPost", "7"},
                                  {"VATStandard", "21"},
                                  {"LabCountryCode", "DE"},
                                  {"LabCountry", "Germany"}},
                                 QStringLiteral("SELECT * FROM settings ORDER BY ID DESC")));
    tlabconfigrec r;
    r.readsetting(&s);
    // No "VATZero" row: the first row starting with it is taken.
    EXPECT_EQ(r.VATZeroRate, 500);
    // The same row serves both keys: as the exact match here and by its start for VATZero above,
    // hence 500 twice.
    EXPECT_EQ(r.VATZeroPostRate, 500);
    EXPECT_EQ(r.VATStandardRate, 2100);
    EXPECT_EQ(r.VATStandardPostRate, 700);
    EXPECT_EQ(r.LabCountry, QStringLiteral("Germany"));
    // Had the code been derived from the country name, it would be "Ge", the first two letters of
    // Germany, and the zone would then be "Ge" instead of EU.
    EXPECT_EQ(r.SetCountrycode, QStringLiteral("DE"));
    EXPECT_EQ(r.ImpliedCountrycode, QStringLiteral("EU"));
}

// The values must agree with the comparisons against GetParam in the fixture. The returned names
// end up in the test names, where gtest allows only letters, digits and underscores and wants each
// to be unique; freshdatabase also builds the database name from them.
INSTANTIATE_TEST_SUITE_P(
    Backends, LabConfigTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int> &p) {
        return std::string(p.param == 0 ? "MariaDbDbExpress" : p.param == 1 ? "MariaDbZeos" : "Sqlite");
    });

// Needs no backend. Reading with no settings object and reading with one that was never given a
// dataset both have to end in defaults, not in a failure. The standard rate defaults to 2000,
// which is 20 percent, and the standard post rate follows it.
TEST(LabConfigRecord, WithoutASettingsTableEveryKeyTakesItsDefault)
{
    tlabconfigrec r;
    r.readsetting();
    EXPECT_EQ(r.labemail, QStringLiteral(" "));
    EXPECT_EQ(r.VATStandardRate, 2000);
    EXPECT_EQ(r.VATStandardPostRate, 2000);
    EXPECT_EQ(r.SetCountrycode, QStringLiteral("GB"));
    EXPECT_EQ(r.ImpliedCountrycode, QStringLiteral("GB"));

    TDBSetting unconnected;
    tlabconfigrec u;
    u.readsetting(&unconnected);
    EXPECT_EQ(u.Finishedmess, QStringLiteral("Finished"));
}

// Every field is first given a value that differs from its cleared state, so both what clear
// resets and what it leaves alone can be seen. The list is a local declared before the record,
// which merely borrows the pointer.
TEST(LabConfigRecord, ClearKeepsTheExportFlagMessagesAndGlazing)
{
    tnamevaluelist countries;
    tnamevaluelist *names = &countries;
    tlabconfigrec r;
    r.labname = r.labemail = r.SetCountrycode = r.ImpliedCountrycode = r.wantedmessage = QStringLiteral("x");
    r.PordContactemail = r.VATStandardcode = QStringLiteral("x");
    r.excludepostage = r.excludezeroqty = r.separatesize = r.gapbetweenproducts = true;
    r.CalcSettlefromgoods = true;
    r.VATStandardRate = r.VATStandardPostRate = r.VATZeroRate = 1;
    r.labhasnoExport = r.alwaysminuscyl = r.alwayspluscyl = r.useglazingshape = true;
    r.glazingfolder = r.glazingext = r.Finishedmess = r.TrafficDaytimeOnlymess = QStringLiteral("kept");
    r.Countrynamelist = names;
    r.clear();

    // The joined text is empty only if each part is. wantedmessage is among the cleared fields,
    // unlike the finished and traffic messages, which are checked as kept further down.
    EXPECT_EQ(r.labname + r.labemail + r.SetCountrycode + r.ImpliedCountrycode + r.wantedmessage +
                  r.PordContactemail,
              QString());
    EXPECT_FALSE(r.excludepostage || r.excludezeroqty || r.separatesize || r.gapbetweenproducts ||
                 r.CalcSettlefromgoods);
    // VAT fields go back to their defaults, not to nothing: the standard rates from 1 to 2000, and
    // the standard code from "x" to S1.
    EXPECT_EQ(r.VATStandardRate, 2000);
    EXPECT_EQ(r.VATStandardPostRate, 2000);
    EXPECT_EQ(r.VATZeroRate, 0);
    EXPECT_EQ(QStringList({r.VATStandardcode, r.VATZerocode, r.VATOther1code, r.VATOther2code}),
              QStringList({"S1", "S0", "S2", "S3"}));
    EXPECT_TRUE(r.labhasnoExport && r.alwaysminuscyl && r.alwayspluscyl && r.useglazingshape);
    EXPECT_EQ(r.glazingfolder + r.glazingext + r.Finishedmess + r.TrafficDaytimeOnlymess,
              QStringLiteral("keptkeptkeptkept"));
    EXPECT_EQ(r.Countrynamelist, names);
}

TEST(CustomsZones, CountryCodesAndZonesOfAddresses)
{
    EXPECT_TRUE(iseucountry(QStringLiteral("LT")));
    // The comparison is case-sensitive, so "lt" fails where "LT" passes. "EU" is the name of a
    // zone, not a country code, and is refused as well.
    for (const char *code : {"lt", "LI", "NO", "CH", "GB", "EU", ""}) {
        EXPECT_FALSE(iseucountry(QString::fromLatin1(code))) << code;
    }
    // Tries all 676 pairs of capital letters, so a code added to or dropped from the membership
    // changes the count even if no case above mentions it.
    int members = 0;
    for (char a = 'A'; a <= 'Z'; ++a) {
        for (char b = 'A'; b <= 'Z'; ++b) {
            members += iseucountry(QString(QLatin1Char(a)) + QLatin1Char(b)) ? 1 : 0;
        }
    }
    EXPECT_EQ(members, 27);

    struct tcase {
        const char *postcode;
        const char *country;
        const char *normalised;
        const char *zone;
    };
    // A country is cut to two letters, with UK and empty both read as GB. The postcode matters
    // only for GB, where a start of BT in either case means NI: "B1 1AA" stays GB, and "BT3 9DT"
    // with IE is EU. A country outside GB and the EU is its own zone, so "Germany" ends as "Ge"
    // and not as EU.
    const tcase cases[] = {
        {"BT3 9DT", "UK", "GB", "NI"},
        {"bt7 1nn", "", "GB", "NI"},
        {"SW1A 1AA", "GB", "GB", "GB"},
        {"", "GB", "GB", "GB"},
        {"B1 1AA", "GB", "GB", "GB"},
        {"BT3 9DT", "IE", "IE", "EU"},
        {"10115", "Germany", "Ge", "Ge"},
        {"75001", "FRA", "FR", "EU"},
        {"LT-01103", "LT", "LT", "EU"},
        {"9490", "LI", "LI", "LI"},
        {"0150", "NO", "NO", "NO"},
        {"8001", "CH", "CH", "CH"},
        {"", "F", "F", "F"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::string(c.postcode) + " / " + c.country);
        const QString country = QString::fromLatin1(c.country);
        EXPECT_EQ(normcountrycode(country), QString::fromLatin1(c.normalised));
        // The country is passed as typed, not normalised first, so postcodezone has to do that
        // itself; the UK row would miss NI otherwise.
        EXPECT_EQ(postcodezone(QString::fromLatin1(c.postcode), country), QString::fromLatin1(c.zone));
    }
}

TEST(CustomsZones, ProtocolsBetweenZones)
{
    struct tcase {
        const char *from;
        const char *to;
        int protocol;
        const char *name;
    };
    // Equal zones need no protocol, even outside the EU as with CH. The direction counts: GB to NI
    // is 2 but NI to GB is 4. Any other pair here falls back to 1, including the cut-off "Ge" and
    // an empty zone, which is not taken for GB.
    const tcase cases[] = {
        {"GB", "GB", 0, ""},         {"NI", "NI", 0, ""},         {"EU", "EU", 0, ""},
        {"CH", "CH", 0, ""},         {"GB", "NI", 2, "GB to NI"}, {"GB", "EU", 3, "GB to EU"},
        {"NI", "GB", 4, "NI to GB"}, {"NI", "EU", 5, "NI to EU"}, {"EU", "GB", 6, "EU to GB"},
        {"EU", "NI", 7, "EU to NI"}, {"GB", "US", 1, "Export"},   {"US", "EU", 1, "Export"},
        {"GB", "Ge", 1, "Export"},   {"", "GB", 1, "Export"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const int protocol = zoneprotocol(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(protocol, c.protocol);
        // The protocol number is also the index into the table of names, so the two must be kept
        // in the same order.
        EXPECT_EQ(customsprotocolnames[std::size_t(protocol)], QString::fromLatin1(c.name));
    }
}

TEST(CustomsZones, ExportCustomers)
{
    // Only the laboratory's zone and the export flag are set, as these are what the two functions
    // are tested on; no settings are read.
    tlabconfigrec lab;
    lab.ImpliedCountrycode = QStringLiteral("GB");
    lab.labhasnoExport = false;
    struct tcase {
        const char *postcode;
        const char *country;
        int protocol;
    };
    // "DE" and "Germany" part ways: the first lies in the EU zone, while the second is cut to
    // "Ge", matches no known zone and becomes a plain export.
    const tcase cases[] = {
        {"M1 1AE", "UK", cpnone},       {"bt1 1aa", "", cpgbtoni}, {"10115", "DE", cpgbtoeu},
        {"10115", "Germany", cpexport}, {"10001", "US", cpexport},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::string(c.postcode) + " / " + c.country);
        const QString postcode = QString::fromLatin1(c.postcode);
        const QString country = QString::fromLatin1(c.country);
        EXPECT_EQ(lab.findcustomsprotocol(postcode, country), c.protocol);
        EXPECT_EQ(lab.exportcustomer(postcode, country), c.protocol != cpnone);
        lab.labhasnoExport = true;
        EXPECT_FALSE(lab.exportcustomer(postcode, country));
        // The record is shared by all the cases, so the flag has to be put back; left on, it would
        // make the next case that has a protocol fail.
        lab.labhasnoExport = false;
    }
}

} // namespace
