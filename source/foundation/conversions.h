#pragma once
// Number, money and date conversions that never fail: a bad input gives the routine's fall-back value.
//
// Amounts and measures are integer hundredths (125 means 1.25). Dates travel as compact digit texts
// (YYMMDD, DDMMYY, HHMMSS); in memory they are local QDateTime values.
//
// Three sets of separators are in play:
//  - the user format settings (platform::userFormatSettings()): parsing numbers, hundredthstostr, the date
//    separator of compactdatetostr and the numbers of the validation messages;
//  - systemlocalecopy, the system locale taken at start-up: fixed-format output, "system decimal mark";
//  - the program separators below, which other units read (the main window sets the decimal mark to ".").

#include "platform/formatsettings.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

// ---- Format globals -------------------------------------------------------------------------------------

// The system locale's settings, copied at start-up.
extern platform::FormatSettings systemlocalecopy;

extern QChar programdecimalmark;
extern QChar programdateseparator;
extern QChar programlistseparator;
extern QChar programthousandseparator;
extern QStringList programlongmonthnames;  // 12, January first
extern QStringList programshortmonthnames; // 12, January first
// Field delimiter of addcsvfield; the system list separator after start-up.
extern QChar csvdelimiter;
// Splits name=value lines.
extern QChar namevalueseparator;
// Separates row numbers in a CSV index.
extern QChar indexrowseparator;
// Dates are shown month first (MM/DD/YY); set by detectdateorder.
extern bool monthfirst;
// Two further copies of the system list separator, for the laboratory-order units.
extern QChar listseparatorcopy;
extern QChar listseparatorcopy2;

// Start-up: takes the system locale, sets the globals above, runs detectdateorder and
// ensuretempproductfolder. Runs once, before any window exists.
void initformatsettings();
// The format part of initformatsettings from given "system" settings (also used by tests).
void initformatsettingsfrom(const platform::FormatSettings &system);

// Saves every format global above and puts them back when it goes out of scope, for code that changes a
// separator for a while.
class FormatGlobalsScope
{
public:
    FormatGlobalsScope();
    ~FormatGlobalsScope();
    FormatGlobalsScope(const FormatGlobalsScope &) = delete;
    FormatGlobalsScope &operator=(const FormatGlobalsScope &) = delete;

private:
    platform::FormatSettings m_system;
    QChar m_decimal, m_date, m_list, m_thousand, m_csv, m_namevalue, m_indexrow, m_listcopy, m_listcopy2;
    QStringList m_long, m_short;
    bool m_monthfirst;
};

// ---- Safe number conversions ----------------------------------------------------------------------------
// "Trimmed" removes leading and trailing blanks and control characters (codes up to 32).

QString inttostrsafe(int value);
QString int64tostrsafe(qint64 value);
QByteArray inttoansistrsafe(int value);
// Trimmed whole decimal number with an optional sign; 0 for empty, invalid or out-of-range text.
int strtointsafe(const QString &text);
qint64 strtoint64safe(const QString &text);
int ansistrtointsafe(const QByteArray &text);
// Gives the text the system decimal mark when it holds only the other one.
QString normalisedecimalmark(const QString &text);
// 0 for empty, invalid or non-finite.
double strtofloatsafe(const QString &text);
// Rounded to the nearest integer, halves to even; 0 for a bad or out-of-range text.
int strtoroundedint(const QString &text);
// The value times 100, rounded, halves to even: 1.25 gives 125, 0.125 gives 12; 0 for a bad text.
int strtohundredths(const QString &text);
// Digits with at most one "," or "."; a leading sign only when more follows; empty text is a number.
bool isnumberstr(const QString &text);
bool isnumberstrnonempty(const QString &text);
// A number text as another program reads it: the "," of a number written with the user's decimal
// mark becomes "."; a text that is no number (or empty) is returned as it is.
QString pointnumberstr(const QString &text);
// "TRUE" in any letter case or "1" (not trimmed).
bool texttobool(const QString &text);
QString booltotext(bool value);
int roundto50(int value);
int roundto10(int value);

// ---- Hundredths and fixed-point formatting --------------------------------------------------------------

// 125 gives 1.25 with the user's decimal mark, -5 gives -0.05.
QString hundredthstostr(int hundredths);
// The same with "." as the decimal mark (values of VCA records).
QString hundredthstodotstr(int hundredths);
// "-" before a negative value, "+" before a positive one and before zero when plusforzero is set.
QString hundredthstosignedstr(int hundredths, bool plusforzero);
QString hundredthstostrpad6(int hundredths);
// Fixed formats with the system decimal mark; empty text for a value that is not finite.
QString floattostr2dp(double value);
QString floattostrfixed(double value, int decimals, int precision);
QString floattostr2dppad10(double value);
QString floattostr2dp10(double value);
// 1.500 gives 1.5, 2.00 gives 2; a text without the system decimal mark is unchanged.
QString striptrailingzeros(const QString &text);
// A priced line's nett value; discount in hundredths of a percent.
double calcnettvalue(int quantity, double listprice, int discount);

// ---- Padding and fixed-width digits ---------------------------------------------------------------------

QString inttostrpad(int value, int width);
QString inttostrpad6(int value);
QString padleftzeros(const QString &text, int length);
QString padleftchar(const QString &text, int length, QChar fill);
QString padrightchar(const QString &text, int length, QChar fill);
QString padrightblanks(const QString &text, int length);
QString makecharstr(QChar c, int length);
// 7 gives 07, -5 stays -5, 2024 gives 24.
QString twodigits(int value);
// 12 gives 0012, 123456 gives 3456.
QString fourdigits(int value);

// ---- Dates and times ------------------------------------------------------------------------------------
// "Now" comes from platform::clock().

// YYMMDD; an invalid date, or one not after 30 December 1899, means now.
QString datestampyymmdd(const QDateTime &date);
QString todayddmmyyyy();
QString todayddmmyy();
QString todaydd();
// YYMMDD <-> DDMMYY for a six-character text; other lengths unchanged.
QString swapcompactdate(const QString &text);
QDateTime nowutc();
QString timehhmmss(bool utc);
QString timehhmmssms(bool utc);
QString timehhmm(bool utc);
// The date in the user's short date format, a blank and the time as hours, minutes and seconds with the
// user's time separator: the stamp of log lines.
QString userdatetimetext(const QDateTime &when);
// HHMMSS -> HH:MM:SS, HHMM -> HH:MM, HHMMSSmmmm -> HH:MM:SS:mmmm; other lengths unchanged.
QString formatcompacttime(const QString &text);
// DD/MM/YY (MM/DD/YY when monthfirst) with the user's date separator, from YYMMDD or DDMMYY.
QString compactdatetostr(const QString &compact, bool yymmdd);
QString compactdatetostrcentury(const QString &compact, bool yymmdd);
// DD?MM?YY -> DDMMYY, or YYMMDD when yymmdd is set.
QString datestrtocompact(const QString &display, bool yymmdd);
// YYYY-MM-DD HH:NN:SS -> YYMMDDHHNNSS.
QString sqldatetimetocompact(const QString &text);
// An impossible date gives an invalid QDateTime, which the caller checks.
QDateTime ddmmyytodate(const QString &text);
// An empty text or an impossible date gives now.
QDateTime yymmddtodate(const QString &text);
// YYMMDD[HH[NN[SS]]]; the hour is 12 when not given; an empty text or an impossible value gives now.
QDateTime yymmddtodatetime(const QString &text);
// DD?MM?YYYY?HH?NN?SS; an impossible value gives an invalid QDateTime.
QDateTime ddmmyyyytimetodatetime(const QString &text);
QString datetoyymmdd(const QDateTime &date);
QString datetoddmmyy(const QDateTime &date);
QString datetoddmmyyyy(const QDateTime &date);
QString datetimetoyymmddhhnnss(const QDateTime &date);
// Sets monthfirst from the system locale's short date format and returns it.
bool detectdateorder();

// ---- Entry validation -----------------------------------------------------------------------------------

// code: 0 acceptable, 1 not numeric, 2 below the minimum, 3 above the maximum, 4 not in steps of step
// (no step check for a step of 0 or below).
bool validatenumber(const QString &text, int &code, double minimum, double maximum, double step);
// validatenumber's checks of range and steps on a value already read.
bool validatenumbervalue(double value, int &code, double minimum, double maximum, double step);
// True when floattostr2dp of a whole number of hundredths reads back as that same value, so that
// validatenumbervalue on the value passes exactly when validatenumber on the text does.
bool hundredthsreadback();
// The message is empty for an acceptable entry, else the label, a blank and the reason.
bool validatenumbermess(const QString &label, const QString &text, QString &message, double minimum,
                        double maximum, double step);
