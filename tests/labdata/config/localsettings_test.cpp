/*
 * Checks two stores kept in the local folder: zylocalconfigdefn, whose writes reach
 * LocalSettings.data at once, and commontokensdefn, which holds its lines in datalist and writes
 * commontokens.txt when it is freed. The write tests end an object's life with an inner block,
 * then read the file or a second object. A token line has the form source=token;reference;expiry,
 * and whether a token is active depends on the fixture's clock.
 */
#include "labdata/config/commontokens.h"
#include "labdata/config/zylocalconfig.h"

#include "configfolder.h"

namespace
{

using LocalSettings = LocalFolderTest;

TEST_F(LocalSettings, WritesGoStraightToTheFileAndReadBackInANewObject)
{
    {
        zylocalconfigdefn config;
        EXPECT_EQ(config.ini->fileName(), m_local + QStringLiteral("LocalSettings.data"));
        config.setid(QStringLiteral("Ordering"), QStringLiteral("Printer"), QStringLiteral("Desk 2"));
        EXPECT_TRUE(config.setbool(QStringLiteral("Ordering"), QStringLiteral("ShowPrices"), true));
        EXPECT_TRUE(config.setbool(QStringLiteral("Reports"), QStringLiteral("Landscape"), false));
        EXPECT_TRUE(config.lasterror.isEmpty());
        // On disk before the object goes: sections by program, Booleans as the ini's 1 and 0.
        const QByteArray text = readfile(QStringLiteral("LocalSettings.data"));
        // The match runs across the line ends, so it fixes the order of the keys and the CR LF
        // breaks as well as the values.
        EXPECT_TRUE(text.contains("[Ordering]\r\nPrinter=Desk 2\r\nShowPrices=1\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("[Reports]\r\nLandscape=0")) << text.toStdString();
    }
    const zylocalconfigdefn config;
    // The section and the key are asked for in another letter case than they were written in, and
    // must still be found.
    EXPECT_EQ(config.findid(QStringLiteral("ordering"), QStringLiteral("PRINTER"), QStringLiteral("x")),
              QStringLiteral("Desk 2"));
    // Each default is the opposite of the stored value, so a lookup that missed would fail here.
    EXPECT_TRUE(config.readbool(QStringLiteral("Ordering"), QStringLiteral("ShowPrices"), false));
    EXPECT_TRUE(config.findbool(QStringLiteral("Ordering"), QStringLiteral("ShowPrices"), false));
    EXPECT_FALSE(config.readbool(QStringLiteral("Reports"), QStringLiteral("Landscape"), true));
}

TEST_F(LocalSettings, MissingSectionsAndKeysAnswerTheDefault)
{
    writefile(QStringLiteral("LocalSettings.data"), "[Ordering]\r\nPrinter=Desk 2\r\nFlag=yes\r\n");
    const zylocalconfigdefn config;
    // In turn: a key missing from a section that exists, a key that exists only in another
    // section, and an empty section name, which must not find Printer either.
    struct {
        const char *program, *setting;
    } const cases[] = {{"Ordering", "Nothere"}, {"Other", "Printer"}, {"", "Printer"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + "/" + c.setting);
        EXPECT_EQ(config.findid(QString::fromLatin1(c.program), QString::fromLatin1(c.setting),
                                QStringLiteral("def")),
                  QStringLiteral("def"));
        EXPECT_TRUE(config.readbool(QString::fromLatin1(c.program), QString::fromLatin1(c.setting), true));
        EXPECT_FALSE(config.findbool(QString::fromLatin1(c.program), QString::fromLatin1(c.setting), false));
    }
    // A value that is no number reads as the default too.
    EXPECT_TRUE(config.readbool(QStringLiteral("Ordering"), QStringLiteral("Flag"), true));
}

TEST_F(LocalSettings, AFailedWriteLeavesTheFileAndKeepsItsMessage)
{
    zylocalconfigdefn config;
    config.setid(QStringLiteral("Ordering"), QStringLiteral("Printer"), QStringLiteral("Desk 2"));
    // Taken after a good write, so the comparisons below would notice a lost or half-replaced
    // entry and not just a missing file.
    const QByteArray before = readfile(QStringLiteral("LocalSettings.data"));
    // A line break would add a line of its own to the file: the write is refused.
    config.setid(QStringLiteral("Ordering"), QStringLiteral("Printer"), QStringLiteral("Desk\r\n[Evil]"));
    EXPECT_TRUE(config.lasterror.contains(QLatin1String("Printer"))) << config.lasterror;
    EXPECT_EQ(readfile(QStringLiteral("LocalSettings.data")), before);
    // A name starting with "[" could be read back as a section header. The refusal shows in the
    // result of setbool, while for setid above it is read from lasterror.
    EXPECT_FALSE(config.setbool(QStringLiteral("Ordering"), QStringLiteral("[bad"), true));
    EXPECT_EQ(readfile(QStringLiteral("LocalSettings.data")), before);
}

using CommonTokens = LocalFolderTest;

TEST_F(CommonTokens, UpdateAddsOrReplacesAndTheFileIsWrittenWhenFreed)
{
    // The stored name is in capitals and the update below uses small letters, to show that both
    // mean the same entry.
    writefile(QStringLiteral("commontokens.txt"), "ERP=old;ref0;2020-01-01 00:00:00\r\n");
    {
        commontokensdefn tokens;
        EXPECT_EQ(tokens.commontokensfilename, m_local + QStringLiteral("commontokens.txt"));
        ASSERT_EQ(tokens.datalist.size(), 1);
        EXPECT_TRUE(tokens.updatetoken(QStringLiteral("Courier"), QStringLiteral("t1"), QStringLiteral("r1"),
                                       QStringLiteral("2025-06-02 08:00:00")));
        EXPECT_TRUE(tokens.updatetoken(QStringLiteral("erp"), QStringLiteral("t2"), QStringLiteral("r2"),
                                       QStringLiteral("2025-07-01 00:00:00")));
        // The replaced entry keeps its place but takes the new spelling of its name, ERP becoming
        // erp; the new source is added at the end.
        EXPECT_EQ(tokens.datalist, QStringList({QStringLiteral("erp=t2;r2;2025-07-01 00:00:00"),
                                                QStringLiteral("Courier=t1;r1;2025-06-02 08:00:00")}));
        // Nothing reaches the file before the object is freed.
        EXPECT_EQ(readfile(QStringLiteral("commontokens.txt")), "ERP=old;ref0;2020-01-01 00:00:00\r\n");
    }
    const commontokensdefn reread;
    EXPECT_EQ(reread.datalist, QStringList({QStringLiteral("erp=t2;r2;2025-07-01 00:00:00"),
                                            QStringLiteral("Courier=t1;r1;2025-06-02 08:00:00")}));
}

TEST_F(CommonTokens, AnEmptyListWritesNoFile)
{
    {
        // The object is freed with nothing in its list, which must not leave an empty file behind.
        const commontokensdefn tokens;
        EXPECT_TRUE(tokens.datalist.isEmpty());
    }
    EXPECT_FALSE(exists(QStringLiteral("commontokens.txt")));
}

TEST_F(CommonTokens, ActiveTokenInDateExpiredAndMissing)
{
    commontokensdefn tokens;
    tokens.updatetoken(QStringLiteral("live"), QStringLiteral("tok"), QStringLiteral("ref"),
                       QStringLiteral("2025-06-01 12:00:01"));
    tokens.updatetoken(QStringLiteral("old"), QStringLiteral("tok"), QStringLiteral("ref"),
                       QStringLiteral("2024-01-01 00:00:00"));
    // Added straight to the list, past updatetoken, to get lines whose items are missing.
    tokens.datalist << QStringLiteral("short=onlytoken") << QStringLiteral("empty=");

    // The three texts start filled, so the checks can tell a value that was cleared from one that
    // was left alone.
    QString token = QStringLiteral("x"), ref = QStringLiteral("caller"), expiry = QStringLiteral("x");
    tokens.getactivetoken(QStringLiteral("LIVE"), token, ref, expiry);
    EXPECT_EQ(token, QStringLiteral("tok"));
    EXPECT_EQ(ref, QStringLiteral("ref"));
    EXPECT_EQ(expiry, QStringLiteral("2025-06-01 12:00:01"));
    EXPECT_TRUE(tokens.tokenactive(QStringLiteral("live")));

    // Expired: no token or expiry, but the stored reference so the caller can renew.
    ref = QStringLiteral("caller");
    tokens.getactivetoken(QStringLiteral("old"), token, ref, expiry);
    EXPECT_TRUE(token.isEmpty());
    EXPECT_TRUE(expiry.isEmpty());
    EXPECT_EQ(ref, QStringLiteral("ref"));
    EXPECT_FALSE(tokens.tokenactive(QStringLiteral("old")));

    // A source that is not listed and one with nothing after the "=" act alike: token and expiry
    // are cleared, but the caller's reference stays. An expired token differs, as it replaces the
    // reference.
    for (const char *source : {"unknown", "empty"}) {
        SCOPED_TRACE(source);
        token = expiry = QStringLiteral("x");
        ref = QStringLiteral("caller");
        tokens.getactivetoken(QString::fromLatin1(source), token, ref, expiry);
        EXPECT_TRUE(token.isEmpty());
        EXPECT_TRUE(expiry.isEmpty());
        EXPECT_EQ(ref, QStringLiteral("caller"));
        EXPECT_FALSE(tokens.tokenactive(QString::fromLatin1(source)));
    }
    // Missing items are empty; no expiry is out of date.
    tokens.getactivetoken(QStringLiteral("short"), token, ref, expiry);
    // The line does hold "onlytoken", but without an expiry it is withheld. The reference was
    // "caller" after the loop, so here it has been overwritten with the missing item.
    EXPECT_TRUE(token.isEmpty());
    EXPECT_TRUE(ref.isEmpty());

    // Time moves on past the live token's expiry.
    m_clock.advance(2000);
    // The same entry was active earlier in this test, so the expiry is compared with the clock at
    // each call and not once when the token is stored.
    EXPECT_FALSE(tokens.tokenactive(QStringLiteral("live")));
}

TEST_F(CommonTokens, ExpiryTexts)
{
    // The first two rows are one second apart and lie on either side of the change, with the clock
    // standing at 12:00:00: an expiry equal to the present time is already out of date. The last
    // two rows have the full 19 characters, so a check of the length alone would let them through;
    // the digits must also stand in their places. 30 February and hour 24 are refused, not carried
    // over to the next day.
    struct {
        const char *expiry;
        bool indate;
    } const cases[] = {
        {"2025-06-01 12:00:01", true},
        {"2025-06-01 12:00:00", false},
        {"2099-12-31 23:59:59", true},
        {"2024-01-01 00:00:00", false},
        {"", false},
        {"2030-01-0", false},
        {"20xx-01-01 00:00:00", false},
        {"2030-13-01 00:00:00", false},
        {"2030-02-30 00:00:00", false},
        {"2030-01-01 24:00:00", false},
        {"2030-1-01 00:00:000", false},
        {"2030-01-01 00:00: 1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expiry);
        EXPECT_EQ(commontokensdefn::tokenindate(QString::fromLatin1(c.expiry)), c.indate);
    }
}

TEST_F(CommonTokens, PartsThatWouldBreakTheLineAreRefused)
{
    commontokensdefn tokens;
    ASSERT_TRUE(tokens.updatetoken(QStringLiteral("erp"), QStringLiteral("t"), QStringLiteral("r"),
                                   QStringLiteral("2030-01-01 00:00:00")));
    const QStringList before = tokens.datalist;
    // Each row puts a separator of the line format where it would shift the parts. Token "t;x"
    // would be stored as erp=t;x;r;2030-01-01 00:00:00 and read back with x as the reference and r
    // as the expiry; source "a=b" would read back as a source named a.
    struct {
        const char *source, *token, *ref, *expiry;
    } const cases[] = {
        {"erp", "a\nb", "r", "2030-01-01 00:00:00"}, {"erp", "t", "r\r", "2030-01-01 00:00:00"},
        {"erp", "t;x", "r", "2030-01-01 00:00:00"},  {"erp", "t", "r;x", "2030-01-01 00:00:00"},
        {"a=b", "t", "r", "2030-01-01 00:00:00"},    {"new\nline", "t", "r", "2030-01-01 00:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + "|" + c.token + "|" + c.ref);
        EXPECT_FALSE(tokens.updatetoken(QString::fromLatin1(c.source), QString::fromLatin1(c.token),
                                        QString::fromLatin1(c.ref), QString::fromLatin1(c.expiry)));
        // Compared after every row: the erp rows would show a stored entry changed in part, the
        // other two an entry added in spite of the refusal.
        EXPECT_EQ(tokens.datalist, before);
    }
}

} // namespace
