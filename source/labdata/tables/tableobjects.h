#pragma once
// The table objects of the `orders`, `jobs`, `tray` and `trace` tables as far as the data module sets
// them up: the flags it hands them, the column flags its after-open handlers find, and the client
// dataset and query wrapper they read and write through. Reading and writing their records belongs to
// the table classes themselves.

#include "labdata/tables/qvltrace.h"

#include <QString>

class QVLDatasetdefn;
class tclientdataset;

class tqvltableobject
{
public:
    virtual ~tqvltableobject() = default;

    bool UTFTable = false;
    bool refreshonfind = false;
    bool logging = false;
    bool paused = false;
    QString databasename;
    tclientdataset *cds = nullptr;
    QVLDatasetdefn *sqlds = nullptr;

    void setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pds)
    {
        cds = pcds;
        sqlds = pds;
    }
    void PauseConnection() { paused = true; }
    void flush() {}
    void done() {}
};

class TDBorder : public tqvltableobject
{
public:
    bool UseEnteredasOrderid = false;
    // The first orders column is `AutoJobnum` holding 64-bit integers.
    bool Jobnum64 = false;
    int Nextjobno = 0;
    bool AutoJobnumisunique = false;

    // Optional columns of the `orders` table, found when its query opens.
    bool jobtrayinsql = false;
    bool TrackDatainSQL = false;
    bool JobDatainSQL = false;
    bool Receiveddateinsql = false;
    bool targetdaysinsql = false;
    bool totalnettinsql = false;
    bool totallistinsql = false;
    bool totalcostinsql = false;
    bool totalpostinsql = false;
    bool suppliercodeinsql = false;
    bool supplierstatusinsql = false;
    bool FrameStatusinsql = false;
    bool SupplierDeliveryinSQL = false;
    bool StockPickedinSql = false;
    bool AttributesinSQL = false;
    bool CancelledinSQL = false;
    bool VersioninSQL = false;
    bool CompletedinSQL = false;
    bool LastActivityinSQL = false;
};

class TDBJobs : public tqvltableobject
{
public:
    bool ReadAllmode = false;
    bool SFdatainsql = false;
};

class TDBTray : public tqvltableobject
{
};
