#pragma once
// The in-memory table copy every database operation of the laboratory tables works on, with the
// query that feeds it and the provider settings that send its changes back.
//
// tsourcedataset is the query of either stack (a statement on a connection, opened into a result or
// executed for its affected rows). tclientdataset loads the whole result into memory, lets the caller
// move, search, edit, insert and delete, keeps every change in a change log, and applies the log to the
// server table in one transaction (statements with bound values; rows found by their key fields, by
// every field or by key and changed fields). The server table is the provider's table name, or the
// first table named after FROM in the statement.
//
// Nothing here throws. An operation that fails returns false (or a failure count) and leaves its
// message in lasterror(); error events tell the owner as well.

#include "labdata/jar/dbconnection.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class tsourcedataset
{
public:
    explicit tsourcedataset(tdbconnection *connection = nullptr);

    tdbconnection *connection() const { return m_connection; }
    void setconnection(tdbconnection *connection);
    tdbstack stack() const;

    QString name;

    // The statement. On the zeos stack it reads back with a line break at its end.
    void setsql(const QString &sql);
    QString sql() const;
    // The statement as it was given.
    QString plainsql() const { return m_sql; }

    // Named parameters (":name" in the statement), bound on the next open or execute.
    void setparam(const QString &paramname, const QVariant &value);
    void clearparams()
    {
        m_params.clear();
        positional.clear();
    }
    // Values for the statement's "?" marks, in order.
    QVariantList positional;
    // Set once a client dataset has read the rows of the current result.
    bool fetched = false;
    QStringList paramnames() const;
    bool prepare();
    bool prepared() const { return m_prepared; }

    bool active() const { return m_active; }
    // Runs the statement for its rows; false with the server's message in lasterror().
    bool open();
    void close();
    // Forgets the query (and its preparation) after the connection was made again.
    void reset();
    // Runs a statement that returns no rows; the number of affected rows, or -1 (lasterror()).
    qint64 execute();
    QSqlQuery &query() { return *m_query; }
    QString lasterror() const { return m_lasterror; }

private:
    bool run(bool forrows);

    tdbconnection *m_connection = nullptr;
    QString m_sql;
    std::vector<std::pair<QString, QVariant>> m_params;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_active = false;
    bool m_prepared = false;
    QString m_lasterror;
};

enum class tfieldtype {
    unknown,
    string,
    memo,
    smallint,
    integer,
    largeint,
    boolean,
    floating,
    date,
    time,
    datetime,
    blob
};

// Provider flags of a field.
enum : int { pfinupdate = 1, pfinwhere = 2, pfinkey = 4, pfhidden = 8 };

struct tfielddef {
    QString name;
    tfieldtype type = tfieldtype::unknown;
    int size = 0; // characters of a text field; 0 for others
    bool autoincrement = false;
    int providerflags = pfinupdate | pfinwhere;
    bool isnumeric() const;
    bool istext() const { return type == tfieldtype::string || type == tfieldtype::memo; }
    // The size the field takes in a record buffer: characters and a terminator for text.
    int datasize() const;
};

// Index options.
enum : int { ixprimary = 1, ixunique = 2, ixdescending = 4, ixcaseinsensitive = 8 };

struct tindexdef {
    QString name;
    QString fields; // "A;B"
    int options = 0;
};

// Rows are found by their key fields only, by every field, or by key and changed fields.
enum class tupdatemode { wherekeyonly, whereall, wherechanged };
enum class tupdatekind { modify, insert, remove };
enum class treconcileaction { skip, abort, merge, correct, cancel, refresh };
enum class tdatasetstate { inactive, browse, edit, insert };

class tclientdataset
{
public:
    tclientdataset();
    ~tclientdataset();
    tclientdataset(const tclientdataset &) = delete;
    tclientdataset &operator=(const tclientdataset &) = delete;

    QString name;

    // ---- Provider --------------------------------------------------------------------------------------
    tsourcedataset *source = nullptr;
    tupdatemode updatemode = tupdatemode::wherekeyonly;
    bool retainserverorder = false;
    // The table changes go to; empty takes the first table after FROM in the statement.
    QString providertable;
    bool readonly = false;
    // The table changes go to (as resolved at open).
    QString updatetable() const { return m_table; }
    static QString tablefromsql(const QString &sql);

    // ---- Opening ---------------------------------------------------------------------------------------
    bool open();
    void close();
    bool active() const { return m_state != tdatasetstate::inactive; }
    // Loads the rows again; pending changes must have been applied or cancelled (false otherwise).
    bool refresh();
    // An empty copy with the given fields (no source needed), for local use.
    void createdataset(const QVector<tfielddef> &fields);
    void emptydataset();
    tdatasetstate state() const { return m_state; }
    bool canmodify() const { return active() && !readonly; }

    // ---- Fields ----------------------------------------------------------------------------------------
    int fieldcount() const { return m_fields.size(); }
    const QVector<tfielddef> &fielddefs() const { return m_fields; }
    tfielddef &fielddef(int field) { return m_fields[field]; }
    int fieldindex(const QString &name) const; // letter case ignored; -1 when absent
    QVariant value(int field) const;
    QVariant value(const QString &field) const { return value(fieldindex(field)); }
    QString text(int field) const; // empty for null
    QString text(const QString &field) const { return text(fieldindex(field)); }
    bool isnull(int field) const;
    // Only in the edit or insert state.
    bool setvalue(int field, const QVariant &value);
    bool setvalue(const QString &field, const QVariant &value) { return setvalue(fieldindex(field), value); }
    // The value the current row had on the server before its pending change (null for a new row).
    QVariant oldvalue(int field) const;

    // ---- Cursor ----------------------------------------------------------------------------------------
    int recordcount() const;
    int recno() const; // 1-based; 0 when there are no rows
    bool setrecno(int recno);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    bool isempty() const { return recordcount() == 0; }

    // ---- Changes ---------------------------------------------------------------------------------------
    bool edit();
    bool insert();
    bool append() { return insert(); }
    bool post();
    void cancel();
    bool remove();
    // Rows with a pending change (modified, inserted or deleted).
    int changecount() const;
    // Sends the change log; rows that failed stay pending. maxerrors -1 means no limit; with more
    // failures than maxerrors nothing is applied. Returns the number of failures.
    int applyupdates(int maxerrors);
    void cancelupdates();
    // Puts the current row back as the server had it.
    void revertrecord();
    // The message of the last failure.
    QString lasterror() const { return m_lasterror; }
    // A COMMIT whose answer was lost (a killed connection, a crashed server) leaves its batch in doubt:
    // the server may hold it or not. On MySQL every batch writes a marker row in its own transaction,
    // and the next applyupdates looks the marker up before it sends anything again, so committed rows
    // are taken as stored and never sent twice.
    bool indoubt() const { return !m_doubt.marker.isEmpty(); }
    // The table of batch markers (made on first use, old rows swept).
    static QString markertable() { return QStringLiteral("__jarcommits"); }
    // Test seam: runs in place of COMMIT; false (with its message) for a COMMIT that failed.
    using tcommithook = std::function<bool(QSqlDatabase &db, QString &error)>;
    static void setcommithook(tcommithook hook);

    // ---- Events ----------------------------------------------------------------------------------------
    std::function<void(tclientdataset &)> onnewrecord;
    std::function<void(tclientdataset &)> beforeedit;
    std::function<void(tclientdataset &)> beforepost;
    std::function<void(tclientdataset &)> afterpost;
    std::function<void(tclientdataset &)> beforedelete;
    std::function<void(tclientdataset &, const QString &message)> onposterror;
    std::function<void(tclientdataset &, const QString &message)> onediterror;
    std::function<void(tclientdataset &, const QString &message)> ondeleteerror;
    // A change the server refused; the action starts as skip. The dataset stands on a copy of the
    // row while the handler runs (values and old values readable).
    std::function<void(tclientdataset &, const QString &message, int code, tupdatekind kind,
                       treconcileaction &action)>
        onreconcileerror;

    // ---- Local indexes ---------------------------------------------------------------------------------
    void addindex(const QString &name, const QString &fields, int options = 0);
    void deleteindex(const QString &name);
    const QVector<tindexdef> &indexdefs() const { return m_indexdefs; }
    // The current order: a named index, or an ad-hoc one on field names ("A;B"); empty for the
    // server's order.
    QString indexname() const { return m_indexname; }
    bool setindexname(const QString &name);
    QString indexfieldnames() const { return m_indexfieldnames; }
    bool setindexfieldnames(const QString &fields);
    // The field names of the current order ("" for the server's order).
    QString currentindexfields() const;

    // ---- Searches --------------------------------------------------------------------------------------
    // The first row (in the current order) whose fields hold the values; a sorted copy is kept per
    // search key, so repeated searches do not scan.
    bool locate(const QString &fields, const QVariantList &values, bool caseinsensitive, bool partial);
    // Exact match on the first values.size() fields of the current index (1 to 8 values).
    bool findkey(const QVariantList &values);
    // The first row whose key is not below the values, or the last row.
    void findnearest(const QVariantList &values);

    // ---- Aggregates ------------------------------------------------------------------------------------
    QVariant aggregatemax(const QString &field) const;
    QVariant aggregatemin(const QString &field) const;

    // Row counts by their change state (tests).
    int deletedcount() const { return int(m_deleted.size()); }

private:
    struct trow;
    struct tsortedview;
    enum class trowstate { unmodified, modified, inserted };

    void setloaderror(const QString &message);
    bool loadfromsource();
    void resetcursor();
    void invalidateviews();
    // Keeps the sorted orders up to date for one row posted (edited or appended) or removed.
    void viewsrowposted(int storageindex, bool inserted);
    void viewsrowremoved(int storageindex);
    const std::vector<int> &vieworder() const;
    tsortedview *viewfor(const QString &fields, int options) const;
    tsortedview *currentview() const;
    int rowat(int position) const; // storage index of a view position
    void settorow(int storageindex);
    bool checkunique(const QVector<QVariant> &values, int skiprow);
    bool autopost();
    QVector<int> keyfields() const;
    QVector<int> parsefields(const QString &fields) const;
    bool applyone(trow &row, tupdatekind kind, QString &message);
    // One change a batch sent, the values it sent, and what became of it.
    struct toutcome {
        int serial;
        tupdatekind kind;
        treconcileaction action;
        QVector<QVariant> sent;
    };
    struct tdoubt {
        QString marker;
        std::vector<toutcome> outcomes;
    };
    std::unordered_map<int, std::pair<trow *, bool>> rowsbyserial();
    void mergeoutcomes(const std::vector<toutcome> &outcomes);
    void forgetinsertids(const std::vector<toutcome> &outcomes);
    bool preparemarkers(QSqlDatabase &db);
    // Settles a batch in doubt: true once the server said whether it holds it.
    bool resolvedoubt(QSqlDatabase &db);
    void clearerror() { m_lasterror.clear(); }

    QVector<tfielddef> m_fields;
    std::vector<std::unique_ptr<trow>> m_rows;
    std::vector<std::unique_ptr<trow>> m_deleted;
    QVector<tindexdef> m_indexdefs;
    QString m_indexname;
    QString m_indexfieldnames;
    QString m_table;
    QStringList m_serverkey;
    tdatasetstate m_state = tdatasetstate::inactive;
    int m_position = -1; // position in the current order
    bool m_bof = true;
    bool m_eof = true;
    QVector<QVariant> m_buffer; // the row being edited or inserted
    QString m_lasterror;
    mutable std::map<QString, std::unique_ptr<tsortedview>> m_views;
    // Prepared change statements by their text, kept for the connection they were prepared on.
    struct tstatement;
    std::map<QString, std::unique_ptr<tstatement>> m_statements;
    // Runs a change statement through the kept statement of its text; false with the message.
    tstatement *runstatement(const QString &sql, const QVector<QVariant> &binds, QString &message);
    int m_statementsconnection = -1; // the connect count the prepared statements belong to
    int m_rowserial = 0;
    tdoubt m_doubt;
    int m_markersconnection = -1; // the connect count the marker table was made on
};
