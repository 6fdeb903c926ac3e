#pragma once
// Access tokens of outside services, one per source, kept in "commontokens.txt" in the local data
// folder. Each line: source=token;reftoken;expiry, the expiry as "YYYY-MM-DD HH:NN:SS" local time.
// The file is read once when the object is made and written back only when it is freed (and then
// only when it holds lines), so tokens changed during a run need an orderly shut-down to be kept.

#include <QString>
#include <QStringList>

class commontokensdefn
{
public:
    // Loads the file when it exists; a missing file gives an empty list.
    commontokensdefn();
    // Writes the list back, replacing the file, when it holds lines.
    ~commontokensdefn();
    commontokensdefn(const commontokensdefn &) = delete;
    commontokensdefn &operator=(const commontokensdefn &) = delete;

    QStringList datalist;
    QString commontokensfilename;

    // Sets (or adds) the line of source. Refused (false, nothing changed) when a part would break
    // the line apart: a line break anywhere, "=" in the source, ";" in the token or the reference.
    bool updatetoken(const QString &source, const QString &token, const QString &reftoken,
                     const QString &expiry);
    // The source's token, reference and expiry. token and expiry are emptied first; reftoken keeps the
    // caller's value when the source has no line. An expired token answers empty token and expiry but
    // the stored reference, with which the caller can renew it.
    void getactivetoken(const QString &source, QString &token, QString &reftoken, QString &expiry) const;
    bool tokenactive(const QString &source) const;
    // True when the expiry lies after the clock's local time; an expiry that is not a valid date
    // and time counts as out of date.
    static bool tokenindate(const QString &expiry);

private:
    QString valueof(const QString &source) const;
};

inline const QString commontokensname = QStringLiteral("commontokens.txt");
