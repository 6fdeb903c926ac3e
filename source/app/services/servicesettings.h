#pragma once
// The addresses and accounts of the maker's services, kept out of the source and out of the
// program's ini (which goes out with a bug report): services.ini in config_files of the local data
// folder, beside the laboratories' upload ini files.
//
//   [ServerPasswords]  {host}=<enciphered password>      placeholder tokens of the maker's servers
//   [Services]         WebSite=  InstallerService=  InstallerPassword=<enciphered>  InstallerFrom=
//   TranslationSite= [BugReport]        WSAddress=  WSUser=  WSPassword=<enciphered>  Support= [Support]
//   Program=  (the remote-support tool; a name in the program folder or a path)

#include <QString>

// "<local data folder>config_files/services.ini", found whatever the letter case of the folder's and
// the file's names; where none is, that name as written here (no folder is made for it).
QString servicesettingsfile();
// Reads the file and hands every value to the service that uses it; a missing file leaves every
// service unconfigured. Answers the number of server passwords taken.
int loadservicesettings(const QString &inifile);

// The remote-support tool named in [Support] Program; empty when none.
QString remotesupportprogram();
