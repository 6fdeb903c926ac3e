// Customs commodity lines: jobs classed from written catalogue lines and price lines, their output per
// area and summary, and the areas, origins and commodity codes read from the customer and settings
// tables of the private MariaDB server.

#include "configtestutil.h"
#include "labdata/jar/jarfixture.h"

#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/wholesale.h"
#include "labdata/config/eoriobj.h"
#include "labdata/config/pricelinedefn.h"
#include "labdata/config/zycommon.h"
#include "labdata/tables/labtables.h"
#include "labdata/tables/qvljobs.h"
#include "labdata/tables/qvlorder.h"

#include <map>

namespace
{

// The tests below show what the form decides: "1" is classed as LensSV and "4" as LensMF.
QString lensline(const char *code, const char *manuf, const char *form)
{
    lens_detaildefn l;
    l.incode = QLatin1String(code);
    l.inmanuf = QLatin1String(manuf);
    l.inlensform = QLatin1String(form);
    l.indescrip = QStringLiteral("Lens ") + QLatin1String(code);
    return l.lensencode();
}

// The sunglasses flag is separate from the frame type, so a metal frame can still be classed as
// sunglasses.
QString frameline(const char *code, const char *type, bool sunglasses)
{
    framedetaildefn f;
    f.incode = QLatin1String(code);
    f.inframetype = QLatin1String(type);
    f.insunglasses = sunglasses;
    return f.frameencode();
}

// The list price comes before the nett price. An eye of 0 becomes a null QChar, which marks a line
// belonging to neither eye, such as a case or a wholesale item.
QString price(const char *code, int qty, double list, double nett, char eye)
{
    pricelinedefn p;
    p.acode = QLatin1String(code);
    p.aquant = qty;
    p.alist = list;
    p.anett = nett;
    p.eyechar = eye ? QChar(QLatin1Char(eye)) : QChar();
    return p.pricelineencode();
}

// The quantity is fixed at "1" here, while the expected wholesale results hold 2 and 3. Those
// counts therefore come from the price lines and not from these.
QString wholesale(const char *category, const char *code)
{
    wholesaledetaildefn w;
    w.incategory = QLatin1String(category);
    w.incode = QLatin1String(code);
    w.inqty = QStringLiteral("1");
    return w.wholesaleencode();
}

// The order engine's side, from written catalogue lines.
class fakeorder : public teoriorderdata
{
public:
    // The first entry stands for the title line of a catalogue; readlens skips it by starting at
    // index 1.
    QStringList lenses{QStringLiteral("header")};
    QStringList frames;
    QString supplier, prices, job;
    QStringList wholesalelines;

    QStringList lenslist() override { return lenses; }
    // Decodes line after line into the caller's object until the code matches exactly, letter case
    // included. After a miss the object still holds the last line decoded, so its content counts
    // only when the result is true.
    bool readlens(const QString &code, lens_detaildefn &lens) override
    {
        for (int i = 1; i < lenses.size(); ++i) {
            lens.lensdecode(lenses.at(i));
            if (lens.incode == code) {
                return true;
            }
        }
        return false;
    }
    // Works like readlens, but the frame list has no title line and is searched from its first
    // entry.
    bool readframe(const QString &code, framedetaildefn &frame) override
    {
        for (const QString &line : std::as_const(frames)) {
            frame.framedecode(line);
            if (frame.incode == code) {
                return true;
            }
        }
        return false;
    }
    QString suppliercode() override { return supplier; }
    QString jobpricedata() override { return prices; }
    QString jobdata() override { return job; }
    QStringList wholesalelist() override { return wholesalelines; }
};

// ACME has two lenses and Zeta one, which lets the origin test see that a repeated manufacturer is
// listed once. The order is returned by value, so a test can change its copy freely.
fakeorder catalogueorder()
{
    fakeorder o;
    o.lenses << lensline("SV15", "ACME", "1") << lensline("VF15", "Zeta", "4")
             << lensline("SV16", "ACME", "1");
    o.frames << frameline("FPL", "Plastic", false) << frameline("FMT", "Metal", false)
             << frameline("FSUN", "Metal", true) << frameline("FPC", "plastic cold", false);
    return o;
}

// class code -> (jobs, nett)
std::map<QString, std::pair<int, double>> totals(TEoriobj &e)
{
    // Walks the sales list with its own cursor, so the list's current position is moved by the
    // call. An empty list makes gotofirst return false and gives an empty map.
    std::map<QString, std::pair<int, double>> m;
    bool more = e.sales.gotofirst();
    while (more) {
        QString code, descrip;
        tsalesobj *so = nullptr;
        if (e.sales.readcurrent(code, descrip, so) && so) {
            m[code] = {so->ajobs, so->anett};
        }
        more = e.sales.gotonext();
    }
    return m;
}

using totalsmap = std::map<QString, std::pair<int, double>>;

// A known code is recognised without regard to letter case, and whatever follows it is put in
// brackets as the origin with its case kept: "lenssvfr" gives "SV Lenses(fr)". A code that is not
// recognised gives an empty text.
TEST(EoriObj, DefaultDescriptionsOfClassCodes)
{
    const struct {
        const char *code, *descrip;
    } cases[] = {
        {"LensMFGB", "MF Lenses(GB)"},
        {"LensSV", "SV Lenses"},
        {"lenssvfr", "SV Lenses(fr)"},
        {"EmpFrPL", "PLastic Frame Empty"},
        {"EmpFrMT", "Metal Frame Empty"},
        {"SpecPL", "Plastic Frame Spectacle"},
        {"Sunglass", "Sunglasses"},
        {"SemiFin", "Semi-finished"},
        {"Clean", "Cleaner"},
        {"FrameParts", "Frame Parts"},
        {"Service", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TEoriobj::finddescripforcode(QLatin1String(c.code)), QLatin1String(c.descrip));
    }
    // The origin part is cut to 30 characters.
    EXPECT_EQ(TEoriobj::finddescripforcode(QStringLiteral("LensSV") + QString(40, QLatin1Char('x'))),
              QStringLiteral("SV Lenses(") + QString(30, QLatin1Char('x')) + QLatin1Char(')'));
}

TEST(EoriObj, OriginsAndCommoditiesWithoutSettings)
{
    fakeorder o = catalogueorder();
    TEoriobj e;
    // The area has to be listed before loadcommodities runs, because commodities are built for the
    // listed areas. GB is not listed, which is why its lookup below finds nothing.
    e.arealist.add(QStringLiteral("NI"));
    e.loadorigins(o);
    e.loadcommodities();
    // One empty origin per manufacturer, in name order without repeats.
    EXPECT_EQ(e.originlist, (QStringList{QString(), QString()}));
    // The two lists run in parallel: entry i of originlist is the part after "=" in entry i of
    // manuforiginlist.
    EXPECT_EQ(e.manuforiginlist, (QStringList{QStringLiteral("ACME="), QStringLiteral("Zeta=")}));
    QString descrip, code;
    e.findcommodity(QStringLiteral("NI"), QStringLiteral("LensSV"), descrip, code);
    EXPECT_EQ(code, QStringLiteral("LensSV"));
    EXPECT_EQ(descrip, QStringLiteral("SV Lenses"));
    // With no setting the class code serves as its own commodity code, and "Case" also comes back
    // as its own description.
    e.findcommodity(QStringLiteral("NI"), QStringLiteral("Case"), descrip, code);
    EXPECT_EQ(code, QStringLiteral("Case"));
    EXPECT_EQ(descrip, QStringLiteral("Case"));
    e.findcommodity(QStringLiteral("GB"), QStringLiteral("Case"), descrip, code);
    EXPECT_TRUE(code.isEmpty() && descrip.isEmpty());

    // A value without ":" is both; a long description is cut to 50 characters.
    e.commoditiesnv.dict.insert(QStringLiteral("NIX"), QStringLiteral("9001"));
    // The key is area and class joined without a separator, so "NIX" answers for area NI and class
    // X.
    e.findcommodity(QStringLiteral("NI"), QStringLiteral("X"), descrip, code);
    EXPECT_EQ(code, QStringLiteral("9001"));
    EXPECT_EQ(descrip, QStringLiteral("9001"));
    // The part before ":" is the code and the part after it the description, here 60 characters
    // long so that the cut shows.
    e.commoditiesnv.dict.insert(QStringLiteral("NIY"),
                                QStringLiteral("9002:") + QString(60, QLatin1Char('d')));
    e.findcommodity(QStringLiteral("NI"), QStringLiteral("Y"), descrip, code);
    EXPECT_EQ(code, QStringLiteral("9002"));
    EXPECT_EQ(descrip.size(), 50);

    // Nothing in the catalogue and no settings: one empty origin.
    fakeorder empty;
    // The object still holds two origins from the first load; a result of one entry shows that
    // loading replaces the list. The title line alone yields no manufacturer.
    e.loadorigins(empty);
    EXPECT_EQ(e.originlist, QStringList{QString()});
}

// Runs one job per case through processjob and compares the totals by class. Order types 0 and 11
// are classed by lens, 1 and 21 as spectacles with their extras, and 31 by wholesale line.
TEST(EoriObj, JobsClassedByOrderType)
{
    // For two lenses the right eye takes its own value and the left takes what remains of the
    // goods nett. In the first case the goods are 60 + 40 = 100, as the "P" line is left out,
    // giving 60 and 40. In the second the right nett is 0, so its list value 55 counts and the
    // left gets 100 - 55 = 45; both are LensSV, hence two jobs and 100.
    const struct {
        const char *name;
        // Empty in all the cases, so the supplier has no say in the classing here.
        QString supplier;
        // Lines marked "P" or "O" stay out of the goods value. That is why the one-eyed job is
        // worth 75 and not 78.
        QStringList prices;
        // One "key=value" per line, with the right and left eye separated by ";". An empty part
        // before the ";" means there is no right lens.
        QString job;
        // These give the category of a code; quantity and value are taken from the price line with
        // the same code. SF1 has no nett, so it counts 2 x 10 = 20 from the list price, whereas
        // FL1 counts its nett of 12 for the whole line of 3.
        QStringList wholesalelines;
        // For the metal spectacles the goods nett is 80 + 0 + 20 = 100, and taking off the case at
        // 6 leaves 94. The cleaner counts as one job although its price line has quantity 2. In
        // the wholesale case FPL and FPC are both plastic, so 25 + 15 = 40 with two jobs, and FSUN
        // goes to Sunglass in spite of its metal type. T1 and the unknown frame NOFRAME add
        // nothing.
        totalsmap expected;
    } cases[] = {
        {"both eyes: right nett and the rest",
         {},
         {price("SV15", 1, 70, 60, 'R'), price("VF15", 1, 50, 40, 'L'), price("POST", 1, 5, 5, 'P')},
         QStringLiteral("OT=0\nLens=SV15;VF15\nSph=1.00;-2.00\nCyl=;"),
         {},
         {{QStringLiteral("LensSV"), {1, 60.0}}, {QStringLiteral("LensMF"), {1, 40.0}}}},
        {"both eyes: right list value when its nett is 0",
         {},
         {price("SV15", 1, 55, 0, 'R'), price("SV16", 1, 0, 100, 'L')},
         QStringLiteral("OT=11\nLens=SV15;SV16\nSph=1.00;1.00"),
         {},
         {{QStringLiteral("LensSV"), {2, 100.0}}}},
        {"one eye takes the goods value",
         {},
         {price("VF15", 1, 80, 75, 'L'), price("OTHER", 1, 3, 3, 'O')},
         QStringLiteral("OT=0\nLens=;VF15\nSph=;+1.00\nCyl=;"),
         {},
         {{QStringLiteral("LensMF"), {1, 75.0}}}},
        {"a negative total adds nothing",
         {},
         {price("SV15", 1, 10, -20, 'R')},
         QStringLiteral("OT=0\nLens=SV15\nSph=1.00"),
         {},
         {}},
        {"spectacles with metal frame type and a case",
         {},
         {price("FR1", 1, 80, 80, 'F'), price("CASE9", 1, 6, 0, 0), price("SV15", 1, 20, 20, 'R')},
         QStringLiteral("OT=1\nftypecode=7\nCase=CASE9\nCth=CL1"),
         {},
         // The case is valued at its list price and taken off the goods nett.
         {{QStringLiteral("Case"), {1, 6.0}}, {QStringLiteral("SpecMT"), {1, 94.0}}}},
        {"spectacles with plastic frame type 5, cleaner priced by nett",
         {},
         {price("FR1", 1, 50, 50, 'F'), price("CLN", 2, 4, 7, 0)},
         QStringLiteral("OT=21\nftypecode=5\nCln=CLN"),
         {},
         {{QStringLiteral("Clean"), {1, 7.0}}, {QStringLiteral("SpecPL"), {1, 50.0}}}},
        {"wholesale lines by category",
         {},
         {price("SF1", 2, 10, 0, 0), price("FPL", 1, 30, 25, 0), price("FSUN", 1, 40, 40, 0),
          price("FMT", 1, 20, 20, 0), price("FPC", 1, 15, 15, 0), price("T1", 1, 9, 9, 0),
          price("FL1", 3, 5, 12, 0), price("NOFRAME", 1, 8, 8, 0)},
         QStringLiteral("OT=31"),
         {wholesale("S", "SF1"), wholesale("F", "FPL"), wholesale("F", "FSUN"), wholesale("F", "FMT"),
          wholesale("F", "FPC"), wholesale("T", "T1"), wholesale("L", "FL1"), wholesale("F", "NOFRAME")},
         {{QStringLiteral("SemiFin"), {2, 20.0}},
          {QStringLiteral("EmpFrPL"), {2, 40.0}},
          {QStringLiteral("Sunglass"), {1, 40.0}},
          {QStringLiteral("EmpFrMT"), {1, 20.0}},
          {QStringLiteral("FinLens"), {3, 12.0}}}},
        {"another order type adds nothing", {}, {price("X", 1, 10, 10, 0)}, QStringLiteral("OT=7"), {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fakeorder o = catalogueorder();
        o.supplier = c.supplier;
        // The job's price data is one text with "|" between the encoded lines.
        o.prices = c.prices.join(QLatin1Char('|'));
        o.job = c.job;
        o.wholesalelines = c.wholesalelines;
        // A new object for each case keeps the totals of one job out of the next, since processjob
        // adds to what is there.
        TEoriobj e;
        // No origins are set, so the manufacturers get empty ones and the class codes carry no
        // origin suffix.
        e.loadorigins(o);
        e.processjob(o);
        EXPECT_EQ(totals(e), c.expected);
    }
}

// The same job is run twice, first without a supplier and then with one. The lens is by ACME, so
// the first run gives LensSVGB; the second finds the supplier's own entry and gives LensSVFR.
TEST(EoriObj, SupplierOriginOutranksTheLensManufacturer)
{
    fakeorder o = catalogueorder();
    TEoriobj e;
    // The list is filled by hand and loadorigins is not called, as loading would replace it.
    e.manuforiginlist = QStringList{QStringLiteral("ACME=GB"), QStringLiteral("SUPPLIER=FR")};
    o.prices = price("SV15", 1, 30, 30, 'R');
    o.job = QStringLiteral("OT=0\nLens=SV15;\nSph=1.00;");
    e.processjob(o);
    o.supplier = QStringLiteral("SUPPLIERXYZ"); // its first eight characters name it
    e.processjob(o);
    EXPECT_EQ(totals(e),
              (totalsmap{{QStringLiteral("LensSVGB"), {1, 30.0}}, {QStringLiteral("LensSVFR"), {1, 30.0}}}));
}

TEST(EoriObj, OutputForAnAreaAndTheSummary)
{
    // The totals are formatted as text, so the decimal mark is fixed to keep "12.00" the same on
    // every machine.
    configtest::ScopedFormats formats(QLatin1Char('.'));
    fakeorder o = catalogueorder();
    TEoriobj e;
    e.arealist.add(QStringLiteral("NI"));
    e.loadorigins(o);
    e.loadcommodities();
    // Goes in after loadcommodities so that it overrides the default entry for this one class;
    // SpecPL keeps its own code.
    e.commoditiesnv.dict.insert(QStringLiteral("NICase"), QStringLiteral("42021250:Spectacle cases"));
    o.prices = QStringList{price("FR1", 1, 80, 80.5, 'F'), price("CASE9", 1, 6, 6, 0)}.join(QLatin1Char('|'));
    o.job = QStringLiteral("OT=1\nftypecode=0\nCase=CASE9");
    e.processjob(o);
    // The second run doubles the totals. One job has goods of 80.5 + 6 = 86.5, of which 6 is the
    // case and 80.5 the spectacles, so two give 12.00 and 161.00.
    e.processjob(o);
    e.getcommoditycodes(QStringLiteral("NI"));
    // The output texts are parallel lists joined by "|", one item per class in code order, so
    // "Case" comes before "SpecPL".
    EXPECT_EQ(e.plinenostr, QStringLiteral("1|2"));
    EXPECT_EQ(e.pcodestr, QStringLiteral("42021250|SpecPL"));
    EXPECT_EQ(e.pdescripstr, QStringLiteral("Spectacle cases|Plastic Frame Spectacle"));
    EXPECT_EQ(e.pnettstr, QStringLiteral("12.00|161.00"));
    // Quantities are padded on the left to six characters.
    EXPECT_EQ(e.pqtystr, QStringLiteral("     2|     2"));
    EXPECT_DOUBLE_EQ(e.totalnett, 173.0);
    EXPECT_EQ(e.totalqty, 4);
    // An area without commodities gives empty codes and descriptions.
    e.getcommoditycodes(QStringLiteral("GB"));
    // The first empty code is written as a space. Line numbers still read "1|2", so the call
    // builds its texts afresh and does not append to those of NI.
    EXPECT_EQ(e.pcodestr, QStringLiteral(" |"));
    EXPECT_EQ(e.plinenostr, QStringLiteral("1|2"));

    // The totals and the output texts are separate state with separate clearing calls. With no
    // sales left the next call produces no lines.
    e.clearsales();
    e.clearoutputs();
    e.getcommoditycodes(QStringLiteral("NI"));
    EXPECT_TRUE(e.pcodestr.isEmpty());
    EXPECT_EQ(e.totalqty, 0);

    QStringList summary{QStringLiteral("A=Old;1;5.00")};
    // Entries read "code=description;quantity;nett" and are merged by code. A starts at 1 and
    // 5.00, then takes 2 and 10.5, then 3 and 1.25, ending at 6 and 16.75 with the latest
    // description. B is new and is appended.
    TEoriobj::makeEoriSummary({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")},
                              {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Alpha 2")},
                              &summary, {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")},
                              {QStringLiteral("10.5"), QStringLiteral("4"), QStringLiteral("1.25")});
    EXPECT_EQ(summary, (QStringList{QStringLiteral("A=Alpha 2;6;16.75"), QStringLiteral("B=Beta;1;4.00")}));
    // A price that is no number stops the merge where it stands.
    TEoriobj::makeEoriSummary(
        {QStringLiteral("C"), QStringLiteral("D")}, {QStringLiteral("c"), QStringLiteral("d")}, &summary,
        {QStringLiteral("1"), QStringLiteral("1")}, {QStringLiteral("2"), QStringLiteral("two")});
    // C was merged before the bad price of D was met, so it stays and D is not added.
    EXPECT_EQ(summary.size(), 3);
    EXPECT_EQ(summary.last(), QStringLiteral("C=c;1;2.00"));
    // A null summary must be accepted without a crash; there is nothing to compare.
    TEoriobj::makeEoriSummary({QStringLiteral("E")}, {}, nullptr, {}, {});
}

// Covers the base class that takes supplier, price data and job data from the order and job
// records. Only the product lookups are overridden, by passing them on to the fake catalogue.
TEST(EoriObj, TheOrderAndJobOfTheDataModuleTables)
{
    // The product data comes from the catalogue lines, the order and job from the tables' records.
    class datamoduleorder : public teoridatamoduleorder
    {
    public:
        fakeorder catalogue = catalogueorder();
        QStringList lenslist() override { return catalogue.lenslist(); }
        bool readlens(const QString &code, lens_detaildefn &lens) override
        {
            return catalogue.readlens(code, lens);
        }
        bool readframe(const QString &code, framedetaildefn &frame) override
        {
            return catalogue.readframe(code, frame);
        }
        QStringList wholesalelist() override { return {}; }
    } o;
    TEoriobj e;
    // Neither order nor jobs is set yet, so the run has to get by without records and leave the
    // sales empty.
    e.processjob(o); // nothing to read yet
    EXPECT_EQ(e.sales.count(), 0);

    TDBorder order;
    TDBJobs jobs;
    order.orderrec.Suppliercode = QStringLiteral("ACME");
    jobs.jobsrec.PriceData = price("VF15", 1, 45, 45, 'L');
    // The job text uses CR LF here, unlike the other tests, and must be split just as well.
    jobs.jobsrec.JobData = QStringLiteral("OT=0\r\nLens=;VF15\r\nSph=;2.00\r\n");
    o.order = &order;
    o.jobs = &jobs;
    // The lens is made by Zeta, but the supplier of the order record is ACME. The US suffix
    // therefore proves that the supplier was read from the record.
    e.manuforiginlist = QStringList{QStringLiteral("ACME=US")};
    e.processjob(o);
    EXPECT_EQ(totals(e), (totalsmap{{QStringLiteral("LensMFUS"), {1, 45.0}}}));
}

// Areas, origins and commodity codes from the laboratory's customer and settings tables.
class EoriTables : public JarFixture
{
protected:
    void SetUp() override
    {
        JarFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Columns are named by their position, C0 to C91, so that the insert can fill single ones
        // by number and leave the others null.
        QStringList columns{QStringLiteral("C0 VARCHAR(12) NOT NULL PRIMARY KEY")};
        for (int i = 1; i < 53 + 39; ++i) {
            columns << QStringLiteral("C%1 VARCHAR(40)").arg(i);
        }
        exec(QStringLiteral("CREATE TABLE customers (") + columns.join(QLatin1Char(',')) +
             QStringLiteral(") CHARACTER SET latin1"));
        // N21 (column 73) the customs area, N22 (74) the box.
        exec(QStringLiteral("INSERT INTO customers (C0, C2, C73, C74) VALUES ('A1', 'One', 'NI', 'B1'), "
                            "('A2', 'Two', 'NI', 'B1'), ('A3', 'Three', 'JE', 'B2'), ('A4', 'Four', '', ''), "
                            "('A5', 'Five', 'NI', 'B3')"));
        exec(
            QStringLiteral("CREATE TABLE settings (ID VARCHAR(60) NOT NULL PRIMARY KEY, Setting VARCHAR(60)) "
                           "CHARACTER SET latin1"));
        // The IDs are in upper case. An origin is stored under EORIORIGIN plus the manufacturer, a
        // commodity under EORICODE plus area and class: EORICODENILENSSVGB is area NI with class
        // LensSVGB. OTHERCO has no lens in the catalogue.
        exec(QStringLiteral(
            "INSERT INTO settings VALUES ('EORIORIGINACME', 'GB'), ('EORIORIGINOTHERCO', 'IT'), "
            "('EORICODENICASE', '42021250:Spectacle cases'), "
            "('EORICODENILENSSVGB', '90015041:Single vision lenses')"));
        customers.limitcount = -1;
        customers.open(dbname, QStringLiteral("customers"), 0);
        ASSERT_TRUE(customers.TableOpen) << jarerror->errormess.toStdString();
        settings.limitcount = -1;
        settings.open(dbname, QStringLiteral("settings"), 0);
        ASSERT_TRUE(settings.TableOpen) << jarerror->errormess.toStdString();
        set.customertable = &customers;
        set.settingstable = &settings;
        // Set last, once both tables are open, so the code under test does not meet a half-filled
        // set.
        labtables = &set;
    }

    // EORIData hangs on the global commondata and outlives the test. Since areas are read only
    // once, keeping it would carry this test's areas into the next one.
    void TearDown() override
    {
        labtables = nullptr;
        commondata.EORIData.reset();
        customers.close();
        settings.close();
        JarFixture::TearDown();
    }

    tcustomerjartable customers;
    tsettingsjartable settings;
    tlabtables set;
};

TEST_F(EoriTables, AreasOriginsAndCommoditiesFromTheLaboratoryTables)
{
    fakeorder o = catalogueorder();
    TEoriobj e;
    // One call fills the areas with their accounts and boxes, the origins and the commodities.
    e.generateareas(o);
    EXPECT_EQ(e.arealist.strings(), (QStringList{QStringLiteral("JE"), QStringLiteral("NI")}));
    // A4 has an empty area and appears nowhere. The accounts of an area are joined by ";", and
    // areabox splits them further under "area:box", so A5 in box B3 is missing from the next
    // result.
    EXPECT_EQ(e.areanv.getvalue(QStringLiteral("NI")), QStringLiteral("A1;A2;A5"));
    EXPECT_EQ(e.areabox.getvalue(QStringLiteral("NI:B1")), QStringLiteral("A1;A2"));
    EXPECT_EQ(e.areabox.getvalue(QStringLiteral("JE:B2")), QStringLiteral("A3"));
    // Catalogue manufacturers first, then the further ones named only by a setting.
    EXPECT_EQ(e.manuforiginlist, (QStringList{QStringLiteral("ACME=GB"), QStringLiteral("Zeta="),
                                              QStringLiteral("OTHERCO=IT")}));
    EXPECT_EQ(e.originlist, (QStringList{QStringLiteral("GB"), QString(), QStringLiteral("IT")}));
    // The manufacturer is found without regard to letter case.
    EXPECT_EQ(e.getorigin(QStringLiteral("acme")), QStringLiteral("GB"));

    QString descrip, code;
    e.findcommodity(QStringLiteral("NI"), QStringLiteral("Case"), descrip, code);
    EXPECT_EQ(code, QStringLiteral("42021250"));
    EXPECT_EQ(descrip, QStringLiteral("Spectacle cases"));
    // The setting exists for NI only, so in JE the class falls back to its own code.
    e.findcommodity(QStringLiteral("JE"), QStringLiteral("Case"), descrip, code);
    EXPECT_EQ(code, QStringLiteral("Case"));
    EXPECT_EQ(descrip, QStringLiteral("Case"));
    e.findcommodity(QStringLiteral("NI"), QStringLiteral("LensSVGB"), descrip, code);
    EXPECT_EQ(code, QStringLiteral("90015041"));
    // Origin IT is known only through the OTHERCO setting. The class still has an entry for it,
    // with the default description because no commodity setting exists.
    e.findcommodity(QStringLiteral("NI"), QStringLiteral("LensMFIT"), descrip, code);
    EXPECT_EQ(descrip, QStringLiteral("MF Lenses(IT)"));

    // The areas are read once: a second run keeps them.
    exec(QStringLiteral("UPDATE customers SET C73 = 'XX'"));
    // After the update a fresh read would bring in "XX" as an area.
    e.generateareas(o);
    EXPECT_EQ(e.arealist.count(), 2);
}

// Uses the shared entry point, which creates its EORIData and keeps it between orders.
TEST_F(EoriTables, CommodityCodesOfOneOrderThroughTheCommonConfiguration)
{
    // Puts the table on a customer that is not the first, so that a lost position would be noticed
    // after the areas have been read.
    ASSERT_TRUE(findcustomerrecord(&customers, QStringLiteral("A3")));
    fakeorder o = catalogueorder();
    o.prices = price("SV15", 1, 30, 30, 'R');
    o.job = QStringLiteral("OT=0\nLens=SV15;\nSph=1.00;");
    // SV15 is by ACME with origin GB, so its class is LensSVGB, and the setting for NI gives the
    // code.
    EXPECT_EQ(commondata.getEoriCommodity(o, QStringLiteral("NI")), QStringLiteral("90015041"));
    // The customer table is back on the customer it was on.
    EXPECT_EQ(customers.customer.account, QStringLiteral("A3"));
    ASSERT_TRUE(commondata.EORIData);

    // The next order's codes are its own.
    o.prices = price("FR1", 1, 80, 80, 'F');
    o.job = QStringLiteral("OT=1\nftypecode=0");
    // Were the first order's sales still in the kept object, 90015041 would appear beside SpecPL.
    EXPECT_EQ(commondata.getEoriCommodity(o, QStringLiteral("NI")), QStringLiteral("SpecPL"));
}

} // namespace
