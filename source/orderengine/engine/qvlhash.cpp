/*
 * Computes password and token digests and decides whether a typed text matches a secret held as
 * plain text, digest or enciphered hexadecimal. The free functions compare one stored or known
 * secret with one typed text; digestmatches serves both directions and takes its digests from the
 * static methods of TQVLHash. A TQVLHash object works in two steps: setPlainValue fills pHashed
 * with the accepted forms of a value, and InList then looks a text up in that list. Comparisons
 * collect differences over the whole text instead of stopping at the first one.
 */
#include "orderengine/engine/qvlhash.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "platform/clock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

#include <array>
#include <cstdint>

namespace
{

// ---- SHA-512 family (FIPS 180-4) ----------------------------------------------------------------------
// Qt offers SHA-512 but not its truncated variants, whose initial values differ; so the compression
// runs here.

constexpr std::array<std::uint64_t, 80> sha512k = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// The initial values of SHA-512/256.
constexpr std::array<std::uint64_t, 8> sha512t256init = {
    0x22312194FC2BF72CULL, 0x9F555FA3C84C64C2ULL, 0x2393B86B6F53B151ULL, 0x963877195940EABDULL,
    0x96283EE2A88EFFE3ULL, 0xBE5E1E2553863992ULL, 0x2B0199FC2C85B8AAULL, 0x0EB72DDC81C52CA2ULL};

// n must lie between 1 and 63: with 0 the left shift would be by 64, which is undefined for a
// 64-bit value.
constexpr std::uint64_t rotr(std::uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

// Folds one 128-byte block into h. The caller passes the same h for each block in message order,
// because the result of one block is the starting state of the next. All additions wrap modulo
// 2^64, as the algorithm requires.
void sha512block(std::array<std::uint64_t, 8> &h, const unsigned char *block)
{
    std::array<std::uint64_t, 80> w{};
    for (int t = 0; t < 16; ++t) {
        // Words are read big-endian whatever the host's byte order: the bytes 61 62 63 80 followed
        // by four zeros give 0x6162638000000000.
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | block[t * 8 + i];
        w[t] = v;
    }
    // The 16 message words are stretched to 80, each new one built from words 2, 7, 15 and 16
    // places back, so t has to rise.
    for (int t = 16; t < 80; ++t) {
        const std::uint64_t s0 = rotr(w[t - 15], 1) ^ rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
        const std::uint64_t s1 = rotr(w[t - 2], 19) ^ rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // Here k is the eighth working variable; the round constants are in sha512k.
    std::uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int t = 0; t < 80; ++t) {
        const std::uint64_t t1 =
            k + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + ((e & f) ^ (~e & g)) + sha512k[t] + w[t];
        const std::uint64_t t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from k up to a, so that each variable takes its neighbour's old value;
        // another order would overwrite values still needed.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

// One byte per UTF-16 unit: 7-bit units as themselves, any other as "?".
QByteArray sevenbitbytes(const QString &s)
{
    QByteArray bytes;
    bytes.reserve(s.size());
    for (const QChar c : s)
        bytes.append(c.unicode() <= 127 ? static_cast<char>(c.unicode()) : '?');
    return bytes;
}

// Lowers a to z by 32, so 0x66 becomes 0x46. The result is narrowed to char, so callers pass units
// below 128.
char asciiupper(char16_t c)
{
    return static_cast<char>(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
}

} // namespace

// Returns the 32 raw digest bytes, not hexadecimal. Whole blocks are hashed straight from data;
// the remainder goes through a padded copy, which also covers empty input.
QByteArray sha512t256(const QByteArray &data)
{
    std::array<std::uint64_t, 8> h = sha512t256init;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    qsizetype pos = 0;
    for (; size - pos >= 128; pos += 128)
        sha512block(h, bytes + pos);

    // Padding: 0x80, zeros, and the length in bits as a 128-bit big-endian number.
    std::array<unsigned char, 256> tail{};
    // The loop above leaves at most 127 bytes, so the 0x80 mark still falls inside the first 128
    // bytes of tail.
    const qsizetype rest = size - pos;
    std::copy(bytes + pos, bytes + size, tail.begin());
    tail[rest] = 0x80;
    // The mark and the length field need 17 bytes. A rest of 111 just fits one block (111 + 17 =
    // 128); a rest of 112 needs a second.
    const qsizetype tailsize = rest + 1 + 16 <= 128 ? 128 : 256;
    const auto bits = static_cast<std::uint64_t>(size) * 8;
    // Multiplying by 8 pushes the top three bits out of the 64-bit value; they belong in the upper
    // half of the length.
    const auto high = static_cast<std::uint64_t>(size) >> 61;
    for (int i = 0; i < 8; ++i) {
        tail[tailsize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
        tail[tailsize - 9 - i] = static_cast<unsigned char>(high >> (8 * i));
    }
    sha512block(h, tail.data());
    if (tailsize == 256)
        sha512block(h, tail.data() + 128);

    QByteArray digest;
    digest.reserve(32);
    // Truncation to 256 bits: the first four of the eight state words are written out, high byte
    // first.
    for (int word = 0; word < 4; ++word)
        for (int i = 7; i >= 0; --i)
            digest.append(static_cast<char>(h[word] >> (8 * i)));
    return digest;
}

// Ignores case for ASCII letters only; other units must be identical. This lets upper-case and
// lower-case hexadecimal digests compare equal.
bool secretequalnocase(const QString &a, const QString &b)
{
    // Every unit of the longer text is visited whatever the outcome.
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths count as a difference from the start. Without this, a text ending in a NUL
    // unit would equal the same text without it, since missing units are read as 0.
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = i < a.size() ? a.at(i).unicode() : 0;
        const char16_t cb = i < b.size() ? b.at(i).unicode() : 0;
        const char16_t ua = ca < 128 ? static_cast<char16_t>(asciiupper(ca)) : ca;
        const char16_t ub = cb < 128 ? static_cast<char16_t>(asciiupper(cb)) : cb;
        diff |= static_cast<unsigned>(ua ^ ub);
    }
    return diff == 0;
}

// The exact counterpart of secretequalnocase, for plain secrets, where case matters.
bool secretequal(const QString &a, const QString &b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = i < a.size() ? a.at(i).unicode() : 0;
        const char16_t cb = i < b.size() ? b.at(i).unicode() : 0;
        diff |= static_cast<unsigned>(ca ^ cb);
    }
    return diff == 0;
}

namespace
{

// Guards the MD5 and SHA-1 forms: "é" and "?" hash alike there, so a secret with such characters
// would also match texts that differ from it.
bool sevenbit(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 127)
            return false;
    return true;
}

bool hexdigits(const QString &s)
{
    for (const QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// Tells whether stored looks like the enciphered form, given plain, the result of deciphering it.
// Lower-case hexadecimal is refused, so a stored "abcd" is still compared as a plain password,
// while "ABCD" is not if it deciphers to printable text.
bool enciphered(const QString &stored, const QString &plain)
{
    if (stored.size() % 2 != 0 || plain.isEmpty())
        return false;
    for (const QChar c : stored)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    for (const QChar c : plain)
        if (!c.isPrint())
            return false;
    return true;
}

// True when typed is a digest form of the secret that a login accepts: MD5 and SHA-1 only for a 7-bit secret
// (they hash every other character as "?"), SHA-512/256 always.
bool digestmatches(const QString &secret, const QString &typed)
{
    bool found = secretequalnocase(TQVLHash::SHA2(secret), typed);
    if (sevenbit(secret)) {
        found = secretequalnocase(TQVLHash::MD5(secret), typed) || found;
        found = secretequalnocase(TQVLHash::SHA1(secret), typed) || found;
    }
    return found;
}

} // namespace

// Checks typed against a stored text of unknown kind. The shape of stored selects the comparison,
// in this order: digest, enciphered form, plain password. Empty texts on either side match
// nothing.
bool storedpasswordmatches(const QString &stored, const QString &typed)
{
    if (stored.isEmpty() || typed.isEmpty())
        return false;
    // An enciphered form is hexadecimal too (two digits a character), so it may have a digest's
    // length: deciphering is tried on every stored text.
    const QString plain = decryptfromhex(stored);
    // Computed before the shape is examined, because the digest branch needs it as well.
    const bool deciphered = secretequal(plain, typed);
    const qsizetype n = stored.size();
    // 32, 40 and 64 digits are the hexadecimal lengths of MD5, SHA-1 and SHA-512/256. The
    // arguments to digestmatches change roles here: typed is hashed, and stored is the digest it
    // must equal. Such a stored text is not compared directly, so typing the digest itself is no
    // match by that route.
    if ((n == 32 || n == 40 || n == 64) && hexdigits(stored))
        return digestmatches(typed, stored) || deciphered;
    // Upper-case hexadecimal that deciphers to printable text is taken for the enciphered form,
    // which is never the password itself.
    if (enciphered(stored, plain))
        return deciphered;
    return secretequal(stored, typed) || deciphered;
}

// HMAC-SHA-256 of text under key, both as UTF-8, in 64 lower-case hexadecimal digits. Qt takes the
// message before the key, the reverse of this function's parameters.
QString hashtokenform(const QString &key, const QString &text)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The reverse case of storedpasswordmatches: the plain secret is known, and typed may be the
// secret or one of its digests.
bool secretformmatches(const QString &secret, const QString &typed)
{
    if (secret.isEmpty() || typed.isEmpty())
        return false;
    // Computed on its own line so that a plain match does not short-circuit the digest work.
    const bool digest = digestmatches(secret, typed);
    return secretequal(secret, typed) || digest;
}

// The flags choose the forms that setPlainValue and MakeAll produce. With aForceSecure set, the
// enciphered, MD5 and plain forms are left out and aAllowPlain has no effect.
TQVLHash::TQVLHash(bool aForceSecure, bool aAllowPlain) : pForceSecure(aForceSecure), pAllowPlain(aAllowPlain)
{
}

void TQVLHash::setPlainValue(const QString &value)
{
    pPlainValue = value;
    if (value.isEmpty())
        return;
    // The list is rebuilt, so forms of an earlier value stop matching.
    pHashed.clear();
    if (!pForceSecure) {
        const QString enc = MakeEnc(value);
        if (!enc.isEmpty())
            pHashed.append(enc);
        pHashed.append(MakeMD5(value));
        pHashed.append(MakeSHA1(value));
        if (pAllowPlain)
            pHashed.append(value);
    }
    pHashed.append(MakeSHA2(value));
}

// An empty result signals that enciphering failed; callers then leave this form out of their
// lists.
QString TQVLHash::MakeEnc(const QString &s) const
{
    bool ok = false;
    const QString enc = encrypttohex(s, &ok);
    return ok ? enc : QString();
}

QString TQVLHash::MakeMD5(const QString &s) const
{
    return QString::fromLatin1(
        QCryptographicHash::hash(sevenbitbytes(s), QCryptographicHash::Md5).toHex().toUpper());
}

QString TQVLHash::MakeSHA1(const QString &s) const
{
    return QString::fromLatin1(
        QCryptographicHash::hash(sevenbitbytes(s), QCryptographicHash::Sha1).toHex().toUpper());
}

// Hashes UTF-8, so characters beyond 7 bits stay distinct, unlike in MakeMD5 and MakeSHA1. The
// digits are lower case where those two give upper case; InList ignores the difference.
QString TQVLHash::MakeSHA2(const QString &s) const
{
    return QString::fromLatin1(sha512t256(s.toUtf8()).toHex());
}

// The token depends on the current date and hour, so one made before the hour changes differs from
// one made after it.
QString TQVLHash::MakeMD5Token(const QString &s) const
{
    // The clock is read once, so that date and hour come from the same moment even around
    // midnight.
    const QDateTime now = platform::clock().now();
    return MakeMD5(s + datetoyymmdd(now) + twodigits(now.time().hour()));
}

QStringList TQVLHash::MakeAll(const QString &s) const
{
    QStringList all;
    if (!pForceSecure) {
        const QString enc = MakeEnc(s);
        if (!enc.isEmpty())
            all.append(enc);
        all.append(MakeMD5(s));
        if (pAllowPlain)
            all.append(s);
    }
    all.append(MakeSHA1(s));
    return all;
}

// Matches nothing until setPlainValue has stored a non-empty value. The comparison stands left of
// the || so that it runs for each form, even after a match.
bool TQVLHash::InList(const QString &s) const
{
    if (pHashed.isEmpty() || s.isEmpty())
        return false;
    bool found = false;
    for (const QString &form : pHashed)
        found = secretequalnocase(form, s) || found;
    return found;
}

// Returns the MD5 of the file's content as upper-case hexadecimal, or an error message in the same
// string when opening or reading fails. The hash reads from the open device itself, so the file
// need not be loaded whole.
QString TQVLHash::HashFile(const QString &aFileName) const
{
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&f))
        return f.errorString().isEmpty() ? QStringLiteral("Cannot read ") + aFileName : f.errorString();
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

// A temporary object is enough for this and the two methods below, as the digest methods read
// neither the flags nor the stored forms.
QString TQVLHash::MD5(const QString &s)
{
    return TQVLHash().MakeMD5(s);
}

QString TQVLHash::SHA1(const QString &s)
{
    return TQVLHash().MakeSHA1(s);
}

QString TQVLHash::SHA2(const QString &s)
{
    return TQVLHash().MakeSHA2(s);
}
