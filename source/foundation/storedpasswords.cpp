/*
 * Enciphers a password first and then writes the hex text to an ini file, so a password the cipher
 * refuses never gets as far as the file.
 */
#include "foundation/storedpasswords.h"

#include "foundation/cipher.h"
#include "platform/inifile.h"

#include <QFile>

// Both failures return before the permissions are set; error may be null and is left alone on
// success.
bool storeencipheredpassword(const QString &inifilename, const QString &section, const QString &key,
                             const QString &password, QString *error)
{
    bool ok = false;
    QString why;
    const QString hex = encrypttohex(password, &ok, &why);
    if (!ok) {
        if (error)
            *error = QStringLiteral("Password not stored: ") + why;
        return false;
    }
    platform::IniFile ini(inifilename);
    if (!ini.writeString(section, key, hex)) {
        if (error)
            *error =
                QStringLiteral("Password not stored: ") + inifilename + QStringLiteral(" cannot be written");
        return false;
    }
    // Enciphered is not secret from anyone who has the program: only the owner reads the file.
    QFile::setPermissions(inifilename, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
