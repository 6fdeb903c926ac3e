/*
 * Compares two ways of cutting a delimited line: splitline, which returns a list of strings, and
 * splitspans with setfield, which copies one field at a time out of the original line. The plain
 * split serves as the reference for quotes, blank fields and an unclosed quote.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/cataloguecodec.h"

using namespace cataloguecodec;

TEST(CatalogueSpans, FieldsFoundInPlaceMatchThePlainSplit)
{
    const char *lines[] = {"a,b,",
                           "a,,c",
                           "\"x,y\",z",
                           "\"say \"\"hi\"\", now\",z",
                           "\"5\" lens, clear\",z",
                           "\"open,ended",
                           "\"\",b",
                           "",
                           ",",
                           ",,x,",
                           "\"\"\"\"",
                           "a,\"b\"\"\",c\"d,e"};
    for (const char *text : lines) {
        SCOPED_TRACE(text);
        const QString line = QString::fromLatin1(text);
        const QStringList fields = splitline(line, QLatin1Char(','));
        fieldspans spans;
        splitspans(line, QLatin1Char(','), spans);
        // Stops here on a mismatch, because the loop below indexes fields and spans by the same
        // position.
        ASSERT_EQ(spans.size(), fields.size());
        // The target keeps its storage from field to field; nothing of a longer field may stay behind.
        QString target = QStringLiteral("a long text held before");
        for (qsizetype i = 0; i < fields.size(); ++i) {
            setfield(target, line, spans, i);
            EXPECT_EQ(target, fields.at(i)) << i;
        }
        // An index one past the last field must empty the target, not leave the previous field in
        // it.
        setfield(target, line, spans, fields.size());
        EXPECT_EQ(target, QString());
    }
}
