#pragma once
// Command-line switches: a bare name or name=value, looked up on the command line first and then
// in the [DATA] section of the ini named after the program.

#include <QString>
#include <QStringList>

namespace platform
{
class IniFile;
}

// The parameters the switches are read from (without the program itself). Taken from the
// application's arguments until set; tests and the program entry may set them.
void setcommandlineparams(const QStringList &params);
QStringList commandlineparams();

// Upper-cased comparison; a name may be given with or without its trailing "="; the last match wins.
bool getcommandlineoption(const QString &name, QString &value);
bool hascommandlineoption(const QString &name);

// The command line first (even an empty value counts), then the key in section DATA of the given
// ini, or of "<program folder><program name>.ini" when none is given. LOCALFOLDER, NOCONTROL and
// CREATE are taken from the command line only.
bool getstartupoption(const QString &name, QString &value, platform::IniFile *ini = nullptr);
bool hasstartupoption(const QString &name, platform::IniFile *ini = nullptr);
