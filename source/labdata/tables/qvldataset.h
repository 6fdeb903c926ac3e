#pragma once
// The query wrapper behind every laboratory table class: one query on either database stack feeding a
// client dataset. It sets the statement (adding the primary-key order for a descending index on the
// dbExpress stack), opens and closes query and copy, reconnects after a lost connection, runs
// statements without rows, and keeps a log written out at each close.
//
// Nothing raised below leaves opencds, closecds, RunSQLstr, Closedb, closedown, Empty_table or
// resetconnection: failures become log lines, opencdserror, errmess or the text result.

#include "labdata/jar/clientdataset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QVLDatasetdefn
{
public:
    QVLDatasetdefn();
    ~QVLDatasetdefn() = default;
    QVLDatasetdefn(const QVLDatasetdefn &) = delete;
    QVLDatasetdefn &operator=(const QVLDatasetdefn &) = delete;

    tsourcedataset *ASQL = nullptr;  // dbExpress query, not owned
    tsourcedataset *AZeos = nullptr; // Zeos query, not owned
    QString Lastsql;
    QString errmess;
    QDateTime openedtime;
    bool indescending = false;
    QString primaryindex;
    QString logname;
    QStringList loglist;
    QString exename;
    bool goneaway = false;
    QString opencdserror;

    void init();
    bool IsZeos() const { return AZeos != nullptr; }
    void setsql(const QString &asqlstr);
    QString currentsql() const;
    // Opens the query; false with the message in lasterror() (where the stack would raise).
    bool Opendb();
    void Closedb();
    void closedown();
    void SetActive(bool b);
    void Cancelupdates();
    void Getfieldnames(QStringList &fldlist);
    void SetParam(const QString &aParamName, const QString &aParamVal);
    void AddParam(const QString &aParamsName, const QVariant &aValue);
    bool Prepare();
    bool Checkindex();
    void log(const QString &amess);
    bool opencds(tclientdataset &cds);
    void closecds(tclientdataset &cds);
    QString RunSQLstr(tclientdataset &cds, const QString &asqlstr);
    QString ExecSQLstr(tclientdataset &cds, const QString &asqlstr);
    bool Empty_table(const QString &tablename, tclientdataset &cds);
    bool resetconnection();
    QString dataasstr(tclientdataset &cds);
    QString fieldnamesasstr(tclientdataset &cds);
    QString lasterror() const { return m_lasterror; }

private:
    tsourcedataset *query() const { return AZeos ? AZeos : ASQL; }
    bool reconnectquery(const QString &errorcode);
    void logcode(const QString &code, const QString &message);
    QString m_lasterror;
};

// The text of a field stored as UTF-8 bytes in an 8-bit column; empty for null or bytes that are not
// UTF-8.
QString FieldTextFromUTF8(const QVariant &value);
// The UTF-8 bytes of a text as the 8-bit value written into such a column.
QString TextToUTF8Field(const QString &text);
// Shared by the readers of UTF tables for their error reports; cleared by them before a read.
extern QStringList utffieldserrors;
