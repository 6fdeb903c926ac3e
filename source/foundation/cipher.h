#pragma once
// The byte cipher behind the passwords kept in settings files: a substitution over a 256 x 256
// Latin square built from a key, applied in two chained passes, with its hexadecimal text wrappers
// and the replacement of server placeholder tokens by the passwords configured for them.

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;

// THBox: one cipher box. Usable after Init or InitFromFile; a new box has every byte of its
// square, its inverse and its key at 0.
class THBox
{
public:
    THBox();

    // Builds the working key from InitKey and KeySize, then the square (from the key, or at random).
    // With Check, every row and column must sum to 32640 (false otherwise, the box still built).
    // An empty InitKey is refused: false, the box left as it was.
    bool Init(bool MakeRandom, bool Check, const QByteArray &InitKey, std::uint16_t KeySize);

    // Forward pass, then backward pass; Dst receives the enciphered bytes. An empty Src leaves Dst
    // unchanged. Src is not changed.
    void Encrypt(const QByteArray &Src, QByteArray &Dst) const;
    // The inverse of Encrypt; an empty Src leaves Dst unchanged.
    void Decrypt(const QByteArray &Src, QByteArray &Dst) const;

    // Reads Size bytes in blocks of 1024 (the last one shorter) and enciphers each block by itself;
    // returns the number of bytes written (less than Size when the input ends or a write fails).
    std::int64_t EncryptStream(QIODevice &InStream, QIODevice &OutStream, std::int64_t Size) const;
    // The same with Decrypt; the blocks must be those of EncryptStream.
    std::int64_t DecryptStream(QIODevice &InStream, QIODevice &OutStream, std::int64_t Size) const;

    // Writes the 65536 bytes of the square row by row (temporary name, then renamed). False and the
    // reason in *error on an I/O failure.
    bool SaveMatrix(const QString &FileName, QString *error = nullptr) const;
    // Reads a square written by SaveMatrix and takes InitKey as the key; KeyCS is not changed.
    // A short file, an I/O failure or a square whose columns are not permutations is refused
    // (false, the box unchanged).
    bool InitFromFile(const QString &FileName, const QByteArray &InitKey, QString *error = nullptr);

    const QByteArray &Key() const { return m_key; }
    std::uint8_t KeyCS() const { return m_keycs; }
    bool Active() const { return m_active; }
    std::uint8_t Matrix(int row, int column) const;
    // The row r with Matrix(r, column) == value.
    std::uint8_t Matrix_1(int value, int column) const;

private:
    struct TTempArray;

    QByteArray ExpandKey(const QByteArray &InitKey, std::uint16_t KeySize) const;
    static std::uint8_t KeySum(const QByteArray &key);
    void BuildMatrix(bool MakeRandom);
    void FillFirstColumn(TTempArray &tmp, bool MakeRandom) const;
    void FillColumns(TTempArray &tmp, bool MakeRandom) const;
    bool checkmatrix() const;

    QByteArray m_key;
    std::uint8_t m_keycs = 0;
    std::vector<std::uint8_t> m_matrix;   // [row * 256 + column]
    std::vector<std::uint8_t> m_matrix_1; // [value * 256 + column] = row
    bool m_active = false;
};

// Text wrappers. Texts here carry one byte per character (codes 0-255, the Latin-1 range).

// One byte per character. A character above 255 cannot be kept: it becomes '?' and *ok is false.
QByteArray texttobytes(const QString &text, bool *ok = nullptr);
// One character per byte, of the same code.
QString bytestotext(const QByteArray &bytes);
// Two upper-case hexadecimal digits per character; a character above 255 gives "3F" ('?') and
// *ok false.
QString texttohex(const QString &text, bool *ok = nullptr);
// Each pair of characters (either letter case; any other character counts 0) becomes the character
// of that code; an odd last character is ignored.
QString hextotext(const QString &hex);
// "0"-"9", "A"-"F"; any other value logs "hex char error" and gives "0".
QChar hexdigitchar(int value);
// 0-15 for a hexadecimal digit of either case, 0 for any other character.
int hexcharvalue(QChar c);

// Marker that the enciphering routine gives when it cannot encipher a text.
inline constexpr char cipherfailuremarker[] = "@~@~@#";

// Enciphers a text with the built-in key into upper-case hexadecimal, two digits per character;
// an empty text gives an empty result. A text with a character above 255 is refused: the result
// is the failure marker, *ok is false and *error says why (never quoting the text). Callers that
// store the result must check *ok and keep the value already stored when it is false.
QString encrypttohex(const QString &text, bool *ok = nullptr, QString *error = nullptr);
// Reverses encrypttohex; an empty text gives an empty result. Pairs that are not hexadecimal read
// as 0.
QString decryptfromhex(const QString &hex);

// A text equal (ASCII letter case ignored) to a configured placeholder token ("{" host name "}")
// gives that server's password; any other text is returned unchanged.
QString resolveserverpassword(const QString &text);

// The tokens and passwords come from configuration, never from the source. Tokens that are not
// enclosed in braces are ignored. setserverpasswords replaces the whole table.
struct serverpassworddefn {
    QString token;
    QString password;
};
void setserverpasswords(const std::vector<serverpassworddefn> &table);
// Reads the section "ServerPasswords" of an ini file: each key is a token, each value the
// password enciphered as by encrypttohex. Replaces the table; returns the number of tokens taken.
int loadserverpasswords(const QString &inifilename);
