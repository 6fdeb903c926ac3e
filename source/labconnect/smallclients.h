#pragma once
// Small clients of outside services: the job-tracking messenger (JSON posted to a tracking
// service), the launcher of the program's job-chasing companion, and the types of the outside
// order-status and online-tracer SOAP services. The laboratory-order library creates a messenger
// and a launcher; the services' addresses are settings.

#include "labconnect/soapservices.h"
#include "platform/process.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TQVLPost;

// Job events for the tracking service. Settings: tracking.data in the laboratory data folder.
class texternalmessobj
{
public:
    // labdatafolder: the laboratory data folder, with a trailing "/".
    explicit texternalmessobj(const QString &labdatafolder = QString());

    bool configloaded = false;
    QString externalsite;
    QString tokencode; // never logged
    QString logfolder;
    int trackingmode = 0;
    int Messtype = 0; // 1 locked message, 2 tray assignment
    qint64 Jobnum = 0;
    QString Messagedata;
    QString Userid;

    void loadconfig();
    // Sender is the client that posts; without one a client of its own is used. True when a
    // message was sent and answered with status 200.
    bool sendexternalmessage(TQVLPost *Sender = nullptr);

    // The body the next message would carry.
    QByteArray messagejson() const;
    // Today's log file.
    QString logfilename() const;

private:
    QString m_labdatafolder;
};

// Starts a second copy of the program in its job-chasing mode and watches it.
class tChaseObj
{
public:
    tChaseObj();
    ~tChaseObj();
    tChaseObj(const tChaseObj &) = delete;
    tChaseObj &operator=(const tChaseObj &) = delete;

    bool Launched = false;
    bool CanRestart = true;
    quint32 ExitWord = 0;

    bool LaunchChase(const QString &userid);
    bool IsRunning();
    bool CloseDown();

    // The program started; the running program unless set (tests).
    QString program;

private:
    std::unique_ptr<platform::Process> ChaseProc;
};

// ---- Outside order-status service ----

struct Order_status_upd {
    QString iP_Store;
    qint32 iP_Reference = 0;
    QString ip_User;
    QString iP_Status;
    QString iP_Warehouse_data;
    QString iP_Logistic_data;
};

struct Order_status_updResponse {
    QString result;
    bool oP_ok = false;
    QString oP_Result;
    QString oP_ErrorMessage;
};

struct FaultDetail {
    QString errorMessage;
    QString requestID;
};

const tsoapinterface &orderupdateinterface();

// ---- Outside online-tracer service ----

struct TableRow {
    qint32 ID = 0;
    QString Name;
    QString Value;
};
using Tracertable = QList<TableRow>;
struct TracerResults {
    Tracertable Details;
};

struct Shape {
    QString Alias, Description;
    qint32 TracerId = 0;
    QString UniqueId, Skucode, RadiusR, RadiusL;
    double CircR = 0, CircL = 0, Dbl = 0, HBoxR = 0, HBoxL = 0, VBoxR = 0, VBoxL = 0;
    double CalcHBoxR = 0, CalcHBoxL = 0, CalcVBoxR = 0, CalcVBoxL = 0;
    QString ZR, ZL;
    double ZTiltR = 0, ZTiltL = 0;
    QString Drills;
};

const tsoapinterface &onlinetracerinterface();
