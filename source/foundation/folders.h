#pragma once
// The program's folders: the local data folder above all, the configuration, files, temporary and
// shared folders. Every folder is returned with a trailing "/" unless said otherwise.

#include <QString>

// The product's folder name under each system folder.
extern const QString productfoldername;

QString getexename();
QString getexefolder();

// Shell folder numbers that getspecialfolder knows.
constexpr int csidlpersonal = 5;         // the user's documents
constexpr int csidlappdata = 26;         // roaming application data
constexpr int csidllocalappdata = 28;    // local application data
constexpr int csidlcommondocuments = 46; // the public documents
// Without the trailing "/"; empty for an unknown number.
QString getspecialfolder(int csidl);

// Computed on every call; LOCALFOLDER= on the command line replaces the base (used unchanged).
QString getlocalfolder();
QString getconfigfolder();
QString getcommondatafolder();
QString getappdatafolder();
QString gettempfolder();
// The product's folder in the user's cache folder (made when missing), with a trailing "/": files of
// one user that the program can make again, never in a folder other users can write.
QString getcachefolder();
QString gettempproductfolder();
void ensuretempproductfolder();
// Computed once: "<program folder>files/", or the folder named in its filesdir.txt.
QString getfilesfolder();
// For tests: forget the kept files folder so the next call computes it again.
void resetfilesfolder();

QString getenvvar(const QString &name);
int setenvvar(const QString &name, const QString &value);
