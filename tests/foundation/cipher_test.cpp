#include "foundation/cipher.h"

#include "common/testsupport.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QByteArray allbytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.append(static_cast<char>(b));
    }
    return bytes;
}

QByteArray builtinkey()
{
    return QByteArrayLiteral("Pell Grove Marten");
}

} // namespace

// Worked by hand from the algorithm, for the built-in key "Pell Grove Marten" (17 bytes), size 32:
// - Expanded key, fresh box (Matrix all 0): key[i] = low byte of (e * g + i), e = phrase[i mod 17],
//   g = phrase[((i + 11) | 31) mod 17] = phrase[14] 't' (116) for i <= 20, phrase[12] 'a' (97) after.
//   key[0] = 'P' 80 * 116 + 0 = 9280 = 0x2440 -> 0x40; key[21] = ' ' 32 * 97 + 21 = 3125 -> 0x35.
// - KeyCS = sum of the 32 key bytes (4151) mod 256 = 55.
// - Column 0, first value: j = 0, a = 11, so s = sum(key) + 32 * 11 = 4503 mod 256 = 151 (0x97).
//   The search never reaches 128: after 255 values it cycles, so 128 takes the last place (row 255).
// - Columns: k = 21 is the first shift to land on column 55: c = 22, key[(21 + 37 + 22) mod 32] =
//   key[16] = 0xE8 (232), (232 + 22 + 55) mod 255 + 1 = 55. So Matrix[r][55] = column0[(r + 21) mod 256].
// - A one-byte text is only step 1 of Encrypt: d0 -> Matrix[d0][KeyCS] = column0[(d0 + 21) mod 256]:
//   0xEB -> column0[0] = 0x97, and 0xEA -> column0[255] = 0x80.
TEST(cipher, fixedvectorsworkedbyhand)
{
    THBox box;
    ASSERT_TRUE(box.Init(false, true, builtinkey(), 32));
    ASSERT_EQ(box.Key().size(), 32);
    EXPECT_EQ(static_cast<std::uint8_t>(box.Key()[0]), 0x40);
    EXPECT_EQ(static_cast<std::uint8_t>(box.Key()[21]), 0x35);
    EXPECT_EQ(box.KeyCS(), 55);
    EXPECT_EQ(box.Matrix(0, 0), 151);
    EXPECT_EQ(box.Matrix(255, 0), 128);
    EXPECT_EQ(box.Matrix(0, 55), box.Matrix(21, 0));

    EXPECT_EQ(encrypttohex(QString(QChar(0xEB))), QStringLiteral("97"));
    EXPECT_EQ(encrypttohex(QString(QChar(0xEA))), QStringLiteral("80"));
    EXPECT_EQ(decryptfromhex(QStringLiteral("97")), QString(QChar(0xEB)));
    EXPECT_EQ(decryptfromhex(QStringLiteral("80")), QString(QChar(0xEA)));
}

// Longer texts, from an independent re-computation of the same algorithm; they pin the chained
// passes (forward, last byte with KeyCS xor 0x55, backward).
TEST(cipher, fixedlongervectors)
{
    EXPECT_EQ(encrypttohex(QStringLiteral("AB")), QStringLiteral("B0D3"));
    EXPECT_EQ(encrypttohex(QStringLiteral("Orbilex")), QStringLiteral("C267F6C2C1AFF2"));
    EXPECT_EQ(decryptfromhex(QStringLiteral("c267f6c2c1aff2")), QStringLiteral("Orbilex"));
}

TEST(cipher, roundtripkeepseverycode)
{
    const QString texts[] = {QString(), QStringLiteral("x"), QStringLiteral("s3cret pass=word;"),
                             bytestotext(allbytes()), QString(3000, QChar(0xE9))};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.size());
        bool ok = false;
        const QString hex = encrypttohex(text, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(hex.size(), 2 * text.size());
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(decryptfromhex(hex), text);
    }
}

TEST(cipher, refusescharactersabove255)
{
    bool ok = true;
    QString error;
    const QString text = QStringLiteral("pass\u20ACword");
    EXPECT_EQ(encrypttohex(text, &ok, &error), QLatin1String(cipherfailuremarker));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QLatin1String("pass"))); // never quotes the secret

    EXPECT_EQ(texttobytes(text, &ok), QByteArrayLiteral("pass?word"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(texttohex(QStringLiteral("\u0100"), &ok), QStringLiteral("3F"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(texttohex(QStringLiteral("A\u00FF"), &ok), QStringLiteral("41FF"));
    EXPECT_TRUE(ok);
}

TEST(cipher, hexconversions)
{
    EXPECT_EQ(hextotext(QStringLiteral("41ff4")), QStringLiteral("A\u00FF"));   // odd last ignored
    EXPECT_EQ(hextotext(QStringLiteral("G1zz")), QString(QChar(1)) + QChar(0)); // non-hex counts 0
    EXPECT_EQ(hexcharvalue(QLatin1Char('b')), 11);
    EXPECT_EQ(hexcharvalue(QLatin1Char('F')), 15);
    EXPECT_EQ(hexcharvalue(QLatin1Char('g')), 0);
    EXPECT_EQ(hexdigitchar(10), QLatin1Char('A'));
    {
        testsupport::ExpectLog guard(QStringLiteral("hex char error"));
        EXPECT_EQ(hexdigitchar(16), QLatin1Char('0'));
    }
    // A stored value that is not hexadecimal still deciphers (to a meaningless text) without harm.
    EXPECT_EQ(decryptfromhex(QStringLiteral("zz")).size(), 1);
}

TEST(cipher, boxpassesanddiffusion)
{
    THBox box;
    EXPECT_FALSE(box.Active());
    EXPECT_FALSE(box.Init(false, true, QByteArray(), 32)); // an empty key is refused
    EXPECT_FALSE(box.Active());
    ASSERT_TRUE(box.Init(false, true, QByteArrayLiteral("another key"), 20));
    EXPECT_TRUE(box.Active());

    for (int b = 0; b < 256; ++b) {
        QByteArray out, back;
        box.Encrypt(QByteArray(1, static_cast<char>(b)), out);
        box.Decrypt(out, back);
        ASSERT_EQ(back, QByteArray(1, static_cast<char>(b)));
    }

    const QByteArray src = QByteArrayLiteral("0123456789abcdef");
    QByteArray changed = src;
    changed[changed.size() - 1] = 'g';
    QByteArray a, b;
    box.Encrypt(src, a);
    box.Encrypt(changed, b);
    EXPECT_EQ(src, QByteArrayLiteral("0123456789abcdef")); // the source is left alone
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_NE(a[i], b[i]) << "byte " << i;
    }

    QByteArray untouched = QByteArrayLiteral("keep");
    box.Encrypt(QByteArray(), untouched);
    box.Decrypt(QByteArray(), untouched);
    EXPECT_EQ(untouched, QByteArrayLiteral("keep"));
}

TEST(cipher, degenerateandrandomkeysstillbuildlatinsquares)
{
    // An all-zero key and a random source stuck on one value would search for ever.
    THBox zero;
    EXPECT_TRUE(zero.Init(false, true, QByteArray(16, '\0'), 16));
    THBox shortsize;
    EXPECT_TRUE(shortsize.Init(false, true, QByteArrayLiteral("abc"), 3));
    EXPECT_EQ(shortsize.Key().size(), 16);

    platform::setRandomSource([](int) { return 7; });
    THBox stuck;
    EXPECT_TRUE(stuck.Init(true, true, builtinkey(), 32));
    platform::setRandomSource({});

    platform::setRandomSeed(12345);
    THBox random;
    EXPECT_TRUE(random.Init(true, true, builtinkey(), 32));
    const QByteArray text = QByteArrayLiteral("random square");
    QByteArray out, back;
    random.Encrypt(text, out);
    random.Decrypt(out, back);
    EXPECT_EQ(back, text);
}

TEST(cipher, streamsworkinblocks)
{
    THBox box;
    ASSERT_TRUE(box.Init(false, false, builtinkey(), 32));
    QByteArray plain;
    for (int i = 0; i < 2500; ++i) {
        plain.append(static_cast<char>(i * 7));
    }
    QBuffer in(&plain);
    QByteArray cipher;
    QBuffer out(&cipher);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(box.EncryptStream(in, out, plain.size()), 2500);
    out.close();

    // Each 1024-byte block is enciphered by itself.
    QByteArray third;
    box.Encrypt(plain.mid(2048), third);
    EXPECT_EQ(cipher.mid(2048), third);

    QBuffer cin(&cipher);
    QByteArray back;
    QBuffer bout(&back);
    ASSERT_TRUE(cin.open(QIODevice::ReadOnly));
    ASSERT_TRUE(bout.open(QIODevice::WriteOnly));
    EXPECT_EQ(box.DecryptStream(cin, bout, 5000), 2500); // the input ends first
    EXPECT_EQ(back, plain);
}

TEST(cipher, savedsquarereloads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    THBox box;
    ASSERT_TRUE(box.Init(false, false, builtinkey(), 32));
    const QString path = dir.filePath(QStringLiteral("square.bin"));
    ASSERT_TRUE(box.SaveMatrix(path));
    EXPECT_EQ(QFileInfo(path).size(), 65536);

    THBox loaded;
    ASSERT_TRUE(loaded.InitFromFile(path, box.Key()));
    EXPECT_TRUE(loaded.Active());
    EXPECT_EQ(loaded.Key(), box.Key());
    EXPECT_EQ(loaded.KeyCS(), 0); // not taken from the file
    for (int v = 0; v < 256; v += 17) {
        EXPECT_EQ(loaded.Matrix_1(box.Matrix(v, 55), 55), v);
    }

    QString error;
    EXPECT_FALSE(box.SaveMatrix(dir.filePath(QStringLiteral("missing/square.bin")), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString shortfile = dir.filePath(QStringLiteral("short.bin"));
    QFile f(shortfile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(allbytes());
    f.close();
    THBox refused;
    EXPECT_FALSE(refused.InitFromFile(shortfile, builtinkey(), &error));
    EXPECT_FALSE(refused.Active());

    // Rows that are all the same value: no column is a permutation.
    const QString flat = dir.filePath(QStringLiteral("flat.bin"));
    QFile g(flat);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray(65536, 'x'));
    g.close();
    EXPECT_FALSE(refused.InitFromFile(flat, builtinkey(), &error));
    EXPECT_FALSE(refused.Active());
    EXPECT_FALSE(refused.InitFromFile(dir.filePath(QStringLiteral("none.bin")), builtinkey(), &error));
}

TEST(cipher, serverplaceholdertokens)
{
    setserverpasswords({});
    EXPECT_EQ(resolveserverpassword(QStringLiteral("{web.example.test}")),
              QStringLiteral("{web.example.test}"));
    EXPECT_EQ(resolveserverpassword(QString()), QString());

    setserverpasswords({{QStringLiteral("{web.example.test}"), QStringLiteral("pw-one")},
                        {QStringLiteral("plainword"), QStringLiteral("never")}});
    EXPECT_EQ(resolveserverpassword(QStringLiteral("{WEB.Example.TEST}")), QStringLiteral("pw-one"));
    EXPECT_EQ(resolveserverpassword(QStringLiteral("plainword")), QStringLiteral("plainword"));
    EXPECT_EQ(resolveserverpassword(QStringLiteral("{web.example.test} ")),
              QStringLiteral("{web.example.test} "));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("servers.ini"));
    {
        platform::IniFile ini(path);
        ASSERT_TRUE(ini.writeString(QStringLiteral("ServerPasswords"), QStringLiteral("{db.example.test}"),
                                    encrypttohex(QStringLiteral("pw-two"))));
        ASSERT_TRUE(ini.writeString(QStringLiteral("ServerPasswords"), QStringLiteral("nobraces"),
                                    encrypttohex(QStringLiteral("x"))));
    }
    EXPECT_EQ(loadserverpasswords(path), 1);
    EXPECT_EQ(resolveserverpassword(QStringLiteral("{DB.example.test}")), QStringLiteral("pw-two"));
    EXPECT_EQ(resolveserverpassword(QStringLiteral("{web.example.test}")),
              QStringLiteral("{web.example.test}"));
    setserverpasswords({});
}
