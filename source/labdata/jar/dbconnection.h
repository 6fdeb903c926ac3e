#pragma once
// One connection to the laboratory database over Qt SQL, standing for the connection component of
// either database stack:
// - dbexpress: MySQL/MariaDB only; a statement's text is kept as given;
// - zeos: MySQL/MariaDB or SQLite; a statement's text is kept as a list of lines, so it reads back
//   with a line break at its end.
// On SQLite the connection registers what the laboratory's statements expect of MySQL: the collation
// PADSPACE (letter case and trailing blanks ignored; also under the MySQL names latin1_swedish_ci,
// latin1_general_ci, utf8_general_ci and utf8mb4_general_ci), NOW() from the program clock, and REGEXP.
// Nothing here throws; a failed connect leaves its text in lasterror().

#include <QSqlDatabase>
#include <QString>

#include <vector>

enum class tdbstack { dbexpress, zeos };
enum class tdbdriver { mysql, sqlite };

// A lost server connection is recognised by these words in an error message, letter case ignored:
// "Gone away", "Connect" or "Closed " (with its blank).
bool islostconnection(const QString &message);
bool isgoneaway(const QString &message);

// One column of one index of a server table, in the order the server lists them.
struct tserverindexcolumn {
    QString keyname; // "PRIMARY" for the primary key
    QString column;
    bool descending = false;
};

class tdbconnection;
std::vector<tserverindexcolumn> serverindexcolumns(tdbconnection *connection, const QString &table);

class tdbconnection
{
public:
    tdbconnection(tdbstack stack, tdbdriver driver);
    ~tdbconnection();
    tdbconnection(const tdbconnection &) = delete;
    tdbconnection &operator=(const tdbconnection &) = delete;

    tdbstack stack() const { return m_stack; }
    tdbdriver driver() const { return m_driver; }
    bool issqlite() const { return m_driver == tdbdriver::sqlite; }

    // Settings used by the next connect. For SQLite the database name is the file (":memory:" for a
    // database in memory). A socket path, when set, is used instead of host and port.
    QString hostname = QStringLiteral("localhost");
    QString databasename;
    QString username;
    QString password;
    QString socketpath;
    int port = 3306;

    bool connect();
    void disconnect();
    bool connected() const;
    QSqlDatabase database() const;
    QString lasterror() const { return m_lasterror; }
    // How often connect succeeded (tests watch reconnects with it).
    int connectcount() const { return m_connectcount; }

    // The server's version text ("10.11.6-MariaDB", "3.40.1" for SQLite); empty when not connected.
    QString serverversion() const;
    // MySQL's CONNECTION_ID(); -1 on SQLite or when not connected.
    qint64 connectionid() const;

private:
    bool registersqlitefunctions();

    tdbstack m_stack;
    tdbdriver m_driver;
    QString m_name;
    QString m_lasterror;
    int m_connectcount = 0;
};
