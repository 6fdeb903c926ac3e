// Supplier source rules read from a rules file, and the outsourced manufacturers of the laboratory
// settings.

#include "labdata/config/zysourcerules.h"

#include "configfolder.h"
#include "configtestutil.h"
#include "foundation/stringlists.h"
#include "labdata/config/zycommon.h"
#include "labsettingsfixture.h"
#include "platform/fileopen.h"

#include <QDir>

namespace
{

// A row offers two suppliers, both with a largest diameter and a number of days; RxFin follows the
// first. Column J holds exclusions and the last three columns limit the powers. Short rows leave
// out trailing cells. REMOTE2 stands twice because rows with the same code are tried in file
// order, and the ACCOUNT: and TRAY: rows are looked up through supplierbyaccount instead of by a
// lens code.
const char *const rulesfile =
    "Code,Supplier,MaxDia,Days,RxFin,Supplier2,MaxDia2,Days2,I,Exclude,Min,Max,Cyl\r\n"
    "LENSA,SUPA,70,2,RX,SUPB,80,1,,,,,\r\n"
    "LENSZERO,SUPZ,0,,FIN\r\n"
    "REMOTE,remoteedging,70,0,RX,SUPR2,70,0\r\n"
    "REMOTE2,REMOTEEDGING,70,0,RX,remoteedging,70,0\r\n"
    "REMOTE2,SUPNEXT,70,0,NX\r\n"
    "POWER,SUPP,70,0,RX,SUPP2,70,0,,,-4.00,4.00,2.00\r\n"
    "POWERNOSECOND,SUPQ,70,0,RX,,,,,,-4.00,4.00,2.00\r\n"
    "TINT,NOTINT,70,0,RX,TINTER,70,0\r\n"
    "EXCL,SUPE,70,0,RX,SUPE2,70,0,,TINT\r\n"
    "FEAT,SUPF,70,0,RX,SUPF2,70,0,,HAS TINT\r\n"
    "REPOSS,SUPRP,70,0,RX,,,,,EDGER\r\n"
    "ACCOUNT:A1,ACSUP,,,,,,,,X;Y\r\n"
    "TRAY:T1,TRSUP\r\n";

class SourceRules : public LocalFolderTest
{
protected:
    void SetUp() override
    {
        // The local folder has to be in place before the record is initialised, and TearDown
        // undoes the two in the opposite order.
        LocalFolderTest::SetUp();
        c.init();
    }
    void TearDown() override
    {
        c.done();
        // The open hook belongs to the process and not to the test, so it is removed here even
        // when a test stopped early at an ASSERT.
        platform::clearOpenFailures();
        LocalFolderTest::TearDown();
    }
    QString load(const QByteArray &text, const QString &name = QStringLiteral("rules.csv"))
    {
        writefile(name, text);
        // A record takes its rules once. A second call in the same test still writes its file but
        // leaves the loaded rules as they were.
        c.loadsourcerules(m_local + name);
        return m_local + name;
    }
    // The copy through which a locked file is read has a name beginning with __TMP; a file listed
    // here was left behind.
    QStringList leftovers() const { return QDir(m_local).entryList({QStringLiteral("__TMP*")}, QDir::Files); }

    // Declared before the record, so it is built before it and destroyed after it; its point
    // matches the powers, which are written like -4.00.
    configtest::ScopedFormats formats{QLatin1Char('.')};
    zycommondatadefn c;
};

// The order being routed; the exclusion tests as the order engine answers them for an order that may be
// tinted.
struct testorder {
    bool tinted = false;
    tsourceruleorder order;

    testorder()
    {
        order.genNotWantedCode = QStringLiteral("None");
        // Both tests capture this and read tinted when they are called, so a case can set it after
        // construction. A copied testorder would still ask the object it was copied from. True
        // here means excluded, and the exclusions are split at semicolons.
        order.considerexclusions = [this](const QString &exclusions) {
            return tinted &&
                   exclusions.split(QLatin1Char(';')).contains(QStringLiteral("TINT"), Qt::CaseInsensitive);
        };
        // The sense is opposite to considerexclusions: true means that the supplier may be used.
        // Without features nothing is excluded, and the exclusions are split at colons. The
        // nullcode check shows that genNotWantedCode is handed through.
        order.check_exclusions = [this](const QString &features, const QString &exclusions,
                                        const QString &nullcode) {
            EXPECT_EQ(nullcode, QStringLiteral("None"));
            return features.isEmpty() ||
                   !(tinted && exclusions.split(QLatin1Char(':')).contains(QStringLiteral("HAS TINT")));
        };
    }
};

TEST_F(SourceRules, SupplierChoice)
{
    load(rulesfile);
    // The lower-case entry has to match the supplier NOTINT, so the tint case passes only if the
    // comparison ignores case.
    c.SourceNoTintlist->append(QStringLiteral("notint"));
    const struct {
        const char *name, *code;
        int dia, days;
        bool tinted, repossible;
        const char *features;
        const char *rlens, *llens, *rsph, *rcyl, *lsph, *lcyl;
        // 0 checks the right eye, and the left one too when both lens codes are equal and a left
        // power is entered; 1 checks the left eye and ignores the right, so +9.00 on the right
        // does not matter.
        int eye;
        const char *supplier, *rxfin;
    } cases[] = {
        {"first supplier", "LENSA", 65, 2, false, false, "", "", "", "", "", "", "", 0, "SUPA", "RX"},
        {"code case ignored", "lensa", 65, 2, false, false, "", "", "", "", "", "", "", 0, "SUPA", "RX"},
        {"too large for the first", "LENSA", 75, 2, false, false, "", "", "", "", "", "", "", 0, "SUPB",
         "RX"},
        {"too slow for the first", "LENSA", 65, 1, false, false, "", "", "", "", "", "", "", 0, "SUPB", "RX"},
        {"too large for both", "LENSA", 85, 5, false, false, "", "", "", "", "", "", "", 0, "", ""},
        {"diameter 0 means 99", "LENSZERO", 99, 0, false, false, "", "", "", "", "", "", "", 0, "SUPZ",
         "FIN"},
        {"beyond 99", "LENSZERO", 100, 0, false, false, "", "", "", "", "", "", "", 0, "", ""},
        {"unknown code", "NOSUCH", 65, 9, false, false, "", "", "", "", "", "", "", 0, "", ""},
        {"remote edging not possible", "REMOTE", 65, 0, false, false, "", "", "", "", "", "", "", 0, "SUPR2",
         "RX"},
        {"remote edging possible", "REMOTE", 65, 0, false, true, "", "", "", "", "", "", "", 0,
         "remoteedging", "RX"},
        {"both remote: next row", "REMOTE2", 65, 0, false, false, "", "", "", "", "", "", "", 0, "SUPNEXT",
         "NX"},
        {"powers within", "POWER", 65, 0, false, false, "", "L1", "L2", "+2.00", "+1.50", "+9.00", "", 0,
         "SUPP", "RX"},
        {"sphere plus cylinder too high", "POWER", 65, 0, false, false, "", "L1", "L2", "+3.00", "+1.50", "",
         "", 0, "SUPP2", "RX"},
        {"sphere minus cylinder too low", "POWER", 65, 0, false, false, "", "L1", "L2", "-3.00", "+1.50", "",
         "", 0, "SUPP2", "RX"},
        {"cylinder too large", "POWER", 65, 0, false, false, "", "L1", "L2", "0", "-2.25", "", "", 0, "SUPP2",
         "RX"},
        {"left eye only checked", "POWER", 65, 0, false, false, "", "L1", "L2", "+9.00", "", "+1.00", "-0.50",
         1, "SUPP", "RX"},
        {"left eye out of range", "POWER", 65, 0, false, false, "", "L1", "L2", "", "", "-5.00", "", 1,
         "SUPP2", "RX"},
        {"same lens: both eyes", "POWER", 65, 0, false, false, "", "L1", "L1", "+1.00", "", "+9.00", "", 0,
         "SUPP2", "RX"},
        {"same lens: left not entered", "POWER", 65, 0, false, false, "", "L1", "L1", "+1.00", "", "", "", 0,
         "SUPP", "RX"},
        {"no second supplier: no limits", "POWERNOSECOND", 65, 0, false, false, "", "L1", "L2", "+9.00", "",
         "", "", 0, "SUPQ", "RX"},
        {"untinted to the no-tint supplier", "TINT", 65, 0, false, false, "", "", "", "", "", "", "", 0,
         "NOTINT", "RX"},
        {"tinted past the no-tint supplier", "TINT", 65, 0, true, false, "", "", "", "", "", "", "", 0,
         "TINTER", "RX"},
        {"exclusions do not apply", "EXCL", 65, 0, false, false, "", "", "", "", "", "", "", 0, "SUPE", "RX"},
        {"excluded from both", "EXCL", 65, 0, true, false, "", "", "", "", "", "", "", 0, "", ""},
        {"feature exclusion without features", "FEAT", 65, 0, true, false, "", "", "", "", "", "", "", 0,
         "SUPF", "RX"},
        {"feature exclusion", "FEAT", 65, 0, true, false, "TINT", "", "", "", "", "", "", 0, "", ""},
        {"remote edging takes column J", "REPOSS", 65, 0, false, true, "", "", "", "", "", "", "", 0, "EDGER",
         "RX"},
        {"column J unused without remote edging", "REPOSS", 65, 0, false, false, "", "", "", "", "", "", "",
         0, "SUPRP", "RX"},
    };
    // The POWER row allows -4.00 to +4.00 with a cylinder up to 2.00. Sphere +3.00 with cylinder
    // +1.50 reaches +4.50, and -3.00 with +1.50 falls to -4.50, so both orders go to the second
    // supplier. A cylinder of -2.25 is too large by its size, whatever the sign. Without a second
    // supplier these limits are not applied, which is why +9.00 stays with SUPQ.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        testorder t;
        t.tinted = k.tinted;
        t.order.rlenscode = QString::fromLatin1(k.rlens);
        t.order.llenscode = QString::fromLatin1(k.llens);
        t.order.rsph = QString::fromLatin1(k.rsph);
        t.order.rcyl = QString::fromLatin1(k.rcyl);
        t.order.lsph = QString::fromLatin1(k.lsph);
        t.order.lcyl = QString::fromLatin1(k.lcyl);
        // A stale text shows that the call sets rxfin itself, and empties it when no supplier
        // fits.
        QString rxfin = QStringLiteral("stale");
        EXPECT_EQ(c.getsupplierfromsourcerules(QString::fromLatin1(k.code), k.dia, k.days, rxfin, k.tinted,
                                               k.repossible, QString::fromLatin1(k.features), t.order, k.eye),
                  QString::fromLatin1(k.supplier));
        EXPECT_EQ(rxfin, QString::fromLatin1(k.rxfin));
    }
}

TEST_F(SourceRules, FirstRuleAndAccountRules)
{
    load(rulesfile);
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("LENSA")), QStringLiteral("SUPA"));
    // This lookup takes the first supplier of the first row as it stands. It does not weigh remote
    // edging, so it names the entry that getsupplierfromsourcerules passes over on the way to
    // SUPNEXT.
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("REMOTE2")), QStringLiteral("REMOTEEDGING"));
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("NOSUCH")), QString());
    EXPECT_FALSE(c.SourcerulesSplitbyOT);

    // An "ACCOUNT:" row puts trays out of use.
    EXPECT_TRUE(c.Sourcerulesbyaccount);
    EXPECT_FALSE(c.Sourcerulesbytray);
    QString exclusions = QStringLiteral("stale");
    EXPECT_EQ(c.supplierbyaccount(QStringLiteral("A1"), QStringLiteral("T1"), exclusions),
              QStringLiteral("ACSUP"));
    EXPECT_EQ(exclusions, QStringLiteral("X;Y"));
    // T1 has a TRAY: row, yet an unknown account finds nothing because account rules are in force.
    // The exclusions of the earlier answer must be emptied too.
    EXPECT_EQ(c.supplierbyaccount(QStringLiteral("A2"), QStringLiteral("T1"), exclusions), QString());
    EXPECT_EQ(exclusions, QString());
}

TEST_F(SourceRules, TrayRulesAndSemicolonsAndTheSplitSwitch)
{
    // Here semicolons separate the cells, whereas in the comma file the semicolon in X;Y stays
    // inside its cell. The SplitbyOT row sets a switch.
    load("Code;Supplier\r\nTRAY:T1;TRSUP\r\nLENSA;SUPA;70;0;RX\r\nSplitbyOT;x\r\n");
    EXPECT_TRUE(c.SourcerulesSplitbyOT);
    EXPECT_FALSE(c.Sourcerulesbyaccount);
    EXPECT_TRUE(c.Sourcerulesbytray);
    QString exclusions;
    // The tray code is a beginning to match: rule T1 takes tray T1234, while T2 and an empty tray
    // find nothing.
    EXPECT_EQ(c.supplierbyaccount(QStringLiteral("A1"), QStringLiteral("T1234"), exclusions),
              QStringLiteral("TRSUP"));
    EXPECT_EQ(c.supplierbyaccount(QStringLiteral("A1"), QString(), exclusions), QString());
    EXPECT_EQ(c.supplierbyaccount(QStringLiteral("A1"), QStringLiteral("T2"), exclusions), QString());
    QString rxfin;
    testorder t;
    // Diameter 70 against a limit of 70 still fits, as the limit is inclusive.
    EXPECT_EQ(c.getsupplierfromsourcerules(QStringLiteral("LENSA"), 70, 0, rxfin, false, false, QString(),
                                           t.order, 0),
              QStringLiteral("SUPA"));
    EXPECT_EQ(rxfin, QStringLiteral("RX"));
}

TEST_F(SourceRules, LoadedOnceAndNothingBefore)
{
    QString rxfin = QStringLiteral("stale");
    testorder t;
    EXPECT_EQ(c.getsupplierfromsourcerules(QStringLiteral("LENSA"), 65, 2, rxfin, false, false, QString(),
                                           t.order, 0),
              QString());
    EXPECT_EQ(rxfin, QString());
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("LENSA")), QString());

    load(rulesfile);
    load("Code,Supplier\r\nLENSA,OTHER\r\n", QStringLiteral("other.csv"));
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("LENSA")), QStringLiteral("SUPA"));
}

TEST_F(SourceRules, AMissingFileAnswersEmpty)
{
    c.loadsourcerules(m_local + QStringLiteral("none.csv"));
    EXPECT_TRUE(c.Sourcerulesloaded);
    EXPECT_TRUE(c.Sourceruleslist->isEmpty());
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("LENSA")), QString());
    QString exclusions;
    EXPECT_EQ(c.supplierbyaccount(QStringLiteral("A1"), QStringLiteral("T1"), exclusions), QString());
}

TEST_F(SourceRules, AFileThatCannotBeOpenedIsReadThroughACopy)
{
    // The rules lie in a shared folder; the local folder has a file of the same name of its own.
    ASSERT_TRUE(QDir(m_local).mkpath(QStringLiteral("shared")));
    writefile(QStringLiteral("shared/rules.csv"), rulesfile);
    writefile(QStringLiteral("rules.csv"), "mine");
    const QString name = QDir(m_local).absoluteFilePath(QStringLiteral("shared/rules.csv"));
    // The reader's opens (two tries of four attempts) fail; the copy's open gets through.
    int opens = 0;
    platform::setOpenHook([&](const QString &path, QIODevice::OpenMode) {
        // Only opens of the shared file are counted, because the path is compared first. Opens 1
        // to 8 are refused and the ninth passes; 0 lets an open through.
        return path == name && ++opens <= 8 ? int(platform::ErrorAccessDenied) : 0;
    });
    c.loadsourcerules(name);
    // The hook refers to local variables of this test, so it must go before they do.
    platform::clearOpenFailures();
    EXPECT_GT(opens, 8);
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("LENSA")), QStringLiteral("SUPA"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readfile(QStringLiteral("rules.csv")), QByteArray("mine"));
    EXPECT_TRUE(exists(QStringLiteral("shared/rules.csv")));
}

TEST_F(SourceRules, AnUnreadableFileAnswersEmptyAndLeavesNoCopy)
{
    writefile(QStringLiteral("rules.csv"), rulesfile);
    const QString name = QDir(m_local).absoluteFilePath(QStringLiteral("rules.csv"));
    platform::setOpenHook([&](const QString &path, QIODevice::OpenMode) {
        return path == name ? int(platform::ErrorAccessDenied) : 0;
    });
    c.loadsourcerules(name);
    platform::clearOpenFailures();
    EXPECT_TRUE(c.Sourcerulesloaded);
    EXPECT_EQ(c.getsourcefromrules(QStringLiteral("LENSA")), QString());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("rules.csv")));
}

TEST_F(SourceRules, OutsourcedManufacturers)
{
    // Without the laboratory tables nothing is loaded, and a later call still loads.
    EXPECT_FALSE(c.outsourced(QStringLiteral("ESSIL")));
    EXPECT_FALSE(c.Outsourcelistloaded);

    // Five characters longer than the 30 that are kept of a manufacturer code.
    const QString longcode = QStringLiteral("M").repeated(35);
    // A setting counts when its name begins with OUTSOURCE and its value is exactly 1, so the
    // leading space rules out NIKO. OUTPUT and PUTSOURCE lie near the prefix in spelling and must
    // not slip in.
    LabSettings lab({{QStringLiteral("OUTPUT"), QStringLiteral("1")},
                     {QStringLiteral("OUTSOURCEESSIL"), QStringLiteral("1")},
                     {QStringLiteral("OutsourceHoya"), QStringLiteral("0")},
                     {QStringLiteral("OUTSOURCENIKO"), QStringLiteral(" 1")},
                     {QStringLiteral("OUTSOURCE") + longcode, QStringLiteral("1")},
                     {QStringLiteral("OUTSOURCEZEISS"), QStringLiteral("1")},
                     {QStringLiteral("PUTSOURCE"), QStringLiteral("1")}});
    ASSERT_TRUE(lab.ok);
    EXPECT_TRUE(c.outsourced(QStringLiteral("essil")));
    EXPECT_TRUE(c.Outsourcelistloaded);
    EXPECT_EQ(*c.Outsourcelist,
              (QStringList{QStringLiteral("ESSIL"), longcode.left(30), QStringLiteral("ZEISS")}));
    EXPECT_FALSE(c.outsourced(QStringLiteral("HOYA")));
    EXPECT_FALSE(c.outsourced(QStringLiteral("NIKO")));
    EXPECT_FALSE(c.outsourced(QStringLiteral("PUT")));

    // Loaded once: a later setting is not seen, though a record loading now would see it.
    ASSERT_GE(
        lab.db->execdirect(QStringLiteral("UPDATE settings SET Setting = '1' WHERE ID = 'OutsourceHoya'")),
        0);
    ASSERT_TRUE(lab.settings->reload());
    EXPECT_FALSE(c.outsourced(QStringLiteral("HOYA")));
    // The new record loads its list without init(), and finds HOYA although its setting is spelled
    // OutsourceHoya.
    zycommondatadefn fresh;
    EXPECT_TRUE(fresh.outsourced(QStringLiteral("HOYA")));
}

} // namespace
