/*
 * Reads and writes settings through one interface, whichever kind of file lies behind it. open
 * sets the source type, and the other methods branch on it. For type A the caller first puts
 * section and key into keylist; for type B each readdata call takes the next line.
 */
#include "labdata/tables/dbjar.h"

tdbjar::tdbjar() : keylist(std::make_unique<QStringList>()) {}

tdbjar::~tdbjar()
{
    // The type "-" means that nothing is open.
    if (fjarsourcetype != QLatin1Char('-')) {
        close();
    }
    keylist.reset();
}

void tdbjar::open(QChar Ajartype, const QString &fname)
{
    fjarsourcetype = Ajartype;
    fJarfilename = fname;
    if (Ajartype == QLatin1Char('A')) {
        jarini = std::make_unique<platform::IniFile>(fname);
    } else if (Ajartype == QLatin1Char('B')) {
        jariostatus = opentextfileread(jartext, fname) ? 0 : lastioresult;
    }
    // close frees the list, so opening again needs a new one.
    if (!keylist) {
        keylist = std::make_unique<QStringList>();
    }
}

void tdbjar::close()
{
    if (fjarsourcetype == QLatin1Char('A')) {
        // Every write reached the file when it was made.
        jarini.reset();
    } else if (fjarsourcetype == QLatin1Char('B')) {
        closetextfile(jartext);
    }
    fjarsourcetype = QLatin1Char('-');
    // From here on the index methods do nothing until the next open.
    keylist.reset();
}

void tdbjar::indexclear()
{
    if (keylist) {
        keylist->clear();
    }
}

void tdbjar::indexadd(const QString &s)
{
    if (keylist) {
        keylist->append(s);
    }
}

// Leaves one entry, the section; an indexadd with the key must follow before readdata or writedata
// can use the ini file.
void tdbjar::indexset(const QString &s)
{
    if (keylist) {
        *keylist = QStringList{s};
    }
}

QString tdbjar::readdata(const QString &defvalue)
{
    if (fjarsourcetype == QLatin1Char('A')) {
        if (!jarini || !keylist || keylist->size() < 2) {
            return defvalue;
        }
        return jarini->readString(keylist->at(0), keylist->at(1), defvalue);
    }
    if (fjarsourcetype == QLatin1Char('B')) {
        QString line;
        if (jartext.readln(line)) {
            jariostatus = 0;
            return line;
        }
        // A read past the end or from a file that is not open.
        jariostatus = jartext.isopen() ? 100 : 103;
        return defvalue;
    }
    return defvalue;
}

void tdbjar::readsection(const QString &keyval, QStringList &alist)
{
    if (fjarsourcetype == QLatin1Char('A') && jarini) {
        alist = jarini->readSectionValues(keyval);
    }
}

void tdbjar::writedata(const QString &avalue)
{
    if (fjarsourcetype == QLatin1Char('A') && jarini && keylist && keylist->size() >= 2) {
        jarini->writeString(keylist->at(0), keylist->at(1), avalue);
    }
}

void tdbjar::deletesection(const QString &keyval)
{
    if (fjarsourcetype == QLatin1Char('A') && jarini) {
        jarini->eraseSection(keyval);
    }
}

bool tdbjar::movefirst()
{
    if (fjarsourcetype != QLatin1Char('B')) {
        return false;
    }
    // Closing and opening again puts reading back on the first line.
    closetextfile(jartext);
    jariostatus = opentextfileread(jartext, fJarfilename) ? 0 : lastioresult;
    return jariostatus == 0;
}

bool tdbjar::endoffile()
{
    return fjarsourcetype == QLatin1Char('B') && (!jartext.isopen() || jartext.eof());
}

// Moves nothing, because readdata already advances by a line.
bool tdbjar::movenext()
{
    return fjarsourcetype == QLatin1Char('B');
}
