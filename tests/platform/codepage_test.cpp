/*
 * Tests the conversion between Unicode text and the single-byte Windows code page in both
 * directions. Bytes to text loses nothing, while text to bytes can meet a character without a byte
 * and reports that through the ok flag. isAnsiRepresentable has to agree with that flag.
 */
#include "platform/codepage.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    bool ok = false;
    EXPECT_EQ(toAnsi(text, &ok), all);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(isAnsiRepresentable(text));
}

TEST(CodePage, BytesMapToTheirCharacters)
{
    // The code page assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they map to the
    // control characters of the same number, which keeps the round trip whole.
    const struct {
        unsigned char byte;
        char16_t ch;
    } cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(fromAnsi(QByteArray(1, char(c.byte))), QString(QChar(c.ch)));
        EXPECT_EQ(toAnsiChar(QChar(c.ch)), c.byte);
    }
}

TEST(CodePage, CharactersWithoutAByteBecomeQuestionMarks)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("a\u0100b"), "a?b"},
        {QStringLiteral("\u0080"), "?"}, // a control character that the code page replaced by the euro sign
        {QStringLiteral("x\U0001F600y"), "x?y"}, // one character outside the basic plane: one '?'
        {QStringLiteral("\u20AC5"), "\x80"
                                    "5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts as true, so a loss shows only if toAnsi writes false.
        bool ok = true;
        EXPECT_EQ(toAnsi(c.text, &ok), c.bytes);
        // Holds as long as no case text has a question mark of its own.
        const bool representable = !c.bytes.contains('?');
        EXPECT_EQ(ok, representable);
        EXPECT_EQ(isAnsiRepresentable(c.text), representable);
    }
}
