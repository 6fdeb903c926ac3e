/*
 * Passes workstation settings to and from one ini file object made in the constructor, with the
 * program as section and the setting as key. The readers hand on the caller's default, and the two
 * writers report a failure differently: setid through lasterror, setbool through its result.
 */
#include "labdata/config/zylocalconfig.h"

#include "foundation/folders.h"

zylocalconfigdefn::zylocalconfigdefn()
    : ini(std::make_unique<platform::IniFile>(getlocalfolder() + localsettingsfilename))
{
}

bool zylocalconfigdefn::readbool(const QString &aprogram, const QString &asetting, bool defvalue) const
{
    return ini->readBool(aprogram, asetting, defvalue);
}

bool zylocalconfigdefn::findbool(const QString &aprogram, const QString &asetting, bool defvalue) const
{
    return readbool(aprogram, asetting, defvalue);
}

QString zylocalconfigdefn::findid(const QString &aprogram, const QString &asetting,
                                  const QString &defvalue) const
{
    return ini->readString(aprogram, asetting, defvalue);
}

void zylocalconfigdefn::setid(const QString &aprogram, const QString &asetting, const QString &avalue)
{
    // A successful write does not clear lasterror, so a caller that wants the outcome of this
    // write must empty it beforehand.
    if (!ini->writeString(aprogram, asetting, avalue))
        lasterror = QStringLiteral("Cannot write setting \"%1\" of \"%2\" to %3")
                        .arg(asetting, aprogram, ini->fileName());
}

bool zylocalconfigdefn::setbool(const QString &aprogram, const QString &asetting, bool avalue)
{
    return ini->writeBool(aprogram, asetting, avalue);
}
