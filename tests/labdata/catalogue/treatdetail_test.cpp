/*
 * Feeds catalogue text lines for treatments, tint families and lens-coat combinations to their
 * decoders, then checks the fields and the text written back. Treatment rows also go through
 * copyfrom, and the copy has to write the same line. Combination rows are decoded a second time
 * from their own output, which shows that the written form is stable. The title check works on a
 * list of lines in place and reports through a flag whether it replaced the first one.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/treatdetail.h"

using cataloguetest::CatalogueTest;
using cataloguetest::ScopedFormats;

namespace
{
// Twelve values come from eleven columns: the third column fills both intype and inorigtype, so an
// A reads as "0" and "A". The encoder writes just the first of the two.
QStringList fieldsof(const treatdetaildefn &t)
{
    return {t.incode,     t.indescrip,    t.intype,        t.inorigtype,   t.inbrand,   t.inlabinfo,
            t.intintform, t.intintcolour, t.intintpercent, t.incommercial, t.intraffic, t.inUVcode};
}
} // namespace

TEST_F(CatalogueTest, TreatmentLinesDecodeAndEncode)
{
    struct row {
        const char *line;
        QStringList fields; // code, descrip, type, origtype, family, labinfo, form, colour, percent,
                            // commercial, traffic, UV code
        const char *encoded;
        // Stays the null character for comma lines; a semicolon line records its delimiter here.
        QChar used;
    };
    // The upper-case kinds in these rows become digits: A is 0, H is 1, U is 3 and M is 4. Output
    // uses commas even when the input had semicolons, and an empty code is written as one blank,
    // so the empty line becomes a blank and ten commas.
    const row rows[] = {
        {" AR1 , Super AR ,A,GREY:BROWN, none ,Solid,Grey,25,SuperCoat,G,UV4",
         {"AR1", "Super AR", "0", "A", "GREY:BROWN", "none", "Solid", "Grey", "25", "SuperCoat", "G", "UV4"},
         "AR1,Super AR,0,GREY:BROWN,none,Solid,Grey,25,SuperCoat,G,UV4",
         QChar(0)},
        // Lower-case kinds stay as they are; a form that is not F, G, O or S is dropped.
        {"T1,Tint,a,,,Xtra",
         {"T1", "Tint", "a", "a", "", "", "", "", "", "", "", ""},
         "T1,Tint,a,,,,,,,,",
         QChar(0)},
        // Blanks around the kind letter do not hide it, so a line reads the same after it is written.
        {"M1,Mirror, M",
         {"M1", "Mirror", "4", "M", "", "", "", "", "", "", "", ""},
         "M1,Mirror,4,,,,,,,,",
         QChar(0)},
        {"H1;Hard;H;;;G",
         {"H1", "Hard", "1", "H", "", "", "G", "", "", "", "", ""},
         "H1,Hard,1,,,G,,,,,",
         QLatin1Char(';')},
        {"\"C,1\",\"Desc, with \"\"quotes\"\"\",U,,,Flash",
         {"C,1", "Desc, with \"quotes\"", "3", "U", "", "", "Flash", "", "", "", "", ""},
         "\"C,1\",\"Desc, with \"\"quotes\"\"\",3,,,Flash,,,,,",
         QChar(0)},
        {"", {"", "", "", "", "", "", "", "", "", "", "", ""}, " ,,,,,,,,,,", QChar(0)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        treatdetaildefn t;
        t.treatdecode(QString::fromLatin1(r.line));
        EXPECT_EQ(fieldsof(t), r.fields);
        EXPECT_EQ(t.useddelimiter, r.used);
        EXPECT_EQ(t.treatencode(), QString::fromLatin1(r.encoded));
        treatdetaildefn back;
        back.copyfrom(t);
        EXPECT_EQ(back.treatencode(), t.treatencode());
    }
}

TEST_F(CatalogueTest, TreatmentKindsAndFamilies)
{
    treatdetaildefn t;
    t.treatdecode(QStringLiteral("X,Y,A,GREY:BROWN"));
    EXPECT_TRUE(t.isarcoat());
    EXPECT_TRUE(t.iscoat());
    EXPECT_FALSE(t.istint());
    // The family column GREY:BROWN is split at the colon and compared without regard to case, so
    // "brown" matches while the prefix "BRO" does not.
    EXPECT_TRUE(t.memberoffamily(QStringLiteral("brown")));
    EXPECT_FALSE(t.memberoffamily(QStringLiteral("BRO")));
    // A family is a whole entry, never the end of another one.
    EXPECT_FALSE(t.memberoffamily(QStringLiteral("OWN")));
    EXPECT_FALSE(t.memberoffamily(QString()));
    t.treatdecode(QStringLiteral("X,Y,a"));
    EXPECT_FALSE(t.isarcoat());
    // The semicolon stays recorded after a comma line.
    t.treatdecode(QStringLiteral("X;Y"));
    t.treatdecode(QStringLiteral("X,Y"));
    EXPECT_EQ(t.useddelimiter, QLatin1Char(';'));
}

TEST_F(CatalogueTest, TreatmentTitleCheck)
{
    QStringList lines{QStringLiteral("Code,,Type"), QStringLiteral("A1,AR,A")};
    bool changed = false;
    treatdetaildefn::checktitle(lines, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(lines.at(0), treatdetaildefn::maketitlestring(QLatin1Char(',')));
    EXPECT_EQ(lines.at(1), QStringLiteral("A1,AR,A"));
    // The flag is still true from the first call, so false here proves that the call resets it
    // when the title is already right.
    treatdetaildefn::checktitle(lines, changed);
    EXPECT_FALSE(changed);
    {
        // A file written with the locale's list separator keeps it.
        ScopedFormats semicolon(QLatin1Char(','), QLatin1Char(';'));
        QStringList local{QStringLiteral("Code;Description;;Family")};
        treatdetaildefn::checktitle(local, changed);
        EXPECT_TRUE(changed);
        EXPECT_EQ(local.at(0), treatdetaildefn::maketitlestring(QLatin1Char(';')));
    }
    QStringList empty;
    // An empty list gets no title line added, and the flag left true by the previous call is
    // cleared.
    treatdetaildefn::checktitle(empty, changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(CatalogueTest, TintFamilyAndCombinationLines)
{
    tintfamilydefn tf;
    tf.tintfamilydecode(QStringLiteral("GREY,S:G,Grey:Smoke,10"));
    EXPECT_EQ(tf.informs, QStringLiteral("S:G"));
    // The 10 goes to another field, so this one stays empty and the written line ends in a comma
    // for it.
    EXPECT_EQ(tf.inmaxpercent, QString());
    EXPECT_EQ(tf.tintfamilyencode(), QStringLiteral("GREY,S:G,Grey:Smoke,10,"));

    struct row {
        const char *line, *lens, *coat, *encoded;
    };
    // The split is at the last plus that has text after it: SV15++HMC gives lens SV15+ and coat
    // HMC, while SV15+ alone is entirely a lens code. Quotes are resolved first, so "A,B+C" gives
    // A,B and C.
    const row rows[] = {
        {"C1,SV15+HMC,Single HMC", "SV15", "HMC", "C1,SV15+HMC,Single HMC"},
        {"C2, SV15 + HMC ,x", "SV15", "HMC", "C2,SV15+HMC,x"},
        {"C3,SV15++HMC,x", "SV15+", "HMC", "C3,SV15++HMC,x"},
        // Without a coating the lens code is written alone, so it reads back unchanged.
        {"C4,SV15+,x", "SV15+", "", "C4,SV15+,x"},
        {"C5,SV15,x", "SV15", "", "C5,SV15,x"},
        {"C7,+HMC,x", "", "HMC", "C7,+HMC,x"},
        {"C6,\"A,B+C\",\"desc, long\"", "A,B", "C", "C6,\"A,B+C\",\"desc, long\""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        combidetaildefn c;
        c.combidecode(QString::fromLatin1(r.line));
        EXPECT_EQ(c.incombilens, QString::fromLatin1(r.lens));
        EXPECT_EQ(c.incombicoat, QString::fromLatin1(r.coat));
        const QString once = c.combiencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        combidetaildefn again;
        again.combidecode(once);
        EXPECT_EQ(again.incombilens, c.incombilens);
        EXPECT_EQ(again.incombicoat, c.incombicoat);
        EXPECT_EQ(again.combiencode(), once);
    }
}
