/*
 * Holds one text line per source in memory and hands out a token only while its expiry lies ahead
 * of the clock. Updates and look-ups work on the list alone; the file is touched only by the
 * constructor and the destructor.
 */
#include "labdata/config/commontokens.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "platform/clock.h"

#include <QDateTime>

namespace
{

bool holdslinebreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

commontokensdefn::commontokensdefn() : commontokensfilename(getlocalfolder() + commontokensname)
{
    loadlistfromfile(datalist, commontokensfilename);
}

commontokensdefn::~commontokensdefn()
{
    // An empty list is not saved, so a run that loaded nothing does not replace the file with an
    // empty one.
    if (!datalist.isEmpty())
        savelisttofile(datalist, commontokensfilename);
}

bool commontokensdefn::updatetoken(const QString &source, const QString &token, const QString &reftoken,
                                   const QString &expiry)
{
    // "=" ends the name and ";" separates the parts, so either in the wrong place would shift the
    // fields when the line is read. "=" inside a token does no harm.
    if (holdslinebreak(source + token + reftoken + expiry) || source.contains(QLatin1Char('=')) ||
        token.contains(QLatin1Char(';')) || reftoken.contains(QLatin1Char(';')))
        return false;
    const QString line =
        source + QLatin1Char('=') + token + QLatin1Char(';') + reftoken + QLatin1Char(';') + expiry;
    // An existing line is replaced where it stands, so an update adds no second line for the
    // source.
    const int index = findnameindex(datalist, source);
    if (index < 0)
        datalist.append(line);
    else
        datalist[index] = line;
    return true;
}

QString commontokensdefn::valueof(const QString &source) const
{
    const int index = findnameindex(datalist, source);
    if (index < 0)
        return QString();
    const QString &line = datalist.at(index);
    // Cuts at the first "=" only, so "S=ab==;r;e" gives "ab==;r;e" with the token's own signs
    // intact.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void commontokensdefn::getactivetoken(const QString &source, QString &token, QString &reftoken,
                                      QString &expiry) const
{
    token.clear();
    expiry.clear();
    const QString value = valueof(source);
    if (value.isEmpty())
        return;
    const QStringList items = value.split(QLatin1Char(';'));
    // value() gives an empty text for a missing part, so a line without an expiry counts as out of
    // date.
    token = items.value(0);
    reftoken = items.value(1);
    expiry = items.value(2);
    if (!tokenindate(expiry)) {
        token.clear();
        expiry.clear();
    }
}

bool commontokensdefn::tokenactive(const QString &source) const
{
    const QString value = valueof(source);
    return !value.isEmpty() && tokenindate(value.split(QLatin1Char(';')).value(2));
}

bool commontokensdefn::tokenindate(const QString &expiry)
{
    // The expiry is read by fixed positions, as the compact YYMMDDHHNNSS form.
    const QString compact = sqldatetimetocompact(expiry);
    // Six pairs of digits are needed: "2031-04-05 06:07:08" becomes "310405060708", read as 31, 4,
    // 5, 6, 7, 8.
    if (compact.size() != 12)
        return false;
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const QStringView pair = QStringView(compact).mid(i * 2, 2);
        parts[i] = pair.toInt(&ok);
        // toInt() alone would accept a sign, as in "+5", so both characters must be digits.
        if (!ok || !pair.at(0).isDigit() || !pair.at(1).isDigit())
            return false;
    }
    // Two-digit years always mean 2000 to 2099.
    const QDate date(2000 + parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid())
        return false;
    // An expiry equal to the present moment is already out of date.
    return QDateTime(date, time) > platform::clock().now();
}
