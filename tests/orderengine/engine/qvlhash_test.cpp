// The stored forms of a secret: digests against published and independently computed vectors, the
// list a login compares with, and comparisons that ignore letter case.

#include "orderengine/engine/qvlhash.h"

#include "foundation/cipher.h"
#include "platform/clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The message is a byte array so that long inputs can be built by repetition. The digest is in
// lower-case hex, the way toHex writes it.
struct digestcase {
    QByteArray message;
    const char *sha512t256hex;
};

// SHA-512 works on blocks of 128 bytes and pads with at least one byte plus a 16-byte length. A
// message of 111 bytes fills one block exactly (111 + 1 + 16 = 128), 112 bytes spill into a
// second, and 239 and 240 repeat the same step between two blocks and three.
TEST(Sha512t256, MatchesTheStandardVectorsAndEveryPaddingBoundary)
{
    // The three literals join into one message of 112 bytes, the shortest length that needs a
    // second block.
    const QByteArray two = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqk"
                           "lmnopqrlmnopqrsmnopq"
                           "rstnopqrstu";
    // The first three are the published vectors; the others were computed with another implementation
    // and sit where the length field fits, just fits or needs a second block.
    const digestcase cases[] = {
        {"", "c672b8d1ef56ed28ab87c3622c5114069bdd3ad7b8f9737498d0c01ecef0967a"},
        {"abc", "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23"},
        {two, "3928e184fb8690f840da3988121d31be65cb9d3ef83ee6146feac861e19b563a"},
        {QByteArray(111, 'a'), "0239e429f98d0ed61ee8e2a7c30afe98c1c3a80ce5dff62a107e9c538f7632ce"},
        {QByteArray(112, 'a'), "9216b5303edb66504570bee90e48ea5beaa5e9fe9f760bbd3e0460559fc005f6"},
        {QByteArray(127, 'a'), "2fe3b2a6ee7e12f6fe4ba82166541ad9b4ed882c493581cbe300d68f3757b778"},
        {QByteArray(128, 'a'), "b88f97e274f9c1d49f181c8cbd01a9c74930ad055a46ac4499a1d601f1c80bf2"},
        {QByteArray(129, 'a'), "fb9035c9009ed4a60e37510339ebdb1c771339f30aa581d5dea3690a524c23f1"},
        {QByteArray(239, 'a'), "78d0a1b37aaad84c89fff13cbe3cd3d1025bcdb648268f9102b7e7032bea7d2a"},
        {QByteArray(240, 'a'), "d48a4d53397b38ab4e771d781c98ac6b86712dff2a664cfd1f27c7ca40f8ce37"},
    };
    for (const digestcase &c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(sha512t256(c.message).toHex(), QByteArray(c.sha512t256hex));
    }
}

TEST(QVLHash, FormsOfASecret)
{
    // The two old forms come in upper-case hex, the secure one in lower case; its value is the
    // digest of "abc" from the vectors above.
    EXPECT_EQ(TQVLHash::MD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(TQVLHash::SHA1("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(TQVLHash::SHA2("abc"), "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23");

    // Letters outside 7-bit ASCII hash as "?" in the old forms, as UTF-8 in the secure one.
    const QString accented = QString::fromUtf8("caf\xC3\xA9");
    EXPECT_EQ(TQVLHash::MD5(accented), TQVLHash::MD5("caf?"));
    EXPECT_EQ(TQVLHash::SHA1(accented), TQVLHash::SHA1("caf?"));
    EXPECT_EQ(TQVLHash::SHA2(accented), "2fb04f36ee2d403f94bdaa5c7276366fc48d84ec109269125dd772640923946e");
    // Secrets that fall together in the old forms, because a letter became "?", stay apart in the
    // secure one.
    EXPECT_NE(TQVLHash::SHA2(accented), TQVLHash::SHA2("caf?"));
}

// Hashed gives the enciphered form, MD5, SHA1, the plain text and SHA2. MakeAll gives four forms,
// without SHA2 and with the plain text before SHA1, so an index into one list does not fit the
// other.
TEST(QVLHash, HashedHoldsEveryAcceptedFormInOrder)
{
    TQVLHash hash;
    hash.setPlainValue("Secret1");
    EXPECT_EQ(hash.Hashed(), QStringList({encrypttohex("Secret1"), TQVLHash::MD5("Secret1"),
                                          TQVLHash::SHA1("Secret1"), "Secret1", TQVLHash::SHA2("Secret1")}));
    EXPECT_EQ(hash.MakeAll("Secret1"), QStringList({encrypttohex("Secret1"), TQVLHash::MD5("Secret1"),
                                                    "Secret1", TQVLHash::SHA1("Secret1")}));

    // An empty secret leaves the forms of the last one.
    hash.setPlainValue(QString());
    EXPECT_EQ(hash.Hashed().size(), 5);
    EXPECT_TRUE(hash.InList("secret1"));

    // With the first argument false the plain text is left out of the list. InList compares what
    // was typed as it stands and does not hash it, so the plain secret no longer matches.
    TQVLHash noplain(false, false);
    noplain.setPlainValue("Secret1");
    EXPECT_EQ(noplain.Hashed().size(), 4);
    EXPECT_FALSE(noplain.InList("Secret1"));
}

TEST(QVLHash, InListTable)
{
    TQVLHash hash;
    TQVLHash secure(true, true);
    hash.setPlainValue("Secret1");
    secure.setPlainValue("Secret1");
    // Expected answers for one typed text: from a default hash, and from one made with the second
    // argument true, which accepts the SHA2 form alone, in either letter case.
    struct incase {
        QString typed;
        bool ordinary;
        bool forcesecure;
    };
    const incase cases[] = {
        {"Secret1", true, false},
        {"sECRET1", true, false},
        {TQVLHash::MD5("Secret1").toLower(), true, false},
        {TQVLHash::SHA1("Secret1"), true, false},
        {encrypttohex("Secret1").toLower(), true, false},
        {TQVLHash::SHA2("Secret1"), true, true},
        {TQVLHash::SHA2("Secret1").toUpper(), true, true},
        {"Secret", false, false},
        {"Secret12", false, false},
        {QString(), false, false},
    };
    for (const incase &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // "sECRET1" matches through the plain entry, compared without regard to case; its digests
        // would differ from those of "Secret1".
        EXPECT_EQ(hash.InList(c.typed), c.ordinary);
        EXPECT_EQ(secure.InList(c.typed), c.forcesecure);
    }
    EXPECT_FALSE(TQVLHash().InList("anything")); // nothing set, nothing matches
}

TEST(QVLHash, ASecretTheCipherRefusesHasNoEncipheredForm)
{
    // Two such secrets would otherwise share the cipher's failure marker as a form.
    const QString greek = QString::fromUtf8("\xCE\xB1\xCE\xB2\xCE\xB3");
    TQVLHash hash;
    hash.setPlainValue(greek);
    // Four of the usual five: the enciphered form is left out rather than stored as the marker.
    EXPECT_EQ(hash.Hashed().size(), 4);
    EXPECT_FALSE(hash.InList(QString::fromLatin1(cipherfailuremarker)));
    EXPECT_TRUE(hash.MakeEnc(greek).isEmpty());
}

TEST(QVLHash, TokenForTheHourAndFileDigest)
{
    // At 09:05 on 7 March 2026 the token text is the name and 26030709: year, month, day and hour
    // in two digits each. The minutes are left out, so the token stays the same until the hour
    // changes.
    platform::FakeClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
    platform::ClockOverride guard(clock);
    EXPECT_EQ(TQVLHash().MakeMD5Token("anna"), TQVLHash::MD5("anna26030709"));

    QTemporaryDir dir;
    QFile f(dir.filePath("some.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    // Closing flushes the buffered bytes; before that the digest could be taken of an empty file.
    f.close();
    EXPECT_EQ(TQVLHash().HashFile(f.fileName()), "900150983CD24FB0D6963F7D28E17F72");
    const QString missing = TQVLHash().HashFile(dir.filePath("missing.bin"));
    EXPECT_FALSE(missing.isEmpty());
    // A failure comes back as text, not as an empty string, and its length keeps it from passing
    // for the 32 characters of an MD5 digest.
    EXPECT_NE(missing.size(), 32);
}

// Folding case by setting one bit everywhere would be wrong: "[" is 0x5B and "{" is 0x7B, 0x20
// apart just like "A" and "a". The unequal lengths are tried both ways round, so a text that
// merely begins with the other does not match.
TEST(QVLHash, SecretComparisonIgnoresAsciiCaseOnly)
{
    EXPECT_TRUE(secretequalnocase("AbC", "aBc"));
    EXPECT_FALSE(secretequalnocase("abc", "abcd"));
    EXPECT_FALSE(secretequalnocase("abcd", "abc"));
    EXPECT_FALSE(secretequalnocase("abc", "abd"));
    EXPECT_TRUE(secretequalnocase(QString(), QString()));
    // "[" and "{" differ by the same bit as a letter's case.
    EXPECT_FALSE(secretequalnocase("[", "{"));
}

} // namespace
