#pragma once
// The addresses and accounts of the maker's services, kept out of the source and out of the
// program's ini (which goes out with a bug report): services.ini in the configuration folder.
//
//   [ServerPasswords]  {host}=<enciphered password>      placeholder tokens of the maker's servers
//   [Services]         WebSite=  InstallerService=  InstallerPassword=<enciphered>  InstallerFrom=
//   TranslationSite= [BugReport]        WSAddress=  WSUser=  WSPassword=<enciphered>  Support= [Support]
//   Program=  (the remote-support tool; a name in the program folder or a path)

#include <QString>

// "<configuration folder>services.ini".
QString servicesettingsfile();
// Reads the file and hands every value to the service that uses it; a missing file leaves every
// service unconfigured. Answers the number of server passwords taken.
int loadservicesettings(const QString &inifile);

// The remote-support tool named in [Support] Program; empty when none.
QString remotesupportprogram();
