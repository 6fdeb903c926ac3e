#pragma once
// Control shapes: the practice traces one frame as the master shape and then every day as the daily
// shape; the daily shape must match the master within a tolerance. The folder the shapes live in,
// their names, the comparison, the day's check, and which shapes go to the laboratory.

#include "app/typedvalue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

inline constexpr char controlfoldername[] = "Control_Shapes";
inline constexpr char mastershapename[] = "Master_Shape.oma";
inline constexpr int controlpurgedays = 183; // control shapes older than this are erased
inline constexpr int controluploaddays = 7;  // control shapes older than this are never uploaded
inline constexpr int controltolerancemax = 30;

// The folder of the control shapes, with a trailing "/". "Control_Shapes" in the local folder (made
// when missing); when the laboratory's choice is "0" (case ignored) "Control_Shapes" in the common
// folder shared by every user instead: when it has to be made, the local shapes (but those older than
// controlpurgedays) move into it. The local folder stays in use when the shared one cannot be made.
QString establishcontrolfolder(const QString &localfolder, const QString &commonfolder,
                               const QString &choice);
// Both folders the control shapes may live in, each with a trailing "/": "Control_Shapes" in the local
// folder, then (with a common folder) "Control_Shapes" in the common folder. Whichever is in use, the
// other is one of the program's folders too: a laboratory's copy never goes into either.
QStringList controlfolders(const QString &localfolder, const QString &commonfolder);

// "<folder>Master_Shape.oma".
QString makemastershapename(const QString &folder);
// "<folder><dateid>_Daily.oma"; with control days, the newest daily shape (by the date its name starts
// with) instead while its date is later than the asked date less those days. Old shapes are purged
// first then.
QString makedailyshapename(const QString &folder, const QString &dateid, const QString &controldays);

// "YYMMDD" of a date and back (an invalid date for a text that is no such date).
QString controldateid(const QDate &date);
QDate controldatefromid(const QString &dateid);

// The tolerance in hundredths from the edit's text: outside 1 to 30 it is 30.
// The tolerance as typed: a length from 0.01 mm to the largest, refused with the field named.
ttypedvalue readcontroltolerance(const QString &text);
int controltolerance(const QString &text);

// What the comparison takes of a shape: circumference and box, each eye, in hundredths.
struct tcontrolmeasures {
    int circright = 0, circleft = 0;
    int aright = 0, aleft = 0;
    int bright = 0, bleft = 0;
};
// Both eyes of a job file; false when it cannot be read.
bool readcontrolmeasures(const QString &path, tcontrolmeasures &measures);

// The circumferences must differ by less than the tolerance; then the box widths and then the box
// heights by no more than it. Lines for the communication log go to log; a failure's reason, for the
// user, to reason.
bool comparecontrolmeasures(const tcontrolmeasures &master, const tcontrolmeasures &daily, int tolerance,
                            const QString &tolerancetext, QStringList &log, QString *reason = nullptr);
// The same for two job files (comparecircumference).
bool comparecircumference(const QString &master, const QString &daily, const QString &tolerancetext,
                          QStringList &log, QString *reason = nullptr);

// The day's check: the master and the daily shape for today must be there and agree.
struct tcontrolcheck {
    bool passed = false;
    QString note;   // ends with "."
    QString reason; // why it failed, for the user; empty when passed
    QStringList log;
};
tcontrolcheck checkcontrolshape(const QString &folder, const QString &controldays, const QDate &today,
                                const QString &tolerancetext);

// The control shapes to send: "*.oma" of the folder dated neither before lastdate - 1 (whole days since
// 30 December 1899) nor before now less controluploaddays.
QStringList controlshapestoupload(const QString &folder, int lastdate, const QDateTime &now);
