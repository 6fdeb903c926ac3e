#pragma once
// Settings that belong to this workstation rather than to the laboratory database:
// "LocalSettings.data" in the local data folder, one section per calling program, one key per
// setting. Every write goes straight to the file.

#include "platform/inifile.h"

#include <QString>

#include <memory>

class zylocalconfigdefn
{
public:
    // Opens "LocalSettings.data" in the local data folder; the file is made by the first write.
    zylocalconfigdefn();

    std::unique_ptr<platform::IniFile> ini;
    // The message of the last write that failed.
    QString lasterror;

    bool readbool(const QString &aprogram, const QString &asetting, bool defvalue) const;
    bool findbool(const QString &aprogram, const QString &asetting, bool defvalue) const;
    QString findid(const QString &aprogram, const QString &asetting, const QString &defvalue) const;
    // A failed write leaves the file as it was and its message in lasterror.
    void setid(const QString &aprogram, const QString &asetting, const QString &avalue);
    // False when the write failed (lasterror is left alone).
    bool setbool(const QString &aprogram, const QString &asetting, bool avalue);
};

// The name of the file inside the local data folder.
inline const QString localsettingsfilename = QStringLiteral("LocalSettings.data");
