#pragma once
// The base of every jar table: database and table names, the current record as parallel lists of field
// names and texts, index definitions and the key values of a search, and typed access by field number
// (0-based). The MySQL table fills the lists from its client dataset; the legacy table holds no data.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

class tjardatabase;

class tjartable
{
public:
    tjartable();
    virtual ~tjartable();
    tjartable(const tjartable &) = delete;
    tjartable &operator=(const tjartable &) = delete;

    QString databasename;
    QString tablename;
    std::unique_ptr<QStringList> fieldnames;
    std::unique_ptr<QStringList> fieldvalues;
    std::unique_ptr<QStringList> indexnames;
    std::unique_ptr<QStringList> indexvalues;
    std::unique_ptr<QStringList> indexvaluelist;
    std::unique_ptr<QStringList> keylist;
    bool exclusivemode = false;
    bool inuse = false;
    bool paradoxtable = false;
    int recfields = 0;
    int indexnum = 0;

    void createlists();
    void freelists();

    virtual bool open(const QString &adatabasename, const QString &atablename);
    virtual void close();
    bool checkopen();

    void setkeys(const QString &k1);
    void setkeys(const QString &k1, const QString &k2);
    void setkeys(const QString &k1, const QString &k2, const QString &k3);
    void setkeys(const QString &k1, const QString &k2, const QString &k3, const QString &k4);
    void setkeys(const QString &k1, const QString &k2, const QString &k3, const QString &k4,
                 const QString &k5);
    virtual bool searchkey(int indexno);

    // Getters: empty text (and the typed default) for a closed table (error 7) or a number outside the
    // record.
    QString getfield(int num);
    QByteArray getfieldasansi(int num);
    QChar getfieldaschar(int num);
    char getfieldasansichar(int num);
    bool getfieldasbool(int num);
    bool getfieldassetbool(int num);
    int getfieldasint(int num);
    qint64 getfieldasint64(int num);
    int getfieldasintnull(int num, int nullval);
    double getfieldasreal(int num);
    qint16 getfieldasshort(int num);

    // The one writer: replaces a value, or appends one at the number equal to the count.
    bool putfield(int num, const QString &pvalue);
    bool putfieldasansi(int num, const QByteArray &pvalue);
    bool putfieldaschar(int num, QChar pvalue);
    bool putfieldasansichar(int num, char pvalue);
    bool putfieldasbool(int num, bool pvalue);
    bool putfieldasint(int num, int pvalue);
    bool putfieldasshort(int num, qint16 pvalue);
    bool putfieldasint64(int num, qint64 pvalue);
    bool putfieldasreal(int num, double pvalue);

private:
    QString rawfield(int num);
};

// The legacy desktop-database table: navigation and record operations that only check the open state.
class tdrsjartable : public tjartable
{
public:
    tdrsjartable();
    ~tdrsjartable() override;

    bool paradoxformat = true;
    std::unique_ptr<QStringList> primaryindexlist;
    std::unique_ptr<QStringList> secondaryindexlist;
    // The legacy database holding the table; cleared when that database frees it.
    tjardatabase *owner = nullptr;

    using tjartable::open;
    bool open(const QString &adatabasename, const QString &atablename, int indexno);
    void close() override;
    bool gotofirst();
    bool gotolast();
    bool gotonext();
    bool gotoprev();
    bool readrecord();
    bool searchkey(int indexno) override;
    bool searchkey() { return searchkey(indexnum); }
    bool addrecord() { return true; }
    bool updaterecord() { return true; }
    bool deleterecord() { return true; }
    bool refresh() { return false; }
    int numberofrecords() { return 0; }
    QString makekey() { return {}; }
};
