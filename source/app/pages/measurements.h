#pragma once
// Centration measurements: small job files of records, one per patient job, in the measurements
// folder. Reading the centration devices' export files (Visioffice record files, VisuReal segment
// files), the conversion at capture, the inset rule, keeping the left eye in step, saving a typed
// measurement, the list of captured measurements, and the route of a measurement laboratory.

#include "app/editors/jobstamp.h"
#include "app/pages/importexport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The device entries of the combo, in order, and the extension of each one's files.
inline const QStringList measurementdevices{QStringLiteral("Visioffice"), QStringLiteral("VisuReal"),
                                            QStringLiteral("Manual")};
QString measurementextension(const QString &device);

// The name of a measurement file as typed or as the device gave it: the file name (encoded so it
// stays in its folder, as every job name) without extension, decoded as job names are ("%u" codes too).
QString measurementname(const QString &filename);

// The folder of the measurement files: "Measurements" in the local data folder.
QString measurementsfolder(const QString &localfolder);

// Visioffice records at capture: an _INSET derived from IPD and NPD when absent, FTYP and ETYP from
// _FRAMETYPE, HE, ST, CAPE and ERCD from _HE, _ST, _HEADCAPE and _ERC_BVD (an empty value removes the
// record).
void convertdevicemeasurement(QStringList &records);

// The VisuReal reader: one segment per line, its tag the first three characters.
class tvcaVisurealdefn
{
public:
    struct Visulinedefn {
        QString enteredstr;
        QString cusno;
        QString reference;
    };
    QStringList inplist;      // name=value results
    QStringList filedatalist; // the file's lines
    Visulinedefn Visulinedata;
    void loadfromfile(const QString &filename);
    // The same from the file's lines.
    void loadfromlines(const QStringList &lines);
};

// A measurement file is no larger than the largest job Import takes: a device file above it is no
// measurement and is never read into memory.
constexpr qint64 devicefilemaxsize = importmaxvcasize;

// A measurement file, or a device's file, as it is read: never more than devicefilemaxsize bytes of it.
// read is false when it could not be read, or is larger (toolarge); why says which.
struct tmeasurementfile {
    QByteArray bytes;
    bool read = false;
    bool toolarge = false;
    QString why;
};
tmeasurementfile readmeasurementfile(const QString &path);

// A file of the device's location, dated no earlier than the start of the day 14 days ago, with the
// client name it held when it was listed. A file larger than devicefilemaxsize is not listed: skipped
// gets its name and why ("big.oma (The file is too large ...)"); a location that is not a folder
// lists nothing, and skipped says so.
struct tdevicemeasurement {
    QString filename;
    QString reference;
    QString date;
};
QList<tdevicemeasurement> listdevicemeasurements(const QString &location, const QString &device,
                                                 QStringList *skipped = nullptr);

// Captures a device file into "<client>.oma" of the measurements folder (the client name percent-
// encoded like every job name, written under exactly that name), the client as the file holds it when
// it is read for the capture. Only "oma" files are captured. A measurement of that name is replaced
// only with replace (the page asks first); a device file without a client name is refused, and so is
// one that now holds another client than the row listed (changed: the device wrote it anew) and one
// larger than devicefilemaxsize (failed, never read whole). why gets the reason of a refusal.
enum class tcaptureresult { written, exists, noname, notrecords, changed, failed };
tcaptureresult capturemeasurement(const QString &location, const tdevicemeasurement &row,
                                  const QString &extension, const QString &folder, bool replace = false,
                                  QString *why = nullptr);
// The file a device row is captured into, without folder; empty when the row has no client name.
QString capturedfilename(const tdevicemeasurement &row);

// The inset rule on one eye's texts (empty as 0): with an IPD and an NPD, Inset := IPD - NPD, unless the
// user has just typed the inset, which then gives NPD := IPD - Inset; with an IPD and an inset but no NPD,
// NPD := IPD - Inset; with an NPD and an inset but no IPD, IPD := NPD + Inset. A single PD derives nothing.
// Each value not 0 afterwards is written back as a two-decimal text; a 0 leaves its text alone. False, and
// every text left as it is, when one of the three is not a number.
enum class tinsetfield { none, ipd, npd, inset };
bool calcinset(QString &ipd, QString &npd, QString &inset, tinsetfield typed = tinsetfield::none);

// Entering a right-eye field decides whether typing copies to the left field: for BVD, ERCD, Seg Ht and
// OC Ht when the left field is empty; for IPD, NPD and Inset also when both IPD and both NPD agree.
bool syncmeasurement(bool pupilfield, const QString &lefttext, const QString &ripd, const QString &lipd,
                     const QString &rnpd, const QString &lnpd);

// A typed measurement.
struct tmeasurementfields {
    QString panto, ztilt, initials, he, st, cape;
    QString bvdr, bvdl, seghtr, seghtl, ochtr, ochtl, ercdr, ercdl, ipdr, ipdl, npdr, npdl, insetr, insetl;
};
// The records of a measurement file and back.
QStringList measurementrecords(const QString &job, const tmeasurementfields &fields);
tmeasurementfields measurementfields(const QStringList &records);

enum class tmeasurementsave { saved, exists, twin, refused, failed };
// Saves a typed measurement under the name (empty: "__" and the time as HHMMSS), encoded like every
// job name, with ".oma"; an existing name is refused, and so is a name whose file differs from another
// measurement's only in letter case (twin: other, when given, gets that file's name). A name that
// cannot be a job's name (jobnameproblem), or is too long for one, is refused (why, when given, says
// why) and nothing is written. filename gets the file name used. The JOB record holds the name as
// typed (trimmed, enclosing quotes removed) with ".oma", in the job file's code page; a name that code
// page cannot hold is written as its file name.
tmeasurementsave savemanualmeasurement(const QString &folder, const QString &name,
                                       const tmeasurementfields &fields, const QDateTime &now,
                                       QString &filename, QString *other = nullptr, QString *why = nullptr);

// A row of the captured list.
struct tcapturedmeasurement {
    QString filename;  // the file name
    QString reference; // the name without extension, percent-decoded: as typed or as the device gave it
    QString date;      // the file's date and time
    QString note;      // "Error reading file" when it cannot be read, why when it is larger than a
                       // measurement; "Not a number: " and the fields
    QString uploaded;  // its _Uploaded value
};
// filter: rows whose reference holds it (letter case ignored); empty keeps every row.
QList<tcapturedmeasurement> listcapturedmeasurements(const QString &folder, const QString &filter);

// Stamps a sent measurement file with _Uploaded := the date (set or replaced), whatever its size, when
// it still holds what it held when the user chose it (chosen): one captured anew while it went is not
// the one that went (changed), and stays unstamped. failed: it could not be read or written.
enum class tmeasurementstamp { stamped, changed, failed };
tmeasurementstamp stampmeasurement(const QString &path, const tjobstamp &chosen, const QDateTime &now);

// The measurement route of a laboratory, read fresh from its upload ini.
struct tmeasurementroute {
    QString labname;
    QString site;
    bool uselan = false;
    QString folder; // the remote (or LAN) measurement folder (labmeasurementsfolder); empty: none
    QString account;
    QString accountpassword;
    QString website;
    QString ftpuser;
    QString ftppassword;
    bool passive = false;
    bool php = true;
    bool webservice = false;
    QString labwebservice;
    bool singlefolder = false;
    QString inipath;
    // Another laboratory of the same folder whose job folder the copy route's measurement folder is (the
    // copies would stand among that laboratory's jobs); empty when none.
    QString joblab;
};
// account: the account of the entry chosen (a laboratory of several accounts); empty for the one its
// file holds.
tmeasurementroute readmeasurementroute(const QString &inipath, const QString &account = QString());
// Why nothing can be sent by the route: empty when it can. A laboratory without a measurement folder
// of its own has none, the copy route needs a full path (never the program's working folder), and its
// measurement folder is never another laboratory's job folder (joblab).
QString measurementfolderproblem(const tmeasurementroute &route);

// The captions of the typed measurement's fields that hold something other than a number (Initials
// aside); a value the panel refuses is never saved.
QStringList measurementnonumbers(const tmeasurementfields &fields);
// Of those, the values that are numbers beyond their field's limits, each as the typed-value reader
// says it ("IPD: 99999999999 is outside 0.00 to 200.00.").
QStringList measurementoutsidelimits(const tmeasurementfields &fields);
// Why a measurement's values cannot go: "Not a number: " and the captions of the values that are no
// number, then what measurementoutsidelimits says; empty when every value is a number in its limits.
QString measurementrefusal(const tmeasurementfields &fields);
// The fields with every number in the form its record takes ("12.50"), whatever the decimal mark typed.
tmeasurementfields measurementrecordtexts(const tmeasurementfields &fields);
