/*
 * Checks the XML bulk order file and the text steps behind it. makerheinbulkxml turns a customer
 * code, a job number and comma-separated wholesale lines into an XML file whose tags carry the
 * prefix msg: or dta:. Small functions format its numbers, date and stock codes, while
 * prefixrheinline puts the prefixes on one line of XML and prefixrheinxml does so for a whole
 * file. The file functions return false on failure, and after makerheinbulkxml the global
 * lastfileerror tells success (0) from failure.
 */
#include "orderfiles/xml/qvlrheinbulk.h"
#include "orderfiles/xml/rhein_orderformat.h"

#include "common/testsupport.h"
#include "foundation/fileroutines.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

QByteArray readbytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expects text with bare line feeds; text that already had CR LF would end up with two carriage
// returns per line.
QByteArray withcrlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

} // namespace

// The fixture follows the file's layout line by line: the declaration, the envelope under msg:, the
// sales order under dta: with its namespace attributes, and the header values in the order the
// builder sets them (OrdType first, OrdDate after CustPONum), not their declared order.
TEST(RheinBulkXml, WritesTheOrderAsTheExpectedFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bulk.xml"));
    // Customer, job and wholesale lines. The three lines differ on purpose: one has an extra
    // eighth field, one a single-eye letter, and the last an empty name, "x" for a number, an
    // empty fifth field and a lower-case eye.
    const trheinbulkorder order{QStringLiteral("C100"),
                                QStringLiteral("J55"),
                                {QStringLiteral("AB_CD,Smith,2,-2.25,-0.5,65,B,Stock lens"),
                                 QStringLiteral("AB_CD,Smith,1,-2.25,0.75,65,R"),
                                 QStringLiteral("XY,,x,+1,,70,r")}};
    ASSERT_TRUE(makerheinbulkxml(order, file, QStringLiteral("240315")));
    EXPECT_EQ(lastfileerror, 0);
    EXPECT_EQ(readbytes(file),
              withcrlf(readbytes(testsupport::dataPath(QStringLiteral("orderfiles/xml/rhein_bulk.xml")))));
}

TEST(RheinBulkXml, EmptyWholesaleListLeavesOutTheOrderLinesAndValuesAreEscaped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bulk.xml"));
    // The four-digit date lacks its day, which gives "2024-03-" below, and the empty list must
    // leave no empty OrderLines element behind.
    ASSERT_TRUE(makerheinbulkxml({QStringLiteral("Zoë & Co"), QStringLiteral("<J>"), {}}, file,
                                 QStringLiteral("2403")));
    const QByteArray text = readbytes(file);
    EXPECT_FALSE(text.contains("OrderLines"));
    EXPECT_TRUE(text.contains("          </dta:OrderHeader>\r\n        </dta:SalesOrder>\r\n"));
    EXPECT_TRUE(text.contains("<dta:CustPONum>Zo&#235; &amp; Co-&lt;J&gt;</dta:CustPONum>"));
    EXPECT_TRUE(text.contains("<dta:OrdDate>2024-03-</dta:OrdDate>"));
    // Every byte is ASCII, so the declared UTF-8 holds.
    EXPECT_TRUE(
        std::all_of(text.cbegin(), text.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(RheinBulkXml, AFileThatCannotBeWrittenIsAFailure)
{
    QTemporaryDir dir;
    // The target folder is missing and must stay missing: the function does not create folders on
    // the way.
    EXPECT_FALSE(makerheinbulkxml({}, dir.filePath(QStringLiteral("missing/bulk.xml")), QString()));
    EXPECT_NE(lastfileerror, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

TEST(RheinBulkXml, NumberDateAndStockCodeFormats)
{
    struct row {
        const char *text, *signedvalue, *unsignedvalue;
    };
    // Values are multiplied by 100 and rounded, with halves going to the even number: 0.125 gives
    // 12 and 0.135 gives 14. The signed form puts the sign before three digits and keeps the minus
    // even when the value rounds to zero, so "-0.001" gives "-000". The unsigned form counts a
    // minus within its width of three, so "-0.05" gives "-05". Text that is no number counts as
    // zero.
    const row numbers[] = {
        {"-2.25", "-225", "-225"}, {"0.5", "+050", "050"},    {"12", "+1200", "1200"},
        {"", "+000", "000"},       {"0.75", "+075", "075"},   {"2", "+200", "200"},
        {"0.125", "+012", "012"},  {"0.135", "+014", "014"},  {"-0.05", "-005", "-05"},
        {"abc", "+000", "000"},    {"-0.001", "-000", "000"},
    };
    for (const row &r : numbers) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(bulksignedvalue(QString::fromLatin1(r.text)), QString::fromLatin1(r.signedvalue));
        EXPECT_EQ(bulkunsignedvalue(QString::fromLatin1(r.text)), QString::fromLatin1(r.unsignedvalue));
    }

    // The date is cut into pairs of characters behind a fixed "20"; missing pairs leave their
    // place empty while the dashes stay.
    EXPECT_EQ(bulkorderdate(QStringLiteral("240315")), QStringLiteral("2024-03-15"));
    EXPECT_EQ(bulkorderdate(QStringLiteral("2403")), QStringLiteral("2024-03-"));
    EXPECT_EQ(bulkorderdate(QString()), QStringLiteral("20--"));

    // Code with underscores turned to spaces, then the sixth field, then the fourth and fifth as
    // hundredths. In the first row, AB_CD, 65, -2.25 and -0.5 give "AB CD65-225-050". With R or L,
    // a positive fifth value gets the letter between sign and digits: 0.75 gives "+R075".
    const std::pair<const char *, const char *> codes[] = {
        {"AB_CD,,1,-2.25,-0.5,65,B", "AB CD65-225-050"},
        {"AB_CD,,1,-2.25,0.75,65,R", "AB CD65-225+R075"},
        {"AB_CD,,1,-2.25,0.75,65,L", "AB CD65-225+L075"},
        {"AB_CD,,1,-2.25,0.75,65,r", "AB CD65-225+075"}, // lower case is not an eye
        {"A_B_C,,1,,,,", "A B C+000+000"},
    };
    for (const auto &[line, code] : codes) {
        SCOPED_TRACE(line);
        EXPECT_EQ(bulkstockcode(QString::fromLatin1(line)), QString::fromLatin1(code));
    }
}

TEST(RheinBulkXml, PrefixPassRewritesTagsOnly)
{
    // Start, end and self-closing tags are all prefixed, while indentation, attributes, entities
    // and the XML declaration pass through. A name as plain as "a" gets dta:.
    const std::pair<const char *, const char *> lines[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"    </Req>", "    </msg:Req>"},
        {"  <Dta>", "  <msg:Dta>"},
        {"<OrderLine>", "<dta:OrderLine>"},
        {"</Msg>", "</msg:Msg>"},
        {"</SalesOrder>", "</dta:SalesOrder>"},
        {"<req msg-type=\"x\">", "<msg:req msg-type=\"x\">"},
        {"<Name>a &amp; b &lt;c&gt;</Name>", "<msg:Name>a &amp; b &lt;c&gt;</msg:Name>"},
        {"<CustCodeOrd/>", "<dta:CustCodeOrd/>"},
        {"<a>text<b", "<dta:a>text"}, // an unclosed tag is dropped
        {"plain", "plain"},
    };
    for (const auto &[in, out] : lines) {
        SCOPED_TRACE(in);
        EXPECT_EQ(prefixrheinline(QString::fromLatin1(in)), QString::fromLatin1(out));
    }
    // Start tags of Msg and SalesOrder get the namespace attributes, their own dropped.
    EXPECT_TRUE(prefixrheinline(QStringLiteral("<Msg a=\"1\">"))
                    .startsWith(QStringLiteral("<msg:Msg xsi:schemaLocation=")));
    EXPECT_FALSE(prefixrheinline(QStringLiteral("<Msg a=\"1\">")).contains(QStringLiteral("a=\"1\"")));
    // Only the start tag grows attributes; the end tag of SalesOrder in the table above gets just
    // its prefix.
    EXPECT_TRUE(prefixrheinline(QStringLiteral("<SalesOrder>"))
                    .endsWith(QStringLiteral(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">")));
}

TEST(RheinBulkXml, PrefixPassOwnWriterEndsLinesWithLineFeeds)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.xml"));
    const QString target = dir.filePath(QStringLiteral("out.xml"));
    // savelisttofile ends lines with CR LF, so the check for '\r' below also shows that the
    // source's line ends are not carried over.
    savelisttofile({QStringLiteral("<Msg>"), QStringLiteral("  <Hdr></Hdr>"), QStringLiteral("</Msg>")},
                   source);
    ASSERT_TRUE(prefixrheinxml(source, target, false));
    const QByteArray text = readbytes(target);
    // The first line is left out of this comparison because the Msg start tag carries the long
    // namespace attributes.
    EXPECT_TRUE(text.endsWith("\n  <msg:Hdr></msg:Hdr>\n</msg:Msg>\n"));
    EXPECT_FALSE(text.contains('\r'));
    // A source that cannot be read is a failure and leaves the target as it was.
    const QByteArray before = readbytes(target);
    // The source has to be read before the target is opened for writing, or a failed read would
    // already have emptied the target; this holds for both writers.
    for (const bool listwriter : {true, false}) {
        EXPECT_FALSE(prefixrheinxml(dir.filePath(QStringLiteral("none.xml")), target, listwriter));
        EXPECT_EQ(readbytes(target), before);
    }
    // An unclosed tag at the end of a line is dropped.
    EXPECT_EQ(prefixrheinline(QStringLiteral("<Name>a &lt; b</Name><x")),
              QStringLiteral("<msg:Name>a &lt; b</msg:Name>"));
}
