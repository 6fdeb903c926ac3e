// The RxPO order file of an order against a hand-made golden file: UTF-8 XML, dates DD/MM/YY
// whatever the locale, the name returned only for a written file, the order left as it was.

#include "orderfiles/xml/qvldvi.h"

#include "foundation/conversions.h"
#include "orderfiles/edi/edifixture.h"

#include <QFileInfo>
#include <QXmlStreamReader>

namespace
{

using edifixture::enginefixture;
using edifixture::golden;
using edifixture::readbytes;

// Order with its own mapping and output folders, shared by the tests below. The field values set
// at the end come after progorder(), so they have the last word over whatever that call puts into
// the order.
struct rxfixture : enginefixture {
    QString mapfolder;
    QString xmlfolder;
    rxfixture()
    {
        mapfolder = dir.filePath(QStringLiteral("dvi"));
        xmlfolder = dir.filePath(QStringLiteral("xml"));
        QDir().mkpath(mapfolder);
        QDir().mkpath(xmlfolder);
        // The mapping must be on disk before a tQVLDVIObj is constructed, because the constructor
        // loads it. mapfolder has no trailing slash, so the file name brings its own.
        savelisttofile({QStringLiteral("Code,Type,Mat,Style,Color,Treatment,Descrip"),
                        QStringLiteral("PAL1,L,PLAS,PROG,CLR,,Prog lens")},
                       mapfolder + QStringLiteral("/DVI.CSV"));
        progorder();
        engine->omafile->omastr.clear();
        inp().frametypecode = 1;
        inp().framename = QStringLiteral("KESTLE Aviator");
        inp().jobnum = QStringLiteral("J7");
        inp().rvprism = QStringLiteral("2.00"), inp().rvprismdir = QStringLiteral("UP");
        inp().lhprism = QStringLiteral("1.00"), inp().lhprismdir = QStringLiteral("IN");
    }
};

// True when the bytes parse as XML to the end and are valid UTF-8. The round trip catches bad
// bytes: a lone FC decodes to U+FFFD, which encodes back as EF BF BD and no longer matches.
bool wellformed(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    // atEnd() also turns true on a parse error, so the loop ends on broken input and hasError()
    // tells the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError() && QString::fromUtf8(bytes).toUtf8() == bytes;
}

TEST(RxPOFile, OrderGivesTheGoldenFileWhateverTheLocale)
{
    rxfixture f;
    FormatGlobalsScope formats;
    monthfirst = true; // a locale that writes the month first
    programdateseparator = QLatin1Char('-');
    programdecimalmark = QLatin1Char(',');
    // Snapshot taken before the call; the comparison further down shows that making the file
    // changes nothing in the order.
    const QStringList before = f.orderstate();
    tQVLDVIObj dvi(f.mapfolder, f.xmlfolder);
    const QString name = dvi.makeDVIPrefRXfile(*f.engine, true, true, false);
    ASSERT_EQ(name, f.xmlfolder + QStringLiteral("/J7_tell.xml"));
    const QByteArray bytes = readbytes(name);
    EXPECT_EQ(bytes, golden(QStringLiteral("J7_tell.xml")));
    EXPECT_TRUE(wellformed(bytes));
    EXPECT_EQ(f.orderstate(), before);
    // A second run over the existing file must give the same name and bytes, so nothing may pile
    // up in the object or the file between calls.
    EXPECT_EQ(dvi.makeDVIPrefRXfile(*f.engine, true, true, false), name);
    EXPECT_EQ(readbytes(name), bytes);
    EXPECT_TRUE(f.engine->QVLLoglist.last().endsWith(QStringLiteral("J7_tell.xml TRUE")));
}

TEST(RxPOFile, FrameSizesTheCalculationWroteWithTheUsersMarkGoWithAPoint)
{
    // The calculation driver writes the frame's sizes into the order with the user's decimal mark;
    // the file carries them with "." whatever that mark.
    for (const char mark : {',', '.'}) {
        SCOPED_TRACE(testing::Message() << "decimal mark " << mark);
        // A new fixture for each mark, so the second pass starts from an unchanged order and an
        // empty output folder.
        rxfixture f;
        FormatGlobalsScope formats;
        programdecimalmark = QLatin1Char(mark);
        // With the comma this gives "50,40", which must come out as 50.40; with the point the text
        // is already in the file's form.
        f.inp().framea = QStringLiteral("50") + QLatin1Char(mark) + QStringLiteral("40");
        f.inp().framedbl = QStringLiteral("18") + QLatin1Char(mark) + QStringLiteral("50");
        tQVLDVIObj dvi(f.mapfolder, f.xmlfolder);
        const QByteArray bytes = readbytes(dvi.makeDVIPrefRXfile(*f.engine, true, true, false));
        // The one framedbl value is expected in two elements, DBL and Bridge.
        for (const char *element : {"<EyeSize>50.40</EyeSize>", "<DBL>18.50</DBL>", "<Bridge>18.50</Bridge>"})
            EXPECT_TRUE(bytes.contains(element)) << element << "\n" << bytes.toStdString();
    }
}

TEST(RxPOFile, NamesOutsideAsciiThicknessAndAFileThatCannotBeWritten)
{
    rxfixture f;
    // The value's own "+" stays and the file puts "+RE" after it, hence the double plus expected
    // below. The non-ASCII letter becomes a numeric reference and the angle brackets become
    // entities.
    f.inp().jobreference = QStringLiteral("Zoë <1>+");
    f.inp().rcent = QStringLiteral("2.0");
    f.inp().redge = QStringLiteral("4.5");
    tQVLDVIObj dvi(f.mapfolder, f.xmlfolder);
    QString name = dvi.makeDVIPrefRXfile(*f.engine, true, false, true);
    ASSERT_FALSE(name.isEmpty());
    const QByteArray bytes = readbytes(name);
    EXPECT_TRUE(wellformed(bytes));
    EXPECT_TRUE(bytes.contains("<Name>Zo&#235; &lt;1&gt;++RE</Name>"));
    // The edge thickness takes the place of the centre thickness.
    EXPECT_TRUE(bytes.contains("<Thick Form=\"E\">4.5</Thick>"));
    EXPECT_FALSE(bytes.contains("<Lens Eye=\"L\""));

    // The parent folder "missing" does not exist, so the file cannot be created. The caller learns
    // this from the empty name, and the log line ends in FALSE instead of TRUE.
    tQVLDVIObj nowhere(f.mapfolder, f.dir.filePath(QStringLiteral("missing/xml")));
    EXPECT_TRUE(nowhere.makeDVIPrefRXfile(*f.engine, true, true, false).isEmpty());
    EXPECT_TRUE(f.engine->QVLLoglist.last().endsWith(QStringLiteral("J7_tell.xml FALSE")));
}

TEST(RxPOFile, AJobNumberNamesAFileInTheFolder)
{
    rxfixture f;
    f.inp().jobnum = QStringLiteral("../../J7");
    tQVLDVIObj dvi(f.mapfolder, f.xmlfolder);
    const QString name = dvi.makeDVIPrefRXfile(*f.engine, true, true, false);
    // Each of the six characters in "../../" becomes an underscore, which keeps the file inside
    // xmlfolder. Only the file name is changed: RxNum still carries the job number as entered.
    EXPECT_EQ(name, f.xmlfolder + QStringLiteral("/______J7_tell.xml"));
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_TRUE(readbytes(name).contains("<RxNum>../../J7</RxNum>"));
}

} // namespace
