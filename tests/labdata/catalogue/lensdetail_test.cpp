/*
 * Checks the text format of catalogue lines and the lens item built on it. The first tests split
 * and join quoted fields and look up entries and flags. The others decode lens lines, encode them
 * and often decode the result again, because a line must stay the same once it has been written.
 * The last groups cover default values, material and stock tests, and the application text that
 * holds use flags and catalogue lists.
 */
#include "labdata/catalogue/cataloguecodec.h"
#include "labdata/catalogue/lensdetail.h"

#include "foundation/conversions.h"

#include <gtest/gtest.h>

using namespace cataloguecodec;

TEST(CatalogueCodec, SplitsQuotedFieldsOldAndNew)
{
    struct row {
        const char *line;
        QStringList fields;
    };
    // A delimiter at the end adds no empty field: "a,b," gives two. A quote that is never closed
    // stays in the text, and the rest of the line, commas included, belongs to its field.
    const row rows[] = {
        {"a,b,", {"a", "b"}},
        {"a,,c", {"a", "", "c"}},
        {"\"x,y\",z", {"x,y", "z"}},
        // Written with doubled inner quotes.
        {"\"say \"\"hi\"\", now\",z", {"say \"hi\", now", "z"}},
        // Written before inner quotes were doubled: a lone inner quote stays.
        {"\"5\" lens, clear\",z", {"5\" lens, clear", "z"}},
        {"\"open,ended", {"\"open,ended"}},
        {"\"\",b", {"", "b"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(splitline(QString::fromLatin1(r.line), QLatin1Char(',')), r.fields);
    }
}

TEST(CatalogueCodec, JoinedFieldsSplitBackToThemselves)
{
    // The fields cover each reason for quoting: a comma, quotes around the field, one inside it
    // and two in a row. The empty one comes first because an empty line cannot show that it
    // already holds a field.
    const QStringList fields{"", "plain", "with,comma", "\"quoted\"", "in\"side,x", "a\"\"b", "end"};
    QString line;
    for (const QString &f : fields)
        addfield(line, f, QLatin1Char(','));
    // The empty first field is written as one blank, which is why it is trimmed below before
    // comparing.
    EXPECT_TRUE(line.startsWith(QLatin1String(" ,")));
    QStringList back = splitline(line, QLatin1Char(','));
    back[0] = back[0].trimmed();
    EXPECT_EQ(back, fields);
    // Unlike addfield, joinlist writes an empty first entry as a pair of quotes.
    EXPECT_EQ(joinlist({"", "a:b"}, QLatin1Char(':')), QStringLiteral("\"\":\"a:b\""));
}

TEST(CatalogueCodec, EntriesMatchWholeNeverAsSubstrings)
{
    // Entries lie between colons and are compared whole, without regard to case. The Q in "#C1Q"
    // belongs to a longer entry and so does not count.
    EXPECT_TRUE(hasentry(QStringLiteral("T:#C1Q"), QStringLiteral("t")));
    EXPECT_FALSE(hasentry(QStringLiteral("T:#C1Q"), QStringLiteral("Q")));
    EXPECT_TRUE(hasentry(QStringLiteral("T:Q"), QStringLiteral("Q"))); // last entry without ":"
    // The two tests treat doubt differently: an empty flag counts as not zero, while a word such
    // as "TRUE" does not count as one.
    EXPECT_TRUE(flagnotzero(QString()));
    EXPECT_FALSE(flagisone(QStringLiteral("TRUE")));
}

namespace
{
// Joins without quoting, so a field passed in must not hold a comma.
QString lensline(const QStringList &fields)
{
    return fields.join(QLatin1Char(','));
}
} // namespace

TEST(LensItem, EmptyLineDecodesToEmptyFields)
{
    lens_detaildefn l;
    l.lensdecode(QString());
    EXPECT_EQ(l.incode, QString());
    // An empty line still gets this default, unlike the design, which is filled in only for an
    // item with a code.
    EXPECT_EQ(l.inmanuf, QStringLiteral("General"));
    EXPECT_EQ(l.indesign, QString());
    EXPECT_FALSE(l.inremoteedge);
    EXPECT_FALSE(l.inremoteedgeonly);
    // An empty code is written as a blank; read back, it is still no code and gets no design.
    const QString written = l.lensencode();
    EXPECT_TRUE(written.startsWith(QLatin1Char(' ')));
    lens_detaildefn back;
    back.lensdecode(written);
    EXPECT_EQ(back.indesign, QString());
    EXPECT_EQ(back.lensencode(), written);
}

TEST(LensItem, IndexFittingHeightsAndRemoteEdgeRoundTrip)
{
    struct row {
        const char *index, *fitting, *edge;
        const char *decodedindex, *minfit, *fromtop, *minb;
        bool multi;
        const char *family;
        bool re, reonly;
        const char *encodedindex, *encodedfitting, *encodededge;
    };
    // The fitting "18M:-4:B30" holds the minimum height 18, M for multicorridor, -4 from the top
    // and a minimum frame height of 30; "B305" is cut to 30. An index of 1.6 becomes 1600 when
    // decoded, while 2.5 is kept as it is and becomes 2500 only when encoded. As edge, "1" means
    // remote edge and "2" remote edge only.
    const row rows[] = {
        {"1.6", "18M:-4:B30", "RE:Metal", "1600", "18", "-4", "30", true, "Metal", true, false, "1600",
         "18M:-4:B30", "RE:Metal"},
        {"1600", "16:B305", "2", "1600", "16", "", "30", false, "", true, true, "1600", "16:B30", "2"},
        {"2.5", "", "1", "2.5", "", "", "", false, "", true, false, "2500", "", "1"},
        {"1.5", "14", "Nylor", "1500", "14", "", "", false, "Nylor", false, false, "1500", "14", "Nylor"},
        // Every "RE:" goes, in any letter case, once one in capitals marks the remote edge.
        {"1.5", "14", "re:RE:Metre:l", "1500", "14", "", "", false, "Metl", true, false, "1500", "14",
         "RE:Metl"},
        {"1.5", "14", "RE:Fam\u00e9re:", "1500", "14", "", "", false, "Fam\u00e9", true, false, "1500", "14",
         "RE:Fam\u00e9"},
        {"1.5", "14", "re:Metal", "1500", "14", "", "", false, "re:Metal", false, false, "1500", "14",
         "re:Metal"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fitting);
        QStringList f(22);
        f[0] = "L1";
        f[10] = QString::fromLatin1(r.index);
        f[15] = QString::fromLatin1(r.fitting);
        // The family name may hold an accented letter, which UTF-8 stores in two bytes; read as
        // Latin-1 it would become two characters.
        f[18] = QString::fromUtf8(r.edge);
        lens_detaildefn l;
        l.lensdecode(lensline(f));
        EXPECT_EQ(l.inrefindex, QString::fromLatin1(r.decodedindex));
        EXPECT_EQ(l.inminfittht, QString::fromLatin1(r.minfit));
        EXPECT_EQ(l.infitthtfromtop, QString::fromLatin1(r.fromtop));
        EXPECT_EQ(l.inminframeb, QString::fromLatin1(r.minb));
        EXPECT_EQ(l.inmulticorridor, r.multi);
        EXPECT_EQ(l.inframefamily, QString::fromUtf8(r.family));
        EXPECT_EQ(l.inremoteedge, r.re);
        EXPECT_EQ(l.inremoteedgeonly, r.reonly);
        const QString encoded = l.lensencode();
        EXPECT_EQ(encoded.count(QLatin1Char(',')), 21);
        QStringList out = splitline(encoded, QLatin1Char(','));
        // Splitting drops an empty field at the end, so the list is filled up to 22 before it is
        // indexed.
        padfields(out, 22);
        EXPECT_EQ(out[10], QString::fromLatin1(r.encodedindex));
        EXPECT_EQ(out[15], QString::fromLatin1(r.encodedfitting));
        EXPECT_EQ(out[18], QString::fromUtf8(r.encodededge));
    }
}

TEST(LensItem, DecodesUnderACommaDecimalMark)
{
    // Declared before the changes, so it is destroyed last and puts the global formats back once
    // the user settings are restored.
    FormatGlobalsScope keep;
    platform::FormatSettings fs = platform::userFormatSettings();
    fs.decimalSeparator = QLatin1Char(',');
    platform::ScopedUserFormatSettings user(fs);
    systemlocalecopy.decimalSeparator = QLatin1Char(',');
    lens_detaildefn l;
    l.lensdecode(QStringLiteral("L1,,,,,,,,,,1.67"));
    // The catalogue writes "." whatever the locale: 1.67 must give 1670 under a decimal comma too.
    // Only the text for display takes the user's mark.
    EXPECT_EQ(l.inrefindex, QStringLiteral("1670"));
    EXPECT_EQ(l.indexto2dp(), QStringLiteral("1,67"));
}

TEST(LensItem, SemicolonLineDesignDefaultAndTitles)
{
    lens_detaildefn l;
    // No delimiter is passed in; the decoder finds the semicolon from the line.
    l.lensdecode(QStringLiteral("SV15;CR39;Clear;Single;;Single vision 1.5;1;1;0;0;1.5;1;O;0;;;;;;Q"));
    EXPECT_EQ(l.incode, QStringLiteral("SV15"));
    EXPECT_EQ(l.inmaterial, QStringLiteral("CR39"));
    EXPECT_EQ(l.indesign, QStringLiteral("Regular"));
    EXPECT_EQ(l.incoatreqd, QString());
    EXPECT_EQ(l.inapplication, QStringLiteral("Q:"));
    l.lensdecode(QStringLiteral("PAL,CR39,Clear,Vari,,Prog,,,,,1.5,4"));
    // The design is filled in by the decoder. The same object gave Regular for the line before, so
    // that value must not carry over.
    EXPECT_EQ(l.indesign, QStringLiteral("Other"));
    // There are fewer titles than the 22 fields an encoded line has, so the titles cannot serve to
    // count fields.
    EXPECT_EQ(lens_detaildefn::maketitlestring(QLatin1Char(',')).split(QLatin1Char(',')).size(), 20);
}

TEST(LensItem, DefaultAbbeAndDensityByBand)
{
    struct row {
        const char *om, *index, *colour, *abbe, *density;
    };
    // Each row gives material, index, colour and the two defaults. A colour that is empty or
    // contains "clear" or "white" in any case counts as clear: at 1540 "Photo cLeAr" gives 40 and
    // "Brown" 47. An accented "Cleâr" is a tint. An empty material is treated as glass, and an
    // index outside the bands, such as 1760, gives no default.
    const row rows[] = {{"O", "1520", "Grey", "52", "1.11"},
                        {"O", "1520", "Clear", "45", "1.11"},
                        {"P", "1540", "", "40", "1.2"},
                        {"p", "1540", "Brown", "47", "1.21"},
                        {"G", "1600", "", "41", "2.63"},
                        {"", "1600", "", "41", "2.63"},
                        {"O", "1760", "", "", ""},
                        {"O", "1590", "", "31", "1.20"},
                        {"o", "1520", "wHITE", "45", "1.11"},
                        {"O", "1540", "Photo cLeAr", "40", "1.2"},
                        {"O", "1540", "Cle\u00e2r", "47", "1.21"},
                        {"O", "1540", "Gr\u00e9y white", "40", "1.2"}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.om << r.index << r.colour);
        EXPECT_EQ(
            defaultabbe(QString::fromLatin1(r.om), QString::fromLatin1(r.index), QString::fromUtf8(r.colour)),
            QString::fromLatin1(r.abbe));
        EXPECT_EQ(defaultdensity(QString::fromLatin1(r.om), QString::fromLatin1(r.index),
                                 QString::fromUtf8(r.colour)),
                  QString::fromLatin1(r.density));
    }
    lens_detaildefn l;
    // The switch has to be set before decoding, which is when the empty Abbe and density fields
    // are filled.
    l.setdefaults = true;
    l.lensdecode(QStringLiteral("X,,Grey,,,,,,,,1.52,1,O"));
    EXPECT_EQ(l.inabbe, QStringLiteral("52"));
    EXPECT_EQ(l.indensity, QStringLiteral("1.11"));
}

TEST(LensItem, LoneNulFieldsReadAsTheEmptyFieldsTheyAreWrittenAs)
{
    struct row {
        int field;
        bool setdefaults;
        const char *encodedfield; // the field after one encode; decoding that gives it again
    };
    // A field holding one NUL character is not empty as a string but is written as nothing. Unless
    // decoding treats it as empty, the first encode gives no default and the second does, so the
    // line changes.
    const row rows[] = {
        {16, true, "58"},       // Abbe number takes its default
        {17, true, "1.32"},     // density takes its default
        {14, false, "General"}, // source
        {16, false, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.field << r.setdefaults);
        QStringList f(22);
        f[0] = "SV15";
        f[10] = "1.5";
        f[12] = "O";
        f[16] = "58";
        f[17] = "1.32";
        // Set after the ordinary values, so in each row just the field under test is damaged.
        f[r.field] = QString(QChar(0));
        lens_detaildefn l;
        l.setdefaults = r.setdefaults;
        l.lensdecode(lensline(f));
        const QString once = l.lensencode();
        QStringList out = splitline(once, QLatin1Char(','));
        padfields(out, 22);
        EXPECT_EQ(out[r.field], QString::fromLatin1(r.encodedfield));
        lens_detaildefn again;
        // Both objects need the same setting, as the defaults would otherwise differ between the
        // two encodes.
        again.setdefaults = r.setdefaults;
        again.lensdecode(once);
        EXPECT_EQ(again.lensencode(), once);
    }
}

TEST(LensItem, StockDiscountAndMaterialTests)
{
    lens_detaildefn l;
    // STOCK counts as a word at the start or in the middle, and so does "(st)"; "INSTOCK" below
    // does not contain it as a word.
    for (const char *d : {"Single Vision STOCK 1.5", "STOCK 1.5", "Lens (st)"}) {
        l.indescrip = QString::fromLatin1(d);
        EXPECT_TRUE(l.IsStock()) << d;
    }
    l.indescrip = QStringLiteral("INSTOCK");
    EXPECT_FALSE(l.IsStock());
    l.inlensform = QStringLiteral("1");
    // The second digit is not simply the lens form: form 1 gives 2, while form 4 gives 4.
    EXPECT_EQ(lens_detaildefn::findextdiscount(QStringLiteral("7"), l), QStringLiteral("72"));
    l.inlensform = QStringLiteral("4");
    EXPECT_EQ(lens_detaildefn::findextdiscount(QStringLiteral("7"), l), QStringLiteral("74"));
    l.inorganicmineral = QStringLiteral("P");
    l.inrefindex = QStringLiteral("1591");
    EXPECT_TRUE(l.polylens());
    EXPECT_TRUE(l.flexiblematerial());
    l.inorganicmineral = QStringLiteral("M");
    EXPECT_TRUE(l.glasslens());
    // The index is still 1591, so the material letter alone decides here. Rounded to two decimals
    // the index gives the 1.59 below.
    EXPECT_FALSE(l.polylens());
    EXPECT_EQ(l.basematerialrounded(), QStringLiteral("M1.59"));
}

TEST(LensItem, ApplicationFlagsAreWholeEntries)
{
    lens_detaildefn l;
    // An empty application text counts as in use; once there are entries, the flag has to be among
    // them.
    EXPECT_TRUE(l.UseinQuarendel());
    EXPECT_FALSE(l.Discontinued());
    // The Q and D at the ends of the catalogue names must not be read as flags, whereas T is an
    // entry of its own.
    l.inapplication = QStringLiteral("T:#C1Q;C2D:");
    EXPECT_FALSE(l.UseinQuarendel());
    EXPECT_FALSE(l.Discontinued());
    EXPECT_TRUE(l.UseinTellavar());
    l.inapplication = QStringLiteral("T:D");
    EXPECT_TRUE(l.Discontinued());
    l.inapplication = QStringLiteral("d");
    EXPECT_TRUE(l.Discontinued());
    l.inapplication = QStringLiteral("Q:B");
    EXPECT_TRUE(l.UseinInventory());
}

TEST(LensItem, CatalogueMembership)
{
    lens_detaildefn l;
    // An entry starting with "#" lists the catalogues the lens is in and one starting with "!"
    // those it is kept out of, each separated by semicolons. A catalogue in neither list, such as
    // C9, counts as not set.
    l.inapplication = QStringLiteral("Q:#C1;C2:!C3:");
    EXPECT_TRUE(l.catalogueset(QStringLiteral("C2")));
    EXPECT_FALSE(l.catalogueset(QStringLiteral("C3")));
    EXPECT_FALSE(l.catalogueset(QStringLiteral("C9")));
    EXPECT_EQ(l.getcatalogue(), QStringLiteral("C1;C2"));
    l.removecatalogue(QStringLiteral("C1"));
    EXPECT_EQ(l.inapplication, QStringLiteral("Q:#C2:!C3"));
    EXPECT_TRUE(l.UseinQuarendel());
    // Removing the last catalogue takes the whole "#" entry away, so no bare "#" is left; the "!"
    // entry is not touched.
    l.removecatalogue(QStringLiteral("C2"));
    EXPECT_EQ(l.inapplication, QStringLiteral("Q:!C3"));
    l.inapplication = QStringLiteral("Q:");
    l.addcatalogue(QStringLiteral("C4;C1"));
    EXPECT_EQ(l.inapplication, QStringLiteral("Q:#C4;C1"));
    // Adding a catalogue that is already listed changes nothing, neither a second entry nor the
    // order.
    l.addcatalogue(QStringLiteral("C1"));
    EXPECT_EQ(l.inapplication, QStringLiteral("Q:#C4;C1"));
    l.setcatalogues({"A", "B"}, {"Z"});
    QStringList in, out;
    l.getcatalogues(in, out);
    EXPECT_EQ(in, (QStringList{"A", "B"}));
    EXPECT_EQ(out, (QStringList{"Z"}));
    // Both lists are replaced, not added to, and an empty one writes no entry.
    l.setcatalogues({}, {"Z"});
    EXPECT_EQ(l.inapplication, QStringLiteral("Q:!Z"));
    l.clearcatalogue();
    // The colon after Q goes as well, and the flag is still found because the last entry needs
    // none.
    EXPECT_EQ(l.inapplication, QStringLiteral("Q"));
    EXPECT_TRUE(l.UseinQuarendel());
}

TEST(LensItem, ClearResetsEveryFieldAndCopyGoesThroughTheLine)
{
    lens_detaildefn l;
    l.lensdecode(QStringLiteral("L1,CR39,Clear,,,\"Desc, with comma\",,,,,1.5,1,O,,,,,,Fam,Q,5,C7"));
    EXPECT_EQ(l.indescrip, QStringLiteral("Desc, with comma"));
    lens_detaildefn copy;
    copy.Copyfrom(l);
    EXPECT_EQ(copy.lensencode(), l.lensencode());
    l.clear();
    EXPECT_EQ(l.inframefamily, QString());
    EXPECT_EQ(l.inapplication, QString());
    EXPECT_EQ(l.indays, QString());
    EXPECT_EQ(l.incolourcode, QString());
    // A cleared item has remote edge on, while decoding an empty line leaves it off, so the two
    // are not the same starting state.
    EXPECT_TRUE(l.inremoteedge);
    // A numeric remote-edge setting other than 1 or 2 leaves no family of an earlier line.
    l.lensdecode(QStringLiteral("L2,,,,,,,,,,,,,,,,,,Fam"));
    l.lensdecode(QStringLiteral("L3,,,,,,,,,,,,,,,,,,7"));
    // The 7 is neither a family name nor a known setting. Without the reset, "Fam" from the line
    // before would remain.
    EXPECT_EQ(l.inframefamily, QString());
    EXPECT_FALSE(l.inremoteedge);
}

TEST(LensItem, SimpleDecodeTouchesOnlyItsFields)
{
    lens_detaildefn l;
    l.indays = QStringLiteral("3");
    // Blanks around a field are trimmed and quoted commas kept, as the material and the code show.
    l.simplelensdecode(QStringLiteral("\"L 1\", CR39 ,Clear,,,\"Desc, x\",,,,,1.5,1,O,,,,,,RE:Fam"));
    EXPECT_EQ(l.incode, QStringLiteral("L 1"));
    EXPECT_EQ(l.inmaterial, QStringLiteral("CR39"));
    EXPECT_EQ(l.inmanuf, QStringLiteral("General"));
    // The "RE:" stays in the family here; the full decode takes it off and sets the remote edge
    // flag.
    EXPECT_EQ(l.inframefamily, QStringLiteral("RE:Fam"));
    EXPECT_EQ(l.indays, QStringLiteral("3"));
    // The line has an index of 1.5, but the simple decode does not read it and leaves the field
    // empty.
    EXPECT_EQ(l.inrefindex, QString());
}
