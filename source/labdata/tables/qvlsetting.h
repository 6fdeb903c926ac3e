#pragma once
// Record-at-a-time access to the laboratory's `settings` table (one row per named setting with its
// value and an optional comment) over a client dataset and its query wrapper, both owned by the data
// module. Every operation reports through pp, pperr and errmess; none raises.

#include "labdata/jar/clientdataset.h"

#include <QString>

class QVLDatasetdefn;

struct tdbSettingrec {
    QString ID;
    QString Setting;
    QString Comment;
};

// The key column's name: "ID" until a client dataset is set.
extern QString settingkeyfield;

class TDBSetting
{
public:
    TDBSetting() { init(); }

    bool pp = true;
    int pperr = 0;
    tclientdataset *cds = nullptr;
    QVLDatasetdefn *sqlds = nullptr;
    tdbSettingrec Settingrec;
    QString errmess;
    QString LastIndex;
    bool paused = false;
    bool CommentinSQL = false;
    bool UTFTable = false;
    int flushcount = 0;

    void init();
    void setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pds);
    void checkfields();
    void cleardbSetting() { Settingrec = tdbSettingrec(); }
    void seterror(int x, const QString &mess);
    void clearerror();
    void readrecord();
    void addrecord();
    void updaterecord();
    void deleterecord();
    void refresh();
    void findrecord(const QString &keyval);
    void findnearest(const QString &keyval);
    void firstrecord();
    void lastrecord();
    void nextrecord();
    void prevrecord();
    int numberofrecords();
    void flush();
    bool Runsql(const QString &sqlstr);
    static QString MakeIndexname(const QString &afieldname) { return afieldname + QStringLiteral("__Idx"); }
    bool SetIndex(const QString &afieldname);
    bool AddIndex(const QString &afieldname);
    void pauseconnection() {}
    void resumeconnection() {}

private:
    void writefields();
};
