/*
 * Holds a table's current record as a list of texts and converts single fields to and from other
 * types; the legacy table at the end adds list membership and record movement without reading
 * data. The getters go through rawfield() and the setters through putfield(), so the open check
 * and the index limits sit in those two. Both rely on checkopen(), which tests inuse and reports
 * to the global error object. close() frees the lists, and for that reason later code tests the
 * list pointers before using them.
 */
#include "labdata/jar/jartable.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/jar/jarsession.h"

tjartable::tjartable()
{
    createlists();
}

tjartable::~tjartable() = default;

// Also replaces lists that already exist, dropping their contents.
void tjartable::createlists()
{
    fieldnames = std::make_unique<QStringList>();
    fieldvalues = std::make_unique<QStringList>();
    indexnames = std::make_unique<QStringList>();
    indexvalues = std::make_unique<QStringList>();
    indexvaluelist = std::make_unique<QStringList>();
    keylist = std::make_unique<QStringList>();
}

void tjartable::freelists()
{
    fieldnames.reset();
    fieldvalues.reset();
    indexnames.reset();
    indexvalues.reset();
    indexvaluelist.reset();
    keylist.reset();
}

// Records the names and logs, but does not set inuse; until that is set, checkopen() fails and
// fields can be neither read nor written.
bool tjartable::open(const QString &adatabasename, const QString &atablename)
{
    databasename = adatabasename;
    tablename = atablename;
    if (jarsession) {
        jarsession->log(QStringLiteral("Open ") + adatabasename + QLatin1Char(' ') + atablename);
    }
    return true;
}

// tablename survives the close, while the lists become null.
void tjartable::close()
{
    if (jarsession) {
        jarsession->log(QStringLiteral("Close ") + tablename);
    }
    freelists();
    paradoxtable = false;
    inuse = false;
}

// A closed table is reported as jarerrnotactive, so even a plain field read can leave an error
// behind.
bool tjartable::checkopen()
{
    if (inuse) {
        return true;
    }
    if (jarerror) {
        jarerror->seterror(jarerrnotactive, QStringLiteral("Table is not active"));
    }
    return false;
}

// Replaces the whole key list, so keys left from a longer earlier search do not linger. The list
// is made anew here if close() has freed it.
void tjartable::setkeys(const QString &k1)
{
    if (!keylist) {
        keylist = std::make_unique<QStringList>();
    }
    *keylist = QStringList{k1};
}

void tjartable::setkeys(const QString &k1, const QString &k2)
{
    if (!keylist) {
        keylist = std::make_unique<QStringList>();
    }
    *keylist = QStringList{k1, k2};
}

void tjartable::setkeys(const QString &k1, const QString &k2, const QString &k3)
{
    if (!keylist) {
        return;
    }
    *keylist = QStringList{k1, k2, k3};
}

void tjartable::setkeys(const QString &k1, const QString &k2, const QString &k3, const QString &k4)
{
    if (!keylist) {
        keylist = std::make_unique<QStringList>();
    }
    *keylist = QStringList{k1, k2, k3, k4};
}

void tjartable::setkeys(const QString &k1, const QString &k2, const QString &k3, const QString &k4,
                        const QString &k5)
{
    if (!keylist) {
        keylist = std::make_unique<QStringList>();
    }
    *keylist = QStringList{k1, k2, k3, k4, k5};
}

// The base class searches nothing: the argument is ignored and the answer is whether the table is
// open.
bool tjartable::searchkey(int)
{
    return checkopen();
}

// Gives an empty text for a closed table, freed lists or an index out of range. Of these, just the
// closed table sets an error, so callers cannot tell a bad index from an empty field.
QString tjartable::rawfield(int num)
{
    if (!checkopen() || !fieldvalues || num < 0 || num >= fieldvalues->size()) {
        return {};
    }
    return fieldvalues->at(num);
}

QString tjartable::getfield(int num)
{
    return rawfield(num);
}

QByteArray tjartable::getfieldasansi(int num)
{
    return texttoansi(rawfield(num));
}

QChar tjartable::getfieldaschar(int num)
{
    const QString s = rawfield(num);
    return s.isEmpty() ? QChar(0) : s.at(0);
}

char tjartable::getfieldasansichar(int num)
{
    const QByteArray s = texttoansi(rawfield(num));
    return s.isEmpty() ? char(0) : s.at(0);
}

// Empty counts as true here and as false in getfieldassetbool(); otherwise the two agree. The
// first character decides: "0" and "01" are false, "1" and "N" are true. A closed table or a bad
// index reads as empty and so gives true.
bool tjartable::getfieldasbool(int num)
{
    const QString s = rawfield(num);
    return s.isEmpty() || s.at(0) != QLatin1Char('0');
}

bool tjartable::getfieldassetbool(int num)
{
    const QString s = rawfield(num);
    return !s.isEmpty() && s.at(0) != QLatin1Char('0');
}

int tjartable::getfieldasint(int num)
{
    return strtointsafe(rawfield(num));
}

qint64 tjartable::getfieldasint64(int num)
{
    return strtoint64safe(rawfield(num));
}

// nullval is also returned for a closed table or an index out of range, since rawfield() gives an
// empty text for those.
int tjartable::getfieldasintnull(int num, int nullval)
{
    const QString s = rawfield(num);
    return s.isEmpty() ? nullval : strtointsafe(s);
}

double tjartable::getfieldasreal(int num)
{
    return strtofloatsafe(rawfield(num));
}

// Empty gives -32768, the lowest qint16, so a stored -32768 looks the same as an empty field.
// Numbers that do not fit give 0: "40000" becomes 0 instead of wrapping round.
qint16 tjartable::getfieldasshort(int num)
{
    const QString s = rawfield(num);
    if (s.isEmpty()) {
        return -32768;
    }
    const int v = strtointsafe(s);
    return v < -32768 || v > 32767 ? 0 : qint16(v);
}

bool tjartable::putfield(int num, const QString &pvalue)
{
    if (!checkopen()) {
        return false;
    }
    if (!fieldvalues) {
        fieldvalues = std::make_unique<QStringList>();
    }
    if (num >= 0 && num < fieldvalues->size()) {
        (*fieldvalues)[num] = pvalue;
        return true;
    }
    // An index equal to the size appends, so a new record can be filled in order from 0. With
    // three values, 0 to 2 overwrite, 3 appends, and 4 or -1 is refused with jarerrputfield.
    if (num == fieldvalues->size()) {
        fieldvalues->append(pvalue);
        return true;
    }
    if (jarerror) {
        jarerror->seterror(jarerrputfield, QStringLiteral("Error in Put field ") + QString::number(num) +
                                               QLatin1Char(' ') + pvalue);
    }
    return false;
}

bool tjartable::putfieldasansi(int num, const QByteArray &pvalue)
{
    return putfield(num, ansitotext(pvalue));
}

bool tjartable::putfieldaschar(int num, QChar pvalue)
{
    return putfield(num, QString(pvalue));
}

bool tjartable::putfieldasansichar(int num, char pvalue)
{
    return putfield(num, ansitotext(QByteArray(1, pvalue)));
}

// Both boolean getters read "1" and "0" back as written, whatever they make of an empty field.
bool tjartable::putfieldasbool(int num, bool pvalue)
{
    return putfield(num, pvalue ? QStringLiteral("1") : QStringLiteral("0"));
}

bool tjartable::putfieldasint(int num, int pvalue)
{
    return putfield(num, inttostrsafe(pvalue));
}

bool tjartable::putfieldasshort(int num, qint16 pvalue)
{
    return putfield(num, inttostrsafe(pvalue));
}

bool tjartable::putfieldasint64(int num, qint64 pvalue)
{
    return putfield(num, int64tostrsafe(pvalue));
}

bool tjartable::putfieldasreal(int num, double pvalue)
{
    return putfield(num, floattostr2dp(pvalue));
}

// ---- Legacy table -----------------------------------------------------------------------------------------

tdrsjartable::tdrsjartable()
    : primaryindexlist(std::make_unique<QStringList>()), secondaryindexlist(std::make_unique<QStringList>())
{
}

// A table already closed is not closed again, which avoids a second log line and a second removal
// from the list.
tdrsjartable::~tdrsjartable()
{
    if (inuse) {
        close();
    }
}

// Opens nothing and returns false with the error state cleared, so jarok() is true afterwards;
// callers must look at the return value.
bool tdrsjartable::open(const QString &, const QString &, int)
{
    if (jarerror) {
        jarerror->clearerror();
    }
    return false;
}

void tdrsjartable::close()
{
    // The table leaves its owner's list, or the session's legacy database when it has no owner, so
    // that no list keeps a pointer to a closed table. This comes before the base close frees the
    // field lists.
    if (owner) {
        owner->tablefree(this);
    } else if (jarsession && jarsession->paradoxjardatabase) {
        jarsession->paradoxjardatabase->tablefree(this);
    }
    tjartable::close();
    primaryindexlist.reset();
    secondaryindexlist.reset();
    inuse = false;
}

bool tdrsjartable::gotofirst()
{
    if (!checkopen()) {
        return false;
    }
    jarerror->clearerror();
    return true;
}

bool tdrsjartable::gotolast()
{
    return gotofirst();
}

// There is never a next record. On an open table the error is cleared, so false reads as the end
// of the data; on a closed one no error is raised, unlike gotofirst().
bool tdrsjartable::gotonext()
{
    if (inuse && jarerror) {
        jarerror->clearerror();
    }
    return false;
}

bool tdrsjartable::gotoprev()
{
    return gotonext();
}

bool tdrsjartable::readrecord()
{
    if (!checkopen()) {
        return false;
    }
    // Empties the record but still returns true. Getters then see empty fields, and putfield() has
    // to start again at index 0.
    if (fieldvalues) {
        fieldvalues->clear();
    }
    return true;
}

// Unlike the base version, this does not set an error when the table is closed.
bool tdrsjartable::searchkey(int)
{
    return inuse;
}
