#pragma once
// The stored forms of a secret that a login accepts: the enciphered form, the MD5 and SHA-1 forms,
// the SHA-512/256 form and the secret itself. Searches ignore letter case and take the same time
// whichever entry matches.

#include <QByteArray>
#include <QString>
#include <QStringList>

// SHA-512/256 (SHA-512 with its own initial values, cut to 256 bits) of data; 32 bytes.
QByteArray sha512t256(const QByteArray &data);

// True when a and b are equal with ASCII letter case ignored; the time taken does not depend on
// where they differ.
bool secretequalnocase(const QString &a, const QString &b);
// True when a and b are equal unit for unit; the time taken does not depend on where they differ.
bool secretequal(const QString &a, const QString &b);

// True when the typed secret is the one that a stored password text stands for, letter case exact:
// the stored text deciphers to it, or is its digest (MD5 or SHA-1 only for a 7-bit secret: they hash
// every other character as "?"; SHA-512/256 always; hexadecimal digits in either case), or, unless the
// stored text is shaped as a digest (32, 40 or 64 hexadecimal digits) or as an enciphered form
// (upper-case hexadecimal that deciphers to printable text), is the secret itself. So a stored form
// read from the file is never accepted as the password.
bool storedpasswordmatches(const QString &stored, const QString &typed);
// True when typed is the secret itself (exact) or its MD5 (7-bit secrets only), SHA-1 (likewise) or
// SHA-512/256 form; used for login tokens, which a caller may send in digest form.
bool secretformmatches(const QString &secret, const QString &typed);

// The hash token a partner system sends for a login: HMAC-SHA-256 keyed with the laboratory's trusted
// password over the UTF-8 bytes of text (customer, YYMMDD and the hour as two digits), lower-case
// hexadecimal (64 digits).
QString hashtokenform(const QString &key, const QString &text);

class TQVLHash
{
public:
    explicit TQVLHash(bool aForceSecure = false, bool aAllowPlain = true);

    // The accepted forms of the current secret.
    const QStringList &Hashed() const { return pHashed; }
    QString PlainValue() const { return pPlainValue; }
    // Stores the secret; a non-empty one rebuilds Hashed, an empty one leaves Hashed as it was.
    void setPlainValue(const QString &value);
    bool ForceSecure() const { return pForceSecure; }
    void setForceSecure(bool value) { pForceSecure = value; }
    bool AllowPlain() const { return pAllowPlain; }
    void setAllowPlain(bool value) { pAllowPlain = value; }

    // The stored-string cipher's upper-case hexadecimal; empty when the text cannot be enciphered
    // (a character above 255), so that no two such secrets share a form.
    QString MakeEnc(const QString &s) const;
    // Upper-case hexadecimal over one byte per UTF-16 unit (anything above 127 hashed as "?").
    QString MakeMD5(const QString &s) const;
    QString MakeSHA1(const QString &s) const;
    // Lower-case hexadecimal over the UTF-8 bytes.
    QString MakeSHA2(const QString &s) const;
    // The MD5 form of s, today's date as YYMMDD and the hour as two digits: valid for the hour.
    QString MakeMD5Token(const QString &s) const;
    // Unless ForceSecure: the enciphered form, the MD5 form and (AllowPlain) s; then the SHA-1 form.
    QStringList MakeAll(const QString &s) const;
    // True when Hashed is not empty and holds s, letter case ignored.
    bool InList(const QString &s) const;
    // The MD5 of the file's bytes as upper-case hexadecimal, or the error message.
    QString HashFile(const QString &aFileName) const;

    static QString MD5(const QString &s);
    static QString SHA1(const QString &s);
    static QString SHA2(const QString &s);

private:
    QStringList pHashed;
    QString pPlainValue;
    bool pForceSecure = false;
    bool pAllowPlain = true;
};
