#pragma once
// One table of the laboratory database (or the result of one statement on it), worked on as an
// in-memory client copy. The current row travels as the texts of fieldvalues; searches go through
// keylist, indexnames and indexvalues. Under the copy sits the query of the stack in use.
//
// Every failure becomes an error code of the jar error object and a Boolean result. Statements built
// from caller text bind the caller's values; a lost connection is recovered by the reconnect ladder,
// which never recovers again from inside a recovery.

#include "labdata/jar/clientdataset.h"
#include "labdata/jar/jartable.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class tMysqlJardatabase;

class tmysqljartable : public tjartable
{
public:
    tmysqljartable();
    ~tmysqljartable() override;

    // ---- Components ------------------------------------------------------------------------------------
    std::unique_ptr<tsourcedataset> dsql; // dbExpress
    std::unique_ptr<tsourcedataset> Zsql; // Zeos
    bool usingZeos = false;
    std::unique_ptr<tclientdataset> cds;
    tMysqlJardatabase *mysqldb = nullptr;
    // The name the source dataset carries; the provider, copy and data source are "dsp", "cds" and "ds"
    // followed by it.
    QString componentname;

    bool refreshonfind = true;
    bool TableOpen = false;
    QChar updatemode = QLatin1Char('0');
    QString matchsearchstr;
    QDateTime lastsqltime;
    QString lastsqlrun;
    QString opensql;
    int flushcount = 0;
    bool discarderrors = false;
    int limitcount = 0;
    bool logging = false;
    int changeloglistflushsize = 100;
    std::unique_ptr<QStringList> changeloglist;
    QString log_user, log_func;
    QDateTime lastreloadtime;
    bool SuppressPostError = true;
    bool repeatlastsql = false;
    bool temporarytable = false;
    bool uselocate = false;
    bool goneaway = false;
    // Messages shown to the user (post, edit and reconcile errors with SuppressPostError off).
    std::function<void(const QString &)> showmessage;

    tsourcedataset *source() const { return usingZeos ? Zsql.get() : dsql.get(); }

    // ---- Open and close --------------------------------------------------------------------------------
    bool open(const QString &adatabasename, const QString &atablename) override
    {
        return open(adatabasename, atablename, 0);
    }
    bool open(const QString &adatabasename, const QString &atablename, int indexno);
    void close() override;
    bool closeandreopen();
    void makecomponents(tMysqlJardatabase *db, const QString &suffix, int indexno);

    // ---- Navigation ------------------------------------------------------------------------------------
    bool gotofirst();
    bool gotolast();
    bool gotonext();
    bool gotoprev();
    bool nextkey() { return gotonext(); }
    bool prevkey() { return gotoprev(); }
    int numberoffields();
    int numberofrecords();
    bool TableActive();
    QString makekey() { return {}; }

    // ---- Index and keys --------------------------------------------------------------------------------
    bool setkey(int indexno);
    bool searchkey(int indexno) override;
    bool searchkey() { return searchkey(indexnum); }
    bool searchkey(int indexno, const QString &searchval);
    bool startsearch(const QString &keystr);
    bool findkey();
    bool findkey(int indexno, const QString &keystr);
    bool findkey(const QString &keystr);
    bool locatekey(int indexno, const QString &keystr);
    bool findkeys();
    bool matchsearch(const QString &keystr);

    // ---- Rows ------------------------------------------------------------------------------------------
    bool readrecord();
    bool readkeyvalues(int pIndexno);
    bool readcontents(QStringList &contentslist);
    bool setupdatemode(bool editmode);
    bool writerecord();
    bool deleterecord();
    bool flush();
    // Sends every pending change; false when one was not taken, or when a write was refused since
    // the last forceflush (a copy that could not be reopened, a post that failed).
    bool forceflush();
    bool cancelupdates();
    bool UpdatesPending();
    int FindFieldnamenumber(const QString &afieldname);
    int FindFieldSize(const QString &afieldname);

    // ---- Statements (runs and retries) -----------------------------------------------------------------
    bool runsql(const QString &sqltext, bool restoreonerror = true);
    // The same with values bound to the statement's "?" marks.
    bool runsqlbound(const QString &sqltext, const QVariantList &values, bool restoreonerror = true);
    bool rerun();
    bool reload();
    bool refresh();
    bool clearcds();
    void clearlastsql() { repeatlastsql = true; }
    bool withinlastsqltime();
    void ExecSQL(const QString &SQLText, bool RestoreOnError);
    bool runfindsql(int fieldno, const QString &keystr);
    bool runfindsql2(int fieldno1, int fieldno2, const QString &keystr1, const QString &keystr2);
    bool runfindsql3(int fieldno1, int fieldno2, int fieldno3, const QString &keystr1, const QString &keystr2,
                     const QString &keystr3);
    bool runfindsqlor(int fieldno1, int fieldno2, const QString &keystr1, const QString &keystr2);
    bool loadmax(const QString &acolumname);
    bool loadmaxint(const QString &acolumname);
    bool runsqlfromfile(const QString &sqlfilename, bool restoreonerror);
    bool runsqlfromcommand(const QString &sqlfilename);
    bool runsqlfromcommand2(const QString &mysqlexe, const QString &sqlfilename,
                            const QString &outputfilename);
    void SetActive(bool b, const QString &sqltorun);
    void Setcommandtext(const QString &asql);
    void opendataset();
    void closedataset();
    QString lastsql();
    QString lasterrmess();
    void reporterror(int enumber, const QString &estr);

    // ---- Schema changes --------------------------------------------------------------------------------
    void CreateTable(tMysqlJardatabase *db, const QString &createtext);
    bool Addnewfield(const QStringList &fielddatalist, bool changemode);
    bool Addnewindex(const QString &Indexname, const QString &fieldname);
    bool Amendfields(const QStringList &fielddatalist);
    bool Droptable();
    bool TableExists(tMysqlJardatabase *db, const QString &tblname);
    void Emptytable();

    // ---- Scripts ---------------------------------------------------------------------------------------
    void ExportSQL(const QString &aMatchStr, const QString &aFileName);
    void MakeImportSQL(const QStringList &adatalist, QChar delim, const QString &afilename,
                       const QString &ActionWord = QString());
    void MakeSyncSQL(const QString &aFileName, const QString &ActionWord = QString());
    // False (lasterrmess names the failing statement's error) when a statement failed; statements before
    // it stay executed.
    bool ImportSQL(const QString &aFilename);
    bool ImportSQLwithoutUses(const QString &aFilename);

    // ---- CSV and record text ---------------------------------------------------------------------------
    bool SaveToCsv(const QString &AsciiFilePath, QChar Delimiter, QChar Separator, bool WriteHeader);
    void LoadfromCSV(const QString &aFilename, QChar aInsertMode);
    QString Dataasstr();
    QString FieldNamesasstr();
    // The bulk-load statement LoadfromCSV runs (for logs and tests).
    QString lastloadstatement;

    // ---- Temporary look-up tables ----------------------------------------------------------------------
    bool loadfromlist(const QString &acolumnname, const QStringList &olist, const QString &user);
    bool loadfromlistwithfilter(const QString &acolumnname, const QStringList &olist, const QString &user,
                                const QString &filtersql);
    bool loadfrompartlist(const QString &acolumnname, const QStringList &olist, const QString &user);

    // ---- Logs ------------------------------------------------------------------------------------------
    void setlogging(const QString &auser, const QString &afunc);
    void setforlogging();
    void updatelogging(const QString &s, bool achange = false);
    void savelogging();
    void closelogging();
    void Quicklog(const QString &s);
    void Quickloglist(const QStringList &t);
    // Before a change of the copy is applied (sender, source dataset, the change, its kind, applied):
    // does nothing, so every change is applied as usual.
    void dspBeforeUpdaterecord(void * /*sender*/, tsourcedataset * /*sourcedataset*/,
                               tclientdataset * /*deltadataset*/, tupdatekind /*updatekind*/,
                               bool & /*applied*/)
    {
    }

    // ---- Events of the copy ----------------------------------------------------------------------------
    void PostError(const QString &message);
    void EditError(const QString &message);
    void ReconcileError(const QString &message, int code, tupdatekind kind, treconcileaction &action);

private:
    bool runprepared(const QString &sqltext, const QVariantList &values, bool restoreonerror);
    bool openwithladder(const QString &previous, const QVariantList &previousvalues, bool restoreonerror);
    bool reopenconnection();
    bool reopencopy();
    bool flushpending();
    void applyfieldtext(int field, const QString &text);
    bool loadwithlist(const QString &acolumnname, const QStringList &olist, const QString &user,
                      const QString &filtersql, bool partial);
    QString scriptheader(const QString &dbname, QStringList &script);
    QString fieldtextforsql(int field) const;
    bool runclient(const QString &program, const QString &sqlfilename, const QString &outputfilename,
                   bool withdatabase);

    QVariantList m_lastvalues;
    bool m_inrecovery = false;
    bool m_writerefused = false;
    bool m_lostcopy = false; // closed by a recovery that could not open it again
};

// The jar layer's escape for MySQL string literals: line feed, carriage return, character 26, both
// quotes and the backslash.
QString mysqlescape(const QString &text);
