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

// The orders, jobs and tray table objects have units of their own.
#include "labdata/tables/qvljobs.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvltray.h"
