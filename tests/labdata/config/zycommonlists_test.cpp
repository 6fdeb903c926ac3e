// The common configuration's lists and small rules: lists loaded from written files, small rules as
// tables of cases under a fake clock, and the rules that read the laboratory's settings, customer and
// working-day tables on the private MariaDB server.

#include "configtestutil.h"
#include "labdata/jar/jarfixture.h"

#include "foundation/cipher.h"
#include "foundation/fileroutines.h"
#include "foundation/settingstable.h"
#include "labconnect/emaildata.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/config/zycommon.h"
#include "labdata/config/zycommonlists.h"
#include "labdata/config/zyemaildata.h"
#include "labdata/tables/labtables.h"
#include "platform/clock.h"

#include <QCoreApplication>

namespace
{

// Points the laboratory's files folder and the local folder at two fresh subfolders of the test's
// own folder, so that the loaders under test read what the test has just written. Both are
// settings of the whole process and outlive the test, which is why TearDown puts them back.
class CommonLists : public configtest::FilesFolderTest
{
protected:
    void SetUp() override
    {
        FilesFolderTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("lab")));
        ASSERT_TRUE(QDir().mkpath(path("local")));
        platform::setLocalFolderOverride(path("local") + QLatin1Char('/'));
        // The old folder is kept before it is replaced; TearDown has no other way to know it.
        m_labfiles = labfilesfolder;
        labfilesfolder = path("lab") + QLatin1Char('/');
    }
    void TearDown() override
    {
        // Undone before the base fixture's own tear-down, so that neither folder still points
        // below the test folder once the base has finished.
        labfilesfolder = m_labfiles;
        platform::setLocalFolderOverride(QString());
        FilesFolderTest::TearDown();
    }
    // Gives the same folder as labfilesfolder, so a file written through this path is one the
    // loaders find.
    QString labpath(const QString &name) const { return path(QStringLiteral("lab/") + name); }

    QString m_labfiles;
    zycommondatadefn c;
    // The clock must be declared before its guard. Members are built in order and destroyed in
    // reverse, so the guard is gone before the clock it refers to.
    platform::FakeClock m_clock{QDateTime(QDate(2024, 1, 5), QTime(10, 0))};
    platform::ClockOverride m_clockguard{m_clock};
};

// Each case writes the two reason files, loads them into a new object and then changes one file to
// show that a second load leaves the list as it was. A first line "!" is dropped and suppresses
// the empty choice; otherwise an empty string is put first. An empty file gives an empty list, not
// a list with one empty choice.
TEST_F(CommonLists, ReasonListsAreReadOnceWithTheirFirstLineRule)
{
    const struct {
        const char *name;
        QByteArray redo, draft;
        QStringList expectedredo, expecteddraft;
    } cases[] = {
        {"a first line \"!\" means no empty choice",
         "!\r\nBroken\r\nScratched\r\n",
         "Late\r\n",
         {QStringLiteral("Broken"), QStringLiteral("Scratched")},
         {QString(), QStringLiteral("Late")}},
        {"any other file gets an empty first choice",
         "Broken\r\n",
         "",
         {QString(), QStringLiteral("Broken")},
         {}},
        {"missing files give empty lists", {}, {}, {}, {}},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.name);
        // The case before has left "Other" in the redo file, so both files are removed first;
        // otherwise the case with missing files would find one.
        QFile::remove(labpath(QStringLiteral("Redo_Reasons.txt")));
        QFile::remove(labpath(QStringLiteral("Draft_Reasons.txt")));
        // Null and empty differ here. The draft text "" is not null and gives an empty file, while
        // the {} of the last case is null and leaves both files unwritten.
        if (!cs.redo.isNull()) {
            writefile(labpath(QStringLiteral("Redo_Reasons.txt")), cs.redo);
            writefile(labpath(QStringLiteral("Draft_Reasons.txt")), cs.draft);
        }
        // A new object for each case, because the Reasonsloaded flag of a used one would stop the
        // load.
        zycommondatadefn d;
        d.LoadReasons();
        // The lists must exist even when the files do not. The assertion also guards the
        // dereferences that follow.
        ASSERT_TRUE(d.RedoReasons && d.DraftReasons);
        EXPECT_EQ(*d.RedoReasons, cs.expectedredo);
        EXPECT_EQ(*d.DraftReasons, cs.expecteddraft);
        EXPECT_TRUE(d.Reasonsloaded);
        // Loaded once: a changed file is not read again.
        writefile(labpath(QStringLiteral("Redo_Reasons.txt")), "Other\r\n");
        d.LoadReasons();
        // In the last case the list stays empty although the file now exists: having looked once
        // is what counts, not having found something.
        EXPECT_EQ(*d.RedoReasons, cs.expectedredo);
    }
}

// The glazing list comes back sorted without regard to case: a sort by character code would give
// Beta, Zyl, acme. The price list is then taken through load, change, save and load again.
TEST_F(CommonLists, GlazingAndFrameCompletePriceLists)
{
    writefile(labpath(QStringLiteral("ManualGlazing.txt")), "Zyl\r\nacme\r\nBeta\r\n");
    c.LoadManualGlazing();
    EXPECT_EQ(*c.Manualglazinglist,
              (QStringList{QStringLiteral("acme"), QStringLiteral("Beta"), QStringLiteral("Zyl")}));

    // Saving before anything was loaded writes nothing.
    c.SaveFrameCompletePrices();
    EXPECT_FALSE(QFile::exists(labpath(QStringLiteral("Frame_Complete_Pricing.txt"))));
    writefile(labpath(QStringLiteral("Frame_Complete_Pricing.txt")), "F1=10.00\r\nF2=12.50\r\n");
    c.LoadFrameCompletePrices();
    EXPECT_EQ(c.FrameCompletePriceslist->size(), 2);
    c.FrameCompletePriceslist->removeFirst();
    c.SaveFrameCompletePrices();
    // A second object reads the file back, so the check is on what reached the disk and not on the
    // list still held by c.
    zycommondatadefn d;
    d.LoadFrameCompletePrices();
    EXPECT_EQ(*d.FrameCompletePriceslist, QStringList{QStringLiteral("F2=12.50")});
}

// A tray number holds unaccented letters and digits, and its length must lie between the two
// limits, both included: 12 characters pass and 13 fail. With a minimum of 0 the empty number is
// good as well.
TEST_F(CommonLists, TrayNumbers)
{
    c.Mintraylength = 0;
    c.Maxtraylength = 12;
    const struct {
        const char *tray;
        bool good;
    } cases[] = {{"", true},       {"AB12", true},   {"123456789012", true}, {"1234567890123", false},
                 {"AB-12", false}, {"AB 12", false}, {"ab12z", true},        {"\xc3\xa9t", false}};
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.tray);
        EXPECT_EQ(c.goodtraynumber(QString::fromUtf8(cs.tray)), cs.good);
    }
    // With the minimum raised to 3, "12" is too short and "123" just long enough.
    c.Mintraylength = 3;
    EXPECT_FALSE(c.goodtraynumber(QStringLiteral("12")));
    EXPECT_TRUE(c.goodtraynumber(QStringLiteral("123")));
}

// A login holds for the rest of its day and, past midnight, for six hours from the login. Logged
// in at 22:00 on the 5th, 03:59 on the 6th is 5 h 59 min later and passes, while 04:01 is 6 h 01
// min later and fails.
TEST_F(CommonLists, LoggedInToday)
{
    const struct {
        const char *name;
        QDateTime now;
        bool expected;
    } cases[] = {
        {"today", QDateTime(QDate(2024, 1, 5), QTime(23, 0)), true},
        {"next morning within six hours", QDateTime(QDate(2024, 1, 6), QTime(3, 59)), true},
        {"next morning after six hours", QDateTime(QDate(2024, 1, 6), QTime(4, 1)), false},
        {"a day later", QDateTime(QDate(2024, 1, 7), QTime(1, 0)), false},
    };
    // The login moment is held twice, as yyMMddhhmm text and as a number of days. Both must be set
    // to the same moment for the cases to make sense.
    c.Logintime = QStringLiteral("2401052200");
    c.Logindt = datetimetolabdays(QDateTime(QDate(2024, 1, 5), QTime(22, 0)));
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.name);
        m_clock.setNow(cs.now);
        EXPECT_EQ(c.Loggedintoday(), cs.expected);
    }
    // An empty login time counts as logged in today, even though the clock still stands two days
    // after Logindt from the last case.
    c.Logintime.clear();
    EXPECT_TRUE(c.Loggedintoday());
    // Day 0 is 30 December 1899, so midnight on 1 January 1900 is 2 and noon adds one half.
    EXPECT_DOUBLE_EQ(datetimetolabdays(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
}

// Choosing a route other than reports sets the route name but writes no history. For the reports
// route, matched here in lower case, the button's name is added to the file and the oldest line
// drops out.
TEST_F(CommonLists, ReportsHistoryKeepsTheLast250)
{
    c.saveroute(QStringLiteral("Orders"), QStringLiteral("Entry"));
    EXPECT_EQ(c.Routename, QStringLiteral("Orders"));
    EXPECT_FALSE(QFile::exists(getlocalfolder() + QStringLiteral("Reportschosen.txt")));
    // The file starts exactly full with R0 to R249. One more entry must push out R0, leaving R1
    // first, "Daily" last and still 250 lines.
    QStringList old;
    for (int i = 0; i < 250; ++i) {
        old << QStringLiteral("R%1").arg(i);
    }
    writefile(getlocalfolder() + QStringLiteral("Reportschosen.txt"),
              old.join(QStringLiteral("\r\n")).toLatin1());
    c.saveroute(QStringLiteral("reports"), QStringLiteral("Daily"));
    EXPECT_EQ(c.Buttonname, QStringLiteral("Daily"));
    QStringList back;
    loadlistfromfile(back, getlocalfolder() + QStringLiteral("Reportschosen.txt"));
    ASSERT_EQ(back.size(), 250);
    EXPECT_EQ(back.first(), QStringLiteral("R1"));
    EXPECT_EQ(back.last(), QStringLiteral("Daily"));
}

// The look-ups share one fallback: a code that has no list, no entry or no text comes back as it
// was given, so the caller has something to show.
TEST_F(CommonLists, CodeAndMessageLookUps)
{
    // The second entry has a second equals sign and blanks around its text. The look-up gives
    // "Mail": what follows the last equals sign, trimmed. The third has no text at all and so
    // gives its own code.
    const QStringList ship{QStringLiteral("DPD=Next day"), QStringLiteral("RM= Royal=Mail "),
                           QStringLiteral("EMPTY=")};
    EXPECT_EQ(zycommondatadefn::findcustomersetting(QStringLiteral("dpd"), &ship),
              QStringLiteral("Next day"));
    EXPECT_EQ(zycommondatadefn::findcustomersetting(QStringLiteral("RM"), &ship), QStringLiteral("Mail"));
    EXPECT_EQ(zycommondatadefn::findcustomersetting(QStringLiteral("EMPTY"), &ship), QStringLiteral("EMPTY"));
    EXPECT_EQ(zycommondatadefn::findcustomersetting(QStringLiteral("UPS"), &ship), QStringLiteral("UPS"));
    EXPECT_EQ(zycommondatadefn::findcustomersetting(QStringLiteral("UPS"), nullptr), QStringLiteral("UPS"));

    // No list has been made yet, so the code is its own message.
    EXPECT_EQ(c.readframeprodmess(QStringLiteral("F1")), QStringLiteral("F1"));
    // The two lists mirror each other, code=message and message=code, so that a look-up in either
    // direction searches for the left-hand side. Whoever changes one must change the other.
    c.FrameProdcodelist = std::make_unique<QStringList>(QStringList{QStringLiteral("F1=Check the hinge")});
    c.FrameProdmesslist = std::make_unique<QStringList>(QStringList{QStringLiteral("Check the hinge=F1")});
    EXPECT_EQ(c.readframeprodmess(QStringLiteral("F1")), QStringLiteral("Check the hinge"));
    EXPECT_EQ(c.readframeprodcode(QStringLiteral("Check the hinge")), QStringLiteral("F1"));
    // The lens lists are still unset here, which shows that filling the frame lists does not
    // affect them.
    EXPECT_EQ(c.readlensprodmess(QStringLiteral("L1")), QStringLiteral("L1"));
    EXPECT_EQ(c.readlensOEcode(QStringLiteral("text")), QStringLiteral("text"));

    // Before the list is loaded no customer is a test customer. Afterwards T200 matches the "t200"
    // of the file, so case does not count.
    EXPECT_FALSE(c.testcustomer(QStringLiteral("A1")));
    writefile(filespath(QStringLiteral("testcustomer.txt")), "T100\r\nt200\r\n");
    c.loadtestcustomers();
    EXPECT_TRUE(c.testcustomer(QStringLiteral("T200")));
    EXPECT_FALSE(c.testcustomer(QStringLiteral("T300")));
    EXPECT_EQ(c.thisprocess(), QString::number(QCoreApplication::applicationPid()));
}

// The folder is named from the clock as yyMMddhhmmss, so 9 March 2024 14:05:07 gives 240309140507,
// and it is made on the first request.
TEST_F(CommonLists, TestWorkFolderIsMadeOnce)
{
    m_clock.setNow(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
    const QString folder = c.GetTestWorkfolder();
    EXPECT_EQ(folder, labpath(QStringLiteral("Testing/240309140507/")));
    EXPECT_TRUE(QDir(folder).exists());
    // With the clock moved on, a newly made name would differ. The same path shows that the object
    // keeps its first folder for later calls.
    m_clock.advance(5000);
    EXPECT_EQ(c.GetTestWorkfolder(), folder);
}

// A settings table held in memory. An unknown ID gives nullopt, which callers can tell from a
// setting that exists but is empty.
class MapSettings : public settingstablesource
{
public:
    std::optional<QString> findvalue(const QString &settingid) const override
    {
        // Searched row by row because QMap compares its keys with regard to case, while settings
        // are asked for in varying case. Of two keys differing in case alone, the first in key
        // order would win.
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.key().compare(settingid, Qt::CaseInsensitive) == 0) {
                return it.value();
            }
        }
        return std::nullopt;
    }
    QMap<QString, QString> values;
};

// Checks which settings make mail count as configured. The web service needs its password, and
// once it is chosen an SMTP server does not make up for an incomplete account, as the third case
// shows.
TEST_F(CommonLists, MailIsConfiguredByServiceMapiOrSmtp)
{
    MapSettings settings;
    // The lambda holds a reference to a local variable, so the shared source must be taken away
    // again before this test returns.
    setsharedsettingstable([&settings]() -> settingstablesource * { return &settings; });
    const QString password = encrypttohex(QStringLiteral("pw"));
    const struct {
        const char *name;
        QMap<QString, QString> values;
        bool expected;
    } cases[] = {
        {"nothing set", {}, false},
        {"the web service with its account",
         {{QStringLiteral("InvEmailviaWS"), QStringLiteral("1")},
          {QStringLiteral("WSAddress"), QStringLiteral("http://127.0.0.1/ws")},
          {QStringLiteral("WSUser"), QStringLiteral("lab")},
          {QStringLiteral("WSPassword"), password}},
         true},
        {"the web service without a password",
         {{QStringLiteral("InvEmailviaWS"), QStringLiteral("1")},
          {QStringLiteral("WSAddress"), QStringLiteral("http://127.0.0.1/ws")},
          {QStringLiteral("WSUser"), QStringLiteral("lab")},
          {QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1")}},
         false},
        {"the mail client", {{QStringLiteral("InvEmailviaMAPI"), QStringLiteral("1")}}, true},
        {"an SMTP server", {{QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1")}}, true},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.name);
        settings.values = cs.values;
        // commondata is shared by the whole process. Settings read in the case before would
        // otherwise still be there and decide this one.
        commondata.Emailsettings = emailsettingsdefn();
        commondata.EmailData.reset();
        commondata.EmailObj = std::make_shared<tzyEmailData>();
        EXPECT_EQ(commondata.emailconfigured(), cs.expected);
    }
    commondata.EmailObj.reset();
    commondata.EmailData.reset();
    commondata.Emailsettings = emailsettingsdefn();
    setsharedsettingstable({});
}

// ---- With the laboratory tables ---------------------------------------------------------------------

class CommonListsTables : public JarFixture
{
protected:
    // Creates the settings, working-day and customer tables on the server, opens them and
    // publishes them through labtables, where the code under test looks for them.
    void SetUp() override
    {
        JarFixture::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so this one has
        // to stop by itself before it uses a server that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        exec(
            QStringLiteral("CREATE TABLE settings (ID VARCHAR(60) NOT NULL PRIMARY KEY, Setting VARCHAR(60)) "
                           "CHARACTER SET latin1"));
        // Several rows are there to be passed over: COURIERNOTE is no cut-off time, PSR-P3 has a
        // lower-case v, PST-OTHER lacks the wholesale prefix, and _FPCOLD is an old message that a
        // save must remove.
        exec(QStringLiteral(
            "INSERT INTO settings VALUES ('COURIER_DPD_CUTOFFTIME', '17:30'), ('COURIER_UPS_CUTOFFTIME', "
            "'1630'), "
            "('COURIER_RM_CUTOFFTIME', ''), ('COURIERNOTE', 'x'), "
            "('PSR-P1', 'V'), ('PSR-P2', 'W'), ('PSR-P3', 'v'), ('POSTPREFIXWHOLESALE', 'WH'), "
            "('PST-WHABC1', '1'), ('PST-WHABC2', '2'), ('PST-WHXYZ', '3'), ('PST-OTHER', '4'), "
            "('_SHIPDPD', 'Next day'), ('_PAYTERMS30', 'Thirty days'), "
            "('EXT2PL1', 'Glazed'), ('EXT2MT1', 'Supplied'), ('EXT2RL1', 'G'), ('_FPCOLD', 'gone')"));
        exec(QStringLiteral(
            "CREATE TABLE workingday (WDate VARCHAR(6) NOT NULL PRIMARY KEY, DayIndex VARCHAR(6)) "
            "CHARACTER SET latin1"));
        QStringList rows;
        // The number advances on weekdays alone, so Friday the 5th is 5 and Monday the 8th is 6.
        // The next working day is therefore the next number, and Wednesday the 31st, number 23, is
        // the last.
        int n = 1;
        for (int day = 1; day <= 31; ++day) {
            const QDate date(2024, 1, day);
            if (date.dayOfWeek() <= 5) {
                rows << QStringLiteral("('%1', '%2')")
                            .arg(date.toString(QStringLiteral("yyMMdd")), workdaykey(n++));
            }
        }
        exec(QStringLiteral("INSERT INTO workingday VALUES ") + rows.join(QLatin1Char(',')));
        QStringList columns{QStringLiteral("C0 VARCHAR(12) NOT NULL PRIMARY KEY")};
        // Makes C1 to C91, which with C0 gives 92 columns; the rows below fill three of them and
        // leave the rest null.
        for (int i = 1; i < 53 + 39; ++i) {
            columns << QStringLiteral("C%1 VARCHAR(40)").arg(i);
        }
        exec(QStringLiteral("CREATE TABLE customers (") + columns.join(QLatin1Char(',')) +
             QStringLiteral(") CHARACTER SET latin1"));
        exec(QStringLiteral(
            "INSERT INTO customers (C0, C2, C45) VALUES ('A1', 'One', 'X'), ('A2', 'Two', '12'), "
            "('A3', 'Three', '3X')"));

        settings.limitcount = -1;
        settings.open(dbname, QStringLiteral("settings"), 0);
        ASSERT_TRUE(settings.TableOpen) << jarerror->errormess.toStdString();
        ASSERT_TRUE(workdays.openworkdaysbydate(dbname));
        customers.limitcount = -1;
        customers.open(dbname, QStringLiteral("customers"), 0);
        ASSERT_TRUE(customers.TableOpen);
        // The set holds plain pointers to this fixture's tables, so labtables must be cleared
        // before the fixture goes.
        set.settingstable = &settings;
        set.workdaytable = &workdays;
        set.customertable = &customers;
        labtables = &set;
    }

    void TearDown() override
    {
        // One test leaves these two pointing into its own local variable, which no longer exists
        // by now.
        extraframetypecodes = nullptr;
        extraframetypenames = nullptr;
        labtables = nullptr;
        settings.close();
        workdays.close();
        customers.close();
        JarFixture::TearDown();
    }

    tsettingsjartable settings;
    tworkdayjartable workdays;
    tcustomerjartable customers;
    tlabtables set;
    zycommondatadefn c;
    platform::FakeClock m_clock{QDateTime(QDate(2024, 1, 5), QTime(10, 0))};
    platform::ClockOverride m_clockguard{m_clock};
};

// Before the courier's cut-off the given date, 240110, stays. From the cut-off minute on, the
// answer is the working day after today: at 17:29 DPD keeps 240110 and at 17:30 gets 240108. The
// time may be stored as 17:30 or 1630, and the courier code is matched in either case.
TEST_F(CommonListsTables, CourierCutOffMovesDespatchToTheNextWorkingDay)
{
    const struct {
        const char *courier;
        QDateTime now;
        const char *expected;
    } cases[] = {
        // Friday 5 January 2024; the next working day is Monday the 8th.
        {"NONE", QDateTime(QDate(2024, 1, 5), QTime(17, 59)), "240110"}, // 18:00 by default
        {"NONE", QDateTime(QDate(2024, 1, 5), QTime(18, 0)), "240108"},
        {"RM", QDateTime(QDate(2024, 1, 5), QTime(18, 0)), "240108"}, // a blank setting is 18:00
        {"DPD", QDateTime(QDate(2024, 1, 5), QTime(17, 29)), "240110"},
        {"dpd", QDateTime(QDate(2024, 1, 5), QTime(17, 30)), "240108"},
        {"UPS", QDateTime(QDate(2024, 1, 5), QTime(16, 29)), "240110"},
        {"UPS", QDateTime(QDate(2024, 1, 5), QTime(16, 30)), "240108"},
        // Saturday is not in the calendar: today's date.
        {"DPD", QDateTime(QDate(2024, 1, 6), QTime(19, 0)), "240106"},
        // The last day of the calendar: the current time plus half a day.
        {"DPD", QDateTime(QDate(2024, 1, 31), QTime(19, 0)), "240201"},
    };
    // The two special dates are both past the 17:30 cut-off. On 31 January no later working day
    // exists, so 19:00 plus twelve hours gives 07:00 on 1 February.
    for (const auto &cs : cases) {
        SCOPED_TRACE(std::string(cs.courier) + " " + cs.now.toString().toStdString());
        m_clock.setNow(cs.now);
        EXPECT_EQ(c.checkcourierCutOff(QStringLiteral("240110"), QLatin1String(cs.courier)),
                  QLatin1String(cs.expected));
    }
    ASSERT_TRUE(c.CourierCutOffTimes);
    // Of the four rows whose ID begins with COURIER three become entries, as COURIERNOTE names no
    // cut-off.
    EXPECT_EQ(c.CourierCutOffTimes->size(), 3);
    EXPECT_TRUE(c.CourierCutOffTimes->contains(QStringLiteral("DPD=17:30")));
    // The settings table holds every row again after the cut-off query.
    EXPECT_EQ(findsettingvalue(&settings, QStringLiteral("_SHIPDPD"), QString()), QStringLiteral("Next day"));
}

// A PSR- row counts when its setting is exactly "V", so P1 is listed while P2 with "W" and P3 with
// "v" are not. The empty line at the end keeps a list without codes from looking unread.
TEST_F(CommonListsTables, PostageAndCustomerSettings)
{
    c.LoadPostbyValue();
    EXPECT_EQ(*c.PostbyValuelist, (QStringList{QStringLiteral("P1"), QString()}));
    // The prefix WH comes from a setting of its own. WHABC1 and WHABC2 both shorten to ABC, which
    // is listed once.
    EXPECT_EQ(*c.PostWholesalecodelist, (QStringList{QStringLiteral("ABC"), QStringLiteral("XYZ")}));
    exec(QStringLiteral("UPDATE settings SET Setting = 'V' WHERE ID = 'PSR-P2'"));
    c.LoadPostbyValue();
    // A second read would have found P2 as well and given three lines.
    EXPECT_EQ(c.PostbyValuelist->size(), 2);

    // Without any postage charged by value the list holds one empty line and is not read again.
    exec(QStringLiteral("DELETE FROM settings WHERE ID LIKE 'PSR-%'"));
    // The rows were deleted on the server behind the open table, which has to read them again to
    // notice.
    settings.reload();
    zycommondatadefn d;
    d.LoadPostbyValue();
    EXPECT_EQ(*d.PostbyValuelist, QStringList{QString()});

    c.loadcustomersettings();
    EXPECT_TRUE(c.customersettingsloaded);
    // The ID without its _SHIP prefix is the code, and the same pair is stored the other way round
    // in the description list.
    EXPECT_EQ(*c.shippingcodelist, QStringList{QStringLiteral("DPD=Next day")});
    EXPECT_EQ(*c.shippingdescriplist, QStringList{QStringLiteral("Next day=DPD")});
    EXPECT_EQ(zycommondatadefn::findcustomersetting(QStringLiteral("30"), c.paymenttermscodelist.get()),
              QStringLiteral("Thirty days"));
}

// Saving replaces the stored messages as a group: the count of 2 shows that the old _FPCOLD row
// went when F1 and F2 were written.
TEST_F(CommonListsTables, ProductMessagesAreStoredAsSettings)
{
    c.FrameProdcodelist = std::make_unique<QStringList>(
        QStringList{QStringLiteral("F1=Check the hinge"), QStringLiteral("F2=Fragile")});
    EXPECT_TRUE(c.SaveFrameProdMess());
    // The underscore is escaped because LIKE would otherwise let it stand for any one character.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE ID LIKE '\\_FPC%'")),
              QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = '_FPCF2'")),
              QStringLiteral("Fragile"));
    // No list, nothing stored.
    EXPECT_FALSE(c.SaveLensOEMess());
}

// The file's customers come first, followed by those of the table whose C45 contains an X: "X" and
// "3X" count, "12" does not.
TEST_F(CommonListsTables, TestCustomersFromTheFileAndTheCustomerTable)
{
    QTemporaryDir dir;
    platform::setFolderOverride(platform::SpecialFolder::ProgramFolder, dir.filePath(QStringLiteral("prog")));
    QDir().mkpath(dir.filePath(QStringLiteral("prog/files")));
    // This fixture does not set up a files folder, so the program folder is moved and the held
    // path dropped, to be worked out again below it.
    resetfilesfolder();
    {
        // The inner block closes the file, so its text is on disk before the load reads it.
        QFile f(dir.filePath(QStringLiteral("prog/files/testcustomer.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("T100\r\n");
    }
    c.loadtestcustomers();
    platform::clearFolderOverrides();
    resetfilesfolder();
    EXPECT_EQ(*c.Testcustomerlist,
              (QStringList{QStringLiteral("T100"), QStringLiteral("A1"), QStringLiteral("A3")}));
    EXPECT_TRUE(c.testcustomer(QStringLiteral("a3")));
    EXPECT_FALSE(c.testcustomer(QStringLiteral("A2")));
}

// A code is taken over when its EXT2 setting is "G" or "Glazed". MT1 is "Supplied" and PL2 has no
// setting, so PL1 and RL1 remain, in the order plastic, metal, rimless, each with its description
// at the same index.
TEST_F(CommonListsTables, AdditionalGlazingFrameTypes)
{
    tadditionalglazingdata qvl;
    qvl.Addframedata.AddPlasticFramecodes = {QStringLiteral("PL1"), QStringLiteral("PL2")};
    qvl.Addframedata.AddPlasticFrameDescrips = {QStringLiteral("Plastic one"), QStringLiteral("Plastic two")};
    qvl.Addframedata.AddMetalFrameCodes = {QStringLiteral("MT1")};
    qvl.Addframedata.AddMetalFrameDescrips = {QStringLiteral("Metal one")};
    qvl.Addframedata.AddRimlessFrameCodes = {QStringLiteral("RL1")};
    qvl.Addframedata.AddRimlessFrameDescrips = {QStringLiteral("Rimless one")};
    c.LoadAdditionalGlazing(qvl);
    EXPECT_TRUE(qvl.AdditionalGlazecodescreated);
    EXPECT_EQ(qvl.AdditionalGlazecodeslist, (QStringList{QStringLiteral("PL1"), QStringLiteral("RL1")}));
    EXPECT_EQ(qvl.AdditionalGlazeDescriplist,
              (QStringList{QStringLiteral("Plastic one"), QStringLiteral("Rimless one")}));
    // The global pointer refers to the list inside qvl itself and not to a copy, so qvl must
    // outlive its use.
    ASSERT_EQ(extraframetypecodes, &qvl.AdditionalGlazecodeslist);
    // Extra frame types are numbered from the base, so base + 1 is index 1, the second entry.
    EXPECT_EQ(frametypetostr(extraframetypebase + 1), QStringLiteral("Rimless one"));
    // Once only.
    qvl.Addframedata.AddMetalFrameCodes.clear();
    exec(QStringLiteral("UPDATE settings SET Setting = 'G' WHERE ID = 'EXT2MT1'"));
    // AdditionalGlazecodescreated was set by the first call and makes this one leave the lists
    // alone.
    c.LoadAdditionalGlazing(qvl);
    EXPECT_EQ(qvl.AdditionalGlazecodeslist.size(), 2);
}

} // namespace
