#pragma once
// The check for a newer program version: the update service's file data for the installer,
// compared with the running program's file time, at most once a day unless asked by hand.

#include <QDateTime>
#include <QString>

class tprocessorservice;

// "Orbilex_Install_Update.exe".
extern const QString installername;

// The daily gate: true (closed) when the stamp file holds a time less than a day before now;
// otherwise the file is rewritten with now (YYMMDDHHNNSS) and the result is false.
bool checkedtoday(const QString &stampfile);

// The installer service's doGetFileData request: "FDZ=<DDMMYY>&Folder=<folder><name>",
// percent-encoded as a whole. The folder is a server path ending in "\".
QString filedatarequest(const QString &folder, const QString &name);
// Its answer percent-decoded, every double quote turned into a line break.
QString decodefiledataanswer(const QString &answer);

// filedatarequest for "..\..\downloads\<name>".
QString versioncheckrequest(const QString &name);

// The service's raw (encoded) answer: when it names the installer, servertime takes its date
// (second "|"-field, DD/MM/YYYY HH:MM:SS) and the result is true.
bool parseversionanswer(const QString &answer, const QString &name, QDateTime &servertime);

// The later of the file's creation and last-write times.
QDateTime programfiletime(const QString &path);

struct tversioncheckresult {
    bool asked = false;     // the service was called
    bool available = false; // the answer named the installer
    bool newer = false;     // a newer version is present
    QDateTime servertime;
    QString error; // a failed call, or an answer whose date cannot be read
};

// Asks the service (when given) and compares. force: counts as newer without asking.
// addtendays: FORCEINSTALL given on the command line or in the program's ini.
tversioncheckresult checkversion(tprocessorservice *service, const QString &programpath, bool force,
                                 bool addtendays);
