/*
 * Enciphers bytes by looking them up in a keyed 256 by 256 square, and keeps passwords as hex text
 * made that way. Init stretches the key, fills the first column from it and makes the other
 * columns as rotations of the first, together with an inverse square for Decrypt. The text
 * wrappers turn characters into bytes and hex digits and share one box with the built-in key. The
 * last part keeps a program-wide table that swaps placeholder tokens for passwords deciphered from
 * an ini file.
 */
#include "foundation/cipher.h"

#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <numeric>

namespace
{

// The square has one row and one column for each byte value, so any byte can serve as either
// index.
constexpr int kSide = 256;
constexpr int kCells = kSide * kSide;
// Lies outside 0 to 255, so it can't be mistaken for a cell's value; this is why the working
// square has 16-bit cells.
constexpr std::uint16_t kUnfilled = 1024;
constexpr int kRowSum = 32640; // 0 + 1 + ... + 255
// Each block is enciphered on its own, so a longer stream deciphers only when it is cut at the
// same places. A new value here would make such streams unreadable.
constexpr int kStreamBlock = 1024;

// The built-in key of the stored passwords. It is part of the stored format: every password
// written by any version of the program was enciphered with it.
constexpr char kKeyPhrase[] = "Pell Grove Marten";
// The phrase is shorter than this, so ExpandKey stretches it to 32 bytes. Like the phrase, the
// size decides the square and so belongs to the stored format.
constexpr std::uint16_t kWrapperKeySize = 32;

// Gives an unused value when a search has shown it can never find one.
int lowestfree(const std::array<bool, kSide> &used, int from)
{
    // The start lets FillColumns pass over column 0, and lets a caller that takes values in
    // ascending order go on from the last one.
    for (int v = from; v < kSide; ++v) {
        if (!used[v]) {
            return v;
        }
    }
    return -1;
}

} // namespace

// Working square for one build. BuildMatrix copies it into the box only when every column has been
// filled.
struct THBox::TTempArray {
    std::vector<std::uint16_t> A = std::vector<std::uint16_t>(kCells, kUnfilled); // [row * 256 + column]
    std::uint16_t &at(int row, int column) { return A[static_cast<std::size_t>(row * kSide + column)]; }
};

// The zeros matter: ExpandKey reads the square before Init has built one, so a fresh box always
// stretches a given key to the same bytes.
THBox::THBox() : m_matrix(kCells, 0), m_matrix_1(kCells, 0) {}

// Both indexes are cut to eight bits, so a value above 255 wraps round and cannot read outside the
// square.
std::uint8_t THBox::Matrix(int row, int column) const
{
    return m_matrix[static_cast<std::size_t>((row & 0xFF) * kSide + (column & 0xFF))];
}

// Undoes Matrix within one column: if Matrix(r, c) is b, then Matrix_1(b, c) is r.
std::uint8_t THBox::Matrix_1(int value, int column) const
{
    return m_matrix_1[static_cast<std::size_t>((value & 0xFF) * kSide + (column & 0xFF))];
}

// Gives max(KeySize, 16) bytes, and hands back a key that already has that length unchanged. The
// key must not be empty, because its length is used as a divisor; Init sees to that. The square
// now in the box is mixed in, so a second Init on the same box can stretch the same key
// differently.
QByteArray THBox::ExpandKey(const QByteArray &InitKey, std::uint16_t KeySize) const
{
    const int length = static_cast<int>(InitKey.size());
    const int n = KeySize > 16 ? KeySize : 16;
    if (length == n) {
        return InitKey;
    }
    QByteArray result(n, '\0');
    for (int i = 0; i < n; ++i) {
        const int e = static_cast<std::uint8_t>(InitKey[i % length]);
        // The "| 31" makes this index move in steps of 32. With a 5-byte key, i from 0 to 20 gives
        // 31 % 5 = 1, and i = 21 gives 63 % 5 = 3.
        const int g = static_cast<std::uint8_t>(InitKey[((i + 11) | 31) % length]);
        const int m = Matrix(i % kSide, e);
        result[i] = static_cast<char>((m ^ (e * g + i)) & 0xFF);
    }
    return result;
}

// The sum modulo 256: bytes 200 and 100 give 300 - 256 = 44. It picks columns in FillColumns and
// in the end steps of Encrypt and Decrypt.
std::uint8_t THBox::KeySum(const QByteArray &key)
{
    unsigned sum = 0;
    for (char b : key) {
        sum += static_cast<std::uint8_t>(b);
    }
    return static_cast<std::uint8_t>(sum & 0xFF);
}

// An empty key is refused before anything changes, so the box keeps its former key and square.
bool THBox::Init(bool MakeRandom, bool Check, const QByteArray &InitKey, std::uint16_t KeySize)
{
    if (InitKey.isEmpty()) {
        return false;
    }
    const QByteArray expanded = ExpandKey(InitKey, KeySize);
    // The key takes the expanded length; only its first KeySize bytes are replaced, so with a
    // KeySize below 16 the rest keeps what the box held before.
    const int n = static_cast<int>(expanded.size());
    QByteArray key = m_key.left(n);
    if (key.size() < n) {
        key.append(QByteArray(n - key.size(), '\0'));
    }
    std::copy_n(expanded.constData(), std::min<int>(KeySize, n), key.data());
    // The key and its sum must be in place before BuildMatrix, which reads both unless the square
    // is random.
    m_key = key;
    m_keycs = KeySum(m_key);
    BuildMatrix(MakeRandom);
    m_active = true;
    return !Check || checkmatrix();
}

// A full set of 0 to 255 adds up to 255 * 256 / 2 = 32640. The test compares the sums of the rows
// and columns, not the single values.
bool THBox::checkmatrix() const
{
    for (int r = 0; r < kSide; ++r) {
        int rowsum = 0;
        int colsum = 0;
        for (int c = 0; c < kSide; ++c) {
            rowsum += Matrix(r, c);
            colsum += Matrix(c, r);
        }
        if (rowsum != kRowSum || colsum != kRowSum) {
            return false;
        }
    }
    return true;
}

void THBox::BuildMatrix(bool MakeRandom)
{
    // The first column has to come first, since FillColumns makes all the others from it.
    TTempArray tmp;
    FillFirstColumn(tmp, MakeRandom);
    FillColumns(tmp, MakeRandom);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const auto b = static_cast<std::uint8_t>(tmp.at(r, c) & 0xFF);
            m_matrix[static_cast<std::size_t>(r * kSide + c)] = b;
            // Every column holds each value once, so this writes each cell of the inverse exactly
            // once.
            m_matrix_1[static_cast<std::size_t>(b * kSide + c)] = static_cast<std::uint8_t>(r);
        }
    }
}

// Puts each value from 0 to 255 into column 0 once, in an order set by the key or by the random
// source. Both ways are certain to end.
void THBox::FillFirstColumn(TTempArray &tmp, bool MakeRandom) const
{
    std::array<bool, kSide> used{};
    if (MakeRandom) {
        // A replaced random source could repeat itself for ever; after many misses the lowest
        // free value is taken (a fair source misses 8192 times in a row about once in 1e14).
        constexpr int kMaxDraws = 1 << 13;
        for (int i = 0; i < kSide; ++i) {
            int v = -1;
            for (int draw = 0; draw < kMaxDraws && v < 0; ++draw) {
                const int candidate = platform::random(kSide) & 0xFF;
                if (!used[candidate]) {
                    v = candidate;
                }
            }
            if (v < 0) {
                v = lowestfree(used, 0);
            }
            used[v] = true;
            tmp.at(i, 0) = static_cast<std::uint16_t>(v);
        }
        return;
    }

    const int length = static_cast<int>(m_key.size());
    // The inner run "for idx = L-1 down to j: s += Key[idx] + a" is the suffix sum of the key
    // plus (L - j) times a, all modulo 256.
    std::vector<unsigned> suffix(static_cast<std::size_t>(length) + 1, 0);
    // For key bytes 1, 2, 3 the sums are 6, 5, 3 and a closing 0.
    for (int idx = length - 1; idx >= 0; --idx) {
        suffix[idx] = (suffix[idx + 1] + static_cast<std::uint8_t>(m_key[idx])) & 0xFF;
    }
    // While nothing new is found, j and a both step by one, so the search repeats itself after
    // 256 * lcm(L, 256) misses in a row. Some keys (the built-in one among them, for its last
    // value) never reach every value; once the search has provably cycled, the values still
    // missing take the remaining places in ascending order.
    const std::int64_t cyclebound = std::int64_t(kSide) * std::lcm<std::int64_t>(length, kSide);
    unsigned s = 0;
    std::uint64_t a = 11;
    int j = 0;
    int i = 0;
    std::int64_t misses = 0;
    while (i < kSide) {
        // The sum carries over from one round to the next. With key bytes 1, 2, 3 the first round
        // gives 6 + 3 * 11 = 39, and the second, with j at 1, gives 39 + 5 + 2 * 11 = 66.
        s = (s + suffix[j] +
             static_cast<unsigned>((static_cast<std::uint64_t>(length - j) * (a & 0xFF)) & 0xFF)) &
            0xFF;
        j = (j + 1) % length;
        if (!used[s]) {
            used[s] = true;
            tmp.at(i++, 0) = static_cast<std::uint16_t>(s);
            misses = 0;
        } else {
            ++a;
            if (++misses >= cyclebound) {
                // Takes all the values still missing, which brings i to 256 and so ends the outer
                // loop too.
                for (int v = lowestfree(used, 0); v >= 0; v = lowestfree(used, v)) {
                    used[v] = true;
                    tmp.at(i++, 0) = static_cast<std::uint16_t>(v);
                }
            }
        }
    }
}

// Puts the first column, rotated by k, into a column still free, for k from 1 to 255. Each row
// then meets every rotation once and so holds each value once, as each column does.
void THBox::FillColumns(TTempArray &tmp, bool MakeRandom) const
{
    const int length = static_cast<int>(m_key.size());
    // With a fixed k the choice of column repeats after lcm(L, 255) misses in a row; then the
    // lowest unfilled column is taken.
    const std::int64_t cyclebound = MakeRandom ? (1 << 13) : std::lcm<std::int64_t>(length, 255);
    std::array<bool, kSide> filled{};
    filled[0] = true;
    std::int64_t c = 0;
    for (int k = 1; k < kSide; ++k) {
        int col = -1;
        for (std::int64_t tries = 0; tries < cyclebound && col < 0; ++tries) {
            int candidate;
            if (MakeRandom) {
                // Stays within 1 to 255, because column 0 is already filled.
                candidate = 1 + (platform::random(255) % 255);
            } else {
                // Not reset for the next k, so each search goes on from where the last one
                // stopped. The first try, with k and c both 1 and a 32-byte key, reads key byte 39
                // % 32 = 7.
                ++c;
                const auto keybyte =
                    static_cast<std::uint8_t>(m_key[static_cast<int>((k + 37 + c) % length)]);
                candidate = static_cast<int>((keybyte + c + m_keycs) % 255) + 1;
            }
            if (!filled[candidate]) {
                col = candidate;
            }
        }
        if (col < 0) {
            col = lowestfree(filled, 1);
        }
        filled[col] = true;
        for (int r = 0; r < kSide; ++r) {
            // With k = 3, row 254 takes the value from row 257 % 256 = 1 of the first column.
            tmp.at(r, col) = tmp.at((r + k) % kSide, 0);
        }
    }
}

// Substitutes each byte in a forward and then a backward pass, so a change in one byte can reach
// all the others. The length stays the same. An empty source leaves Dst as it was, and Src and Dst
// may be the same array because the work is done on a copy.
void THBox::Encrypt(const QByteArray &Src, QByteArray &Dst) const
{
    if (Src.isEmpty()) {
        return;
    }
    QByteArray d = Src;
    const qsizetype n = d.size();
    auto at = [&d](qsizetype i) { return static_cast<std::uint8_t>(d[i]); };
    d[0] = static_cast<char>(Matrix(at(0), m_keycs));
    if (n > 1) {
        for (qsizetype i = 1; i < n; ++i) {
            // The column is the previous byte as already enciphered, so the order of the loop is
            // part of the format.
            d[i] = static_cast<char>(Matrix(at(i), at(i - 1)));
        }
        // The last byte has no right neighbour to choose its column, so the key sum does, changed
        // by 0x55 to differ from the column used for the first byte.
        d[n - 1] = static_cast<char>(Matrix(at(n - 1), m_keycs ^ 0x55));
        for (qsizetype i = n - 2; i >= 0; --i) {
            d[i] = static_cast<char>(Matrix(at(i), at(i + 1)));
        }
    }
    Dst = d;
}

// Takes the steps of Encrypt in reverse order through the inverse square. An empty source leaves
// Dst as it was.
void THBox::Decrypt(const QByteArray &Src, QByteArray &Dst) const
{
    if (Src.isEmpty()) {
        return;
    }
    QByteArray d = Src;
    const qsizetype n = d.size();
    auto at = [&d](qsizetype i) { return static_cast<std::uint8_t>(d[i]); };
    if (n > 1) {
        // Must run upwards: byte i needs its right neighbour still enciphered, as it was when
        // Encrypt used it.
        for (qsizetype i = 0; i <= n - 2; ++i) {
            d[i] = static_cast<char>(Matrix_1(at(i), at(i + 1)));
        }
        d[n - 1] = static_cast<char>(Matrix_1(at(n - 1), m_keycs ^ 0x55));
        // Must run downwards, so that the left neighbour still has its value from the forward
        // pass.
        for (qsizetype i = n - 1; i >= 1; --i) {
            d[i] = static_cast<char>(Matrix_1(at(i), at(i - 1)));
        }
    }
    // Encrypt's first step, so it is undone last; for a single byte it is the only one.
    d[0] = static_cast<char>(Matrix_1(at(0), m_keycs));
    Dst = d;
}

namespace
{

// Copies at most size bytes through transform and returns the number written. It stops early when
// the input ends or a write falls short, so a caller learns of either only by comparing the result
// with size.
template <typename Transform>
std::int64_t transformstream(QIODevice &in, QIODevice &out, std::int64_t size, Transform transform)
{
    std::int64_t written = 0;
    std::int64_t remaining = size;
    while (remaining > 0) {
        const QByteArray block = in.read(std::min<std::int64_t>(remaining, kStreamBlock));
        if (block.isEmpty()) {
            break;
        }
        remaining -= block.size();
        QByteArray result;
        transform(block, result);
        const qint64 n = out.write(result);
        // A failed write gives -1, which must not be taken off the total.
        if (n > 0) {
            written += n;
        }
        if (n != result.size()) {
            break;
        }
    }
    return written;
}

} // namespace

std::int64_t THBox::EncryptStream(QIODevice &InStream, QIODevice &OutStream, std::int64_t Size) const
{
    return transformstream(InStream, OutStream, Size,
                           [this](const QByteArray &src, QByteArray &dst) { Encrypt(src, dst); });
}

std::int64_t THBox::DecryptStream(QIODevice &InStream, QIODevice &OutStream, std::int64_t Size) const
{
    return transformstream(InStream, OutStream, Size,
                           [this](const QByteArray &src, QByteArray &dst) { Decrypt(src, dst); });
}

// Writes the 65536 cells row by row with no header. Neither the key nor the inverse is stored;
// InitFromFile takes the one as an argument and works out the other. QSaveFile leaves an existing
// file as it was unless the commit succeeds.
bool THBox::SaveMatrix(const QString &FileName, QString *error) const
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(m_matrix.data()), kCells);
    if (file.write(bytes) != kCells || !platform::commitSaveFile(file)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

bool THBox::InitFromFile(const QString &FileName, const QByteArray &InitKey, QString *error)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    // Bytes beyond the square are ignored; fewer are an error.
    const QByteArray bytes = file.read(kCells);
    if (bytes.size() != kCells) {
        if (error) {
            *error = QStringLiteral("The cipher square file is too short.");
        }
        return false;
    }
    std::vector<std::uint8_t> matrix(kCells);
    std::vector<std::uint8_t> inverse(kCells);
    for (int c = 0; c < kSide; ++c) {
        // Each column must be a permutation, or the inverse would not undo it.
        std::array<bool, kSide> seen{};
        for (int r = 0; r < kSide; ++r) {
            const auto b = static_cast<std::uint8_t>(bytes[r * kSide + c]);
            if (seen[b]) {
                if (error) {
                    *error = QStringLiteral("The cipher square file is not a valid square.");
                }
                return false;
            }
            seen[b] = true;
            matrix[static_cast<std::size_t>(r * kSide + c)] = b;
            inverse[static_cast<std::size_t>(b * kSide + c)] = static_cast<std::uint8_t>(r);
        }
    }
    // Both squares are replaced only after every column has passed, so a file that is refused
    // leaves the box as it was.
    m_matrix = std::move(matrix);
    m_matrix_1 = std::move(inverse);
    m_key = InitKey;
    m_active = true;
    return true;
}

// Text wrappers

QByteArray texttobytes(const QString &text, bool *ok)
{
    // One byte for each UTF-16 unit, so a character outside the basic plane becomes two "?".
    QByteArray bytes(text.size(), '\0');
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u > 0xFF) {
            all = false;
            bytes[i] = '?';
        } else {
            bytes[i] = static_cast<char>(u);
        }
    }
    if (ok) {
        *ok = all;
    }
    return bytes;
}

// Each byte becomes the character with the same code, so this exactly reverses texttobytes for
// text it could hold.
QString bytestotext(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Plain hex without any cipher: "Az" gives "417A".
QString texttohex(const QString &text, bool *ok)
{
    return QString::fromLatin1(texttobytes(text, ok).toHex().toUpper());
}

QString hextotext(const QString &hex)
{
    QString text;
    text.reserve(hex.size() / 2);
    // Takes the digits in pairs and drops an odd one at the end, so "417" gives just "A".
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        text.append(QChar(char16_t(hexcharvalue(hex.at(i)) * 16 + hexcharvalue(hex.at(i + 1)))));
    }
    return text;
}

QChar hexdigitchar(int value)
{
    if (value < 0 || value > 15) {
        qWarning("hex char error");
        return QLatin1Char('0');
    }
    return QLatin1Char("0123456789ABCDEF"[value]);
}

// Accepts both cases. Any other character counts as 0, so hextotext reads "4G" as 40 hex.
int hexcharvalue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    return 0;
}

namespace
{

// Every call would build the same square from a fresh box, so it is built once.
const THBox &storedpasswordbox()
{
    // Encrypt and Decrypt don't change the box, so all callers can share it.
    static const THBox box = [] {
        THBox b;
        b.Init(false, false, QByteArray(kKeyPhrase), kWrapperKeySize);
        return b;
    }();
    return box;
}

} // namespace

// The result has two hex digits for each character. Empty text stays empty and counts as success;
// ok and error may both be null.
QString encrypttohex(const QString &text, bool *ok, QString *error)
{
    if (ok) {
        *ok = true;
    }
    if (text.isEmpty()) {
        return QString();
    }
    bool plain = false;
    const QByteArray bytes = texttobytes(text, &plain);
    // Refused outright, because a "?" put in by texttobytes would be stored as part of the
    // password.
    if (!plain) {
        if (ok) {
            *ok = false;
        }
        if (error) {
            *error = QStringLiteral("The text holds a character that cannot be stored enciphered "
                                    "(only character codes 0 to 255 can be).");
        }
        return QString::fromLatin1(cipherfailuremarker);
    }
    QByteArray enciphered;
    storedpasswordbox().Encrypt(bytes, enciphered);
    return QString::fromLatin1(enciphered.toHex().toUpper());
}

QString decryptfromhex(const QString &hex)
{
    if (hex.isEmpty()) {
        return QString();
    }
    // hextotext gives no code above 255, so nothing is lost on the way to bytes.
    const QByteArray bytes = texttobytes(hextotext(hex));
    QByteArray plain;
    storedpasswordbox().Decrypt(bytes, plain);
    return bytestotext(plain);
}

// Server placeholder tokens

namespace
{

std::vector<serverpassworddefn> &serverpasswords()
{
    static std::vector<serverpassworddefn> table;
    return table;
}

bool isbracedtoken(const QString &token)
{
    // At least one character must stand between the braces: "{a}" passes, "{}" does not.
    return token.size() > 2 && token.startsWith(QLatin1Char('{')) && token.endsWith(QLatin1Char('}'));
}

// Folds only A to Z, so the result doesn't depend on the locale and accented letters must match
// exactly.
bool equalsasciicase(const QString &a, const QString &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z') {
            x = static_cast<char16_t>(x + 32);
        }
        if (y >= u'A' && y <= u'Z') {
            y = static_cast<char16_t>(y + 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace

// Text that matches no token comes back unchanged, so a caller can pass a real password or a token
// alike. With tokens that differ only in case, the first one in the table wins.
QString resolveserverpassword(const QString &text)
{
    for (const serverpassworddefn &entry : serverpasswords()) {
        if (equalsasciicase(text, entry.token)) {
            return entry.password;
        }
    }
    return text;
}

// Replaces the whole table, so an empty one clears it. Entries without braces are dropped, which
// keeps an ordinary password from being taken for a token.
void setserverpasswords(const std::vector<serverpassworddefn> &table)
{
    std::vector<serverpassworddefn> kept;
    for (const serverpassworddefn &entry : table) {
        if (isbracedtoken(entry.token)) {
            kept.push_back(entry);
        }
    }
    serverpasswords() = std::move(kept);
}

// Returns the number of entries kept, which is lower than the number in the section when some
// names have no braces.
int loadserverpasswords(const QString &inifilename)
{
    const QString section = QStringLiteral("ServerPasswords");
    const platform::IniFile ini(inifilename);
    std::vector<serverpassworddefn> table;
    for (const QString &token : ini.readSection(section)) {
        // The key name is the token and its value the enciphered hex; an empty value gives an
        // empty password.
        table.push_back({token, decryptfromhex(ini.readString(section, token, QString()))});
    }
    setserverpasswords(table);
    return static_cast<int>(serverpasswords().size());
}
