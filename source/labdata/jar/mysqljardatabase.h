#pragma once
// One connection to the laboratory's MySQL/MariaDB database (or SQLite through the Zeos stack), over
// either database stack. It registers in the jar session under its name, reads the laboratory database
// settings file, knows the server version, runs one-off queries, lists and drops tables and sweeps
// away old "__TMP" tables.
//
// The settings file is "labconfig.data" in the program's files folder, section [DATABASE]: DATABASENAME,
// USERNAME, USERPASSWORD (enciphered, hexadecimal), PORT (3306) and, for a server reached through a
// socket file, SOCKET.

#include "labdata/jar/jarsession.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class tdbconnection;

class tMysqlJardatabase : public tjardatabase
{
public:
    tMysqlJardatabase(const QString &pdatabasename, tdb_sharedconnection *passconnection = nullptr,
                      const QString &portno = QStringLiteral("3306"));
    ~tMysqlJardatabase() override;

    tdbconnection *connection = nullptr;  // dbExpress
    tdbconnection *ZConnection = nullptr; // Zeos
    bool UsingZeos = false;
    bool useexternalconnection = false;
    // The Zeos protocol: "mysql" or "sqlite" (then the database name is the file).
    QString zeosprotocol = QStringLiteral("mysql");

    // Settings of the dbExpress connection, kept as its parameter lines.
    QString componentname;
    QString drivername;
    QString libraryname;
    QString vendorlib;
    QString getdriverfunc;
    QStringList connectionparams;
    QString zeoslibrarylocation;

    QString logchangesfolder;
    QString configpath;
    QString connectionnum;
    QString adatabasename, ausername, apassword, ahostname, aport;
    // A socket file used instead of host and port (the SOCKET key of the settings file).
    QString socketpath;
    QString workingfolder;
    QString SavedCurrent;
    QDateTime lasttmpchecktime;
    QStringList temptablelist;
    bool retainserverorder = false;
    bool wantordered1 = false;
    QString logname;
    QString exename, gotip;
    bool uselogging = true;
    QString dbproductversion, dbproductname;
    int ver1 = 0, ver2 = 0;
    QStringList fulllog;
    QStringList sharedopeninfolist;
    QString collationtouse;
    // The message of the last statement that failed here.
    QString lasterror;

    bool ismysql() const override { return true; }
    // The connection of the stack in use.
    tdbconnection *activeconnection() const { return UsingZeos ? ZConnection : connection; }

    void configure(const QString &pDatabasename, const QString &pusername, const QString &ppassword,
                   const QString &phostname, int pPortnum);
    void setdrivers(const QString &dbxmysdllname, const QString &libmysqldllname);
    bool opendatabase(const QString &pDatabasename, const QString &pusername, const QString &ppassword,
                      const QString &phostname, const QString &driverfolder, int pPortnum);
    bool opencurrentdatabase();
    bool open() override;
    void close() override;
    bool opened() override;
    void addconnectionparams(const QStringList &alist);
    bool gettablenamelist(QStringList &tablenamelist);
    bool tableexistsindatabase(const QString &tablename);
    bool Droptable(const QString &atablename);
    void cleartemporarytables(const QString &matchid);
    bool OneoffQuery(const QString &sqlstr, QStringList &outputlist);
    bool ShowVariables(const QString &sqlstr, QStringList &outputlist);
    bool SetVariable(const QString &varname, const QString &varvalue);
    int RowsAsDelimitedList(const QString &aSQL, QStringList &aResult, QChar aDelim);
    void setlogchangesfolder();
    void closeactivetables();
    // Closes the open tables and lets every table forget this database (when it is freed).
    void releasetables();
    // A statement without rows on the connection in use; the affected rows, or -1 (lasterror).
    qint64 execdirect(const QString &sql);
    // The parameter value of the dbExpress connection ("" when absent).
    QString paramvalue(const QString &name) const;

    // Searches a file in the current folder and then along a ";"-separated path; "" when not found.
    static QString searchfilepath(const QString &filename, const QString &path);

private:
    void setparam(const QString &name, const QString &value);
    bool runrows(const QString &sql, std::vector<QStringList> &rows);

    std::unique_ptr<tdbconnection> m_ownconnection;
    std::unique_ptr<tdbconnection> m_ownzconnection;
};
