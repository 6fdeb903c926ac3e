#pragma once
// The Lab set up page's work on the laboratories' upload ini files: the lab id made from a name, one
// laboratory's settings as the page shows them, writing them back, deleting a laboratory, and the
// practice's accounts at a laboratory.
//
// The page reads and writes the file only: the settings that an upload uses are read afresh from the
// file just before it sends, so showing a laboratory here never changes another upload's route.

#include "app/uploadroutes.h"

#include <QList>
#include <QString>
#include <QStringList>

// The lab id of a laboratory name: each of blank, "!", "&", "*", ",", "." and "~" becomes "_".
QString makelabid(const QString &name);

// "<folder><lab id>upload.ini".
QString labsetupfile(const QString &folder, const QString &labid);
// True when the laboratory's file exists (letter case of the name ignored).
bool labsetupexists(const QString &folder, const QString &labid);

// The lab id "Update" writes: the shown laboratory's while its name is unchanged; a changed name (or
// no laboratory shown) is another laboratory, whose lab id is made from the new name.
QString labsetupid(const QString &shownlabid, const QString &shownname, const QString &name);

// The lab id of a laboratory of the folder, other than except, whose [Lab] Name is name (blanks around
// it and letter case ignored); empty when there is none. The laboratory lists are keyed by the name,
// so two laboratories of one name cannot be told apart there.
QString labidnamed(const QString &folder, const QString &name, const QString &except);

// One laboratory as the page shows it.
struct tlabsetupdata {
    QString labid;
    QString name;               // [Lab] Name
    QString site;               // [Data] Site
    QString username;           // User2 (ciphered), else User
    QString ftppassword;        // Password (ciphered), else the plain Apassword of an older file
    QString tracefolder;        // Hosttracefolder2 (ciphered), else Hosttracefolder, default "traces"
    // The laboratory's measurement folder (labmeasurementsfolder): stored, else worked out from a trace
    // folder holding "trace_files", else the plain key or its default; empty when it has none.
    QString measurementsfolder;
    // No measurement folder of its own is stored: it is worked out from the trace folder, also when
    // written (so a laboratory made from another one never takes that one's worked-out folder).
    bool measurementsworkedout = false;
    QString website;           // [Data] Website
    int controluploaddate = 0; // [Data] ControlUploadDate, whole days since 30 December 1899
    bool controlshape = true;  // [Control] Shape
    bool php = true;           // [Data] PHP
    bool nidek = false;
    bool singlefolder = false;
    bool measurements = false; // show the Measurements page
    bool forceascii = false;
    bool uselanlocal = false;
    bool webservice = false; // [Data] WebserviceUpload read as a flag (shown, never written here)
    bool passive = false;
    bool applycorrection = false;
    QString accounts;         // [Data] UserAccountnumber, accounts joined by ":"
    QString accountpasswords; // [Data] UserPassword, passwords joined by ":"
    QString plastic, metal, rimless, supra, fullrim, pattern; // [Correction]

    // The copy route: the site empty or "LAN" (exactly), or the local-LAN flag.
    bool uselan() const;
};

// Reads a laboratory from its own file alone: an absent key gives its default (an absent Fullrim the
// Metal value, an absent Pattern the Supra value, as the upload reads them), never a value of the
// laboratory shown before.
tlabsetupdata readlabsetup(const QString &folder, const QString &labid);

// Why a measurement folder cannot be written for the laboratory: empty when it can. The Measurements
// page wanted (or a folder typed) needs a folder of its own: not empty, not the trace folder, and for
// the copy route of a laboratory that takes measurements a full path (a relative one would be a folder
// of the program's working folder). One that takes none keeps what its file holds: an older file's
// relative default among them.
QString labsetupmeasurementsproblem(const tlabsetupdata &data);
// Why the laboratory's folders cannot be written: empty when they can. For the copy route the Folder is
// a full path (isfullfolderpath); then the measurement folder as labsetupmeasurementsproblem says.
QString labsetupfolderproblem(const tlabsetupdata &data);

// Why a copy-route laboratory's folders cannot be written: empty when they can. Judged as the copies
// are (copyownfolderat), with the folders as they will be written (a worked-out measurement folder from
// the Folder) in place of those the laboratory's file (its upload ini labini) holds now, both ways: a
// folder into which the laboratory's own copies would be refused (one of the program's own folders, or
// another copy laboratory's folder of the other kind, or one inside them, where the copy would stand among
// that laboratory's files of the other kind), and a folder that would refuse another laboratory's copies
// into its folder of the other kind (held inside this one's) from then on. Another laboratory's folder of
// the same kind is shared (two files of one laboratory send into one Folder), and a place either
// laboratory's own set-up already gives a copy refuses nothing: identical folders, or a Measurements
// folder inside a shared Folder. A laboratory of a server route names the server's folders, none of
// these. infolder, when given, tells whether the Folder was refused (else the measurement folder).
QString labsetupownfolderproblem(const tlabsetupdata &data, const QList<townfolder> &own,
                                 const QString &labini = QString(), bool *infolder = nullptr);

// The captions of the values the file cannot hold as typed: a line break, or a character its code page
// lacks (the file would lose the value, or the whole write would fail), a Name holding "=" (the
// laboratory list keeps "name=file" and splits it at the first "="), and for the values kept
// ciphered (User Name, Password, Folder, Measurements, the accounts' passwords) a character the cipher
// cannot hold. Empty when every value fits.
QStringList labsetupunstorable(const tlabsetupdata &data);

// Why the laboratory's Name or accounts would make an entry of the laboratory lists that another
// laboratory of the folder (not data.labid) gives too: the Name alike to another laboratory's
// "name:account" entry, or an entry "name:account" alike to another laboratory's Name (alike as a name
// chooses an entry: letter case and Unicode normalisation aside). Both laboratories named; empty when
// every entry names this laboratory alone. Two laboratories of one Name are labidnamed's question.
QString labsetupentryproblem(const QString &folder, const tlabsetupdata &data);

// Reads the six size corrections as a correction is read (sizecorrection.h); each accepted one is put
// in the form its record takes ("0.20", nothing typed stays empty). The first refused one's message,
// its field named; empty when every one is accepted.
QString labsetupcorrectionsproblem(tlabsetupdata &data);

// The result of writing a laboratory.
struct tlabsetupwrite {
    bool written = false;       // false without a lab id (nothing is written)
    QString labid;              // the lab id used (made from the name when none was given)
    QString measurementsfolder; // the measurement folder the laboratory now has (empty: none)
    QStringList errors;         // values that could not be stored (the stored value is kept)
};
// Writes every value of the page into the laboratory's file; without a lab id it is made from the
// name. A value labsetupunstorable names writes nothing at all (no folder is made) and is in errors.
// The FTP password is written ciphered and a plain Apassword key removed; the accounts' passwords are written as writelabaccounts does. A worked-out measurement folder is
// worked out again from the trace folder written, and stored. For the copy route (site "LAN", case
// ignored, or the local-LAN flag) a missing trace folder and measurement folder are created with their
// parents.
tlabsetupwrite writelabsetup(const QString &folder, const tlabsetupdata &data);

// Erases the laboratory's file; true when it is gone.
bool deletelabsetup(const QString &folder, const QString &labid);

// ---- Accounts ------------------------------------------------------------------------------------------

struct tlabaccount {
    QString account;
    QString password;
};
// One row per account of accounts split on ":", the password at the same place of passwords split on
// ":" (empty when missing).
QList<tlabaccount> splitaccounts(const QString &accounts, const QString &passwords);
// The accounts and the passwords joined by ":" (an entry holding ":" is put in double quotes).
void joinaccounts(const QList<tlabaccount> &rows, QString &accounts, QString &passwords);
// Gives the row of the account (trimmed; case ignored; the last such row) the password, or adds a
// row. A blank account changes nothing and gives false.
bool updateaccountrow(QList<tlabaccount> &rows, const QString &account, const QString &password);

// Writes the account fields of the page: [Data] Passive, ApplyCorrection, UserAccountnumber and
// UserPassword, then for each account a section named after it with Password := the ciphered password
// at the same place (empty when missing). Nothing without a lab id; false when a write failed.
// keepstored: an account without a password here keeps the one its section holds (the page shows no
// password the file keeps only ciphered).
bool writelabaccounts(const QString &folder, const QString &labid, const QString &accounts,
                      const QString &passwords, bool passive, bool applycorrection, bool keepstored = false);
