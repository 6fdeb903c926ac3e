#pragma once
// The base of the jar layer: one process-wide session that knows every open database and keeps the
// session log, the database base class with its list of open tables, the layer's one error object, and
// the holder through which a database borrows a connection that already exists.
//
// The layer reports through error state and never throws: the first error code and message since the
// last clear stay, later ones only replace the last message.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class tdbconnection;
class tjartable;
class tMysqlJardatabase;
class ttextfile;

// Error codes of the layer.
enum : int {
    jarerrnotactive = 7,
    jarerrreadrecord = 8,
    jarerrputfield = 9,
    jarerrupdatemode = 10,
    jarerrapplyupdates = 11,
    jarerrdelete = 12,
    jarerrnoindex = 13,
    jarerrsql = 17,
    jarerrsetactive = 18,
    jarerrfinalization = -1001,
};

class tjarerror
{
public:
    int errorcode = 0;
    QString lasterrormess;
    QString errormess;
    // The session whose log receives the error lines.
    class tjarsession *session = nullptr;

    bool pp() const { return errorcode == 0; }
    void clearerror();
    void seterror(int aerrorcode, const QString &aerrormess);
    QString lasterror() const { return lasterrormess; }
};

// An existing connection of either stack, handed to a new database so it uses it instead of its own.
struct tdb_sharedconnection {
    tdbconnection *sqlconnect = nullptr; // dbExpress
    tdbconnection *ZConnect = nullptr;   // Zeos
    bool UsingSQLConnection() const { return sqlconnect != nullptr; }
    bool UsingZConnection() const { return ZConnect != nullptr; }
};

class tjardatabase
{
public:
    tjardatabase(const QString &pdatabasename = QString(), tdb_sharedconnection *passconnection = nullptr,
                 const QString &portno = QString());
    virtual ~tjardatabase();
    tjardatabase(const tjardatabase &) = delete;
    tjardatabase &operator=(const tjardatabase &) = delete;

    QString databasename;
    QString databasefolder;
    // Open tables by name.
    std::vector<std::pair<QString, tjartable *>> jartableslist;

    virtual bool open() { return true; }
    virtual void close() {}
    virtual bool opened() { return true; }
    virtual bool ismysql() const { return false; }
    void tableadd(tjartable *t);
    void tablefree(tjartable *t);
};

class tjarsession
{
public:
    tjarsession();
    ~tjarsession();
    tjarsession(const tjarsession &) = delete;
    tjarsession &operator=(const tjarsession &) = delete;

    bool bdeactive = false;
    bool mysqlactive = false;
    std::unique_ptr<tjardatabase> paradoxjardatabase;
    QString netstateonpath;
    QString pdoxusername;
    QString pdoxlockpath;
    tjarerror *jarerror = nullptr;
    bool writetolog = false;
    QStringList loglist;
    std::unique_ptr<ttextfile> logfile;
    // Registered databases; nullptr once closeactivedatabases has run.
    std::unique_ptr<std::vector<std::pair<QString, tjardatabase *>>> jardatabaselist;

    void adddatabase(tjardatabase *db, QChar dbtype);
    tjardatabase *finddatabase(const QString &pdatabasename) const;
    void removedatabase(tjardatabase *db);
    void closeactivedatabases();
    void log(const QString &s);
    void openlogfile() {}
    // Opens (appends to) a session log file and switches writing on.
    bool openlogfileat(const QString &filename);
    void closelogfile();
    void createbdesession();
    void closebdesession();

private:
    tjarerror *m_publishederror = nullptr; // the program-wide error object before this session's
};

// The session and its error object; made at start-up, freed at shut-down.
extern tjarsession *jarsession;
extern tjarerror *jarerror;
// True when there is no error object or it holds no error.
bool jarok();
// Start-up and shut-down of the layer (run once each; start-up also runs when the program loads).
void jarstartup();
void jarshutdown();
// The environment variable naming the legacy network directory.
inline constexpr char jarnetdirvariable[] = "ORBILEX_NETDIR";
