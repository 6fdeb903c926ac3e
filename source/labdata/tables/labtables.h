#pragma once
// The laboratory tables the order engine and the common configuration reach through the jar layer:
// customer accounts, laboratory settings (one value per id), the working-day calendar and the job
// key. They are reached together through the program-wide set `labtables`, which its hosting
// application makes (nil until then).
//
// Nothing here raises. Look-ups on a missing table give their default; writes report failure through
// their result, a quick-log line and the jar error object.

#include "foundation/settingstable.h"
#include "labdata/jar/mysqljartable.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class tMysqlJardatabase;

// ---- Settings
// ----------------------------------------------------------------------------------------------

// Rows of (id, value): column 0 the id, column 1 the value.
class tsettingsjartable : public tmysqljartable, public settingstablesource
{
public:
    // The value of an id (letter case ignored) for the layers below; moves the cursor only.
    std::optional<QString> findvalue(const QString &settingid) const override;

    QString id;
    QString value;
    // Change lines go to changelist when set, else to the order engine's session log.
    bool logchanges = false;
    QStringList changelist;
};

// A missing table gives the default (or does nothing); see the .cpp for the rules.
QString findsettingvalue(tsettingsjartable *table, const QString &id, const QString &defaultvalue);
bool findsettingflag(tsettingsjartable *table, const QString &id, bool defaultvalue);
// The value with "{files}" replaced by the files folder.
QString findsettingfolder(tsettingsjartable *table, const QString &id, const QString &defaultvalue,
                          const QString &filesfolder);
// Rows whose id starts with the prefix and whose value is not blank: the id after the prefix to names,
// the value to values.
void loadsettingsbyprefix(tsettingsjartable *table, const QString &prefix, QStringList *names,
                          QStringList *values);
// Every row with the prefix: "name=value" to the first list, "value=name" to the second.
void loadsettingpairsbyprefix(tsettingsjartable *table, const QString &prefix, QStringList *pairs,
                              QStringList *reversed);
// Adds or updates one setting (the id upper-cased); false when the table is missing or a write failed.
bool savesetting(tsettingsjartable *table, const QString &id, const QString &value);
// Replaces every setting with the prefix by the given names and values; false when a list or the table
// is missing or any deletion or write failed.
bool savesettingsbyprefix(tsettingsjartable *table, const QString &prefix, const QStringList *names,
                          const QStringList *values);
// Reads the current row into id and value.
bool readsettingrecord(tsettingsjartable *table);

// The logged-in user's name at the front of every settings change line; the common configuration
// installs the source. Empty while there is none.
void setcurrentusernamesource(std::function<QString()> source);
QString labcurrentusername();

// ---- Working days
// ------------------------------------------------------------------------------------------

// The calendar "workingday": column 0 the date (YYMMDD), column 1 the working-day number as six digits.
class tworkdayjartable : public tmysqljartable
{
public:
    QString date;
    QString dayindex;
    // Open on the date order (index 0) rather than the number order (index 1).
    bool openedbydate = false;
    // "date=number" lines of dates already asked for and their neighbours.
    QStringList cache;

    bool openworkdaysbydate(const QString &adatabasename);
    bool openworkdaysbyindex(const QString &adatabasename);
    // The day number text of a date; empty when the calendar does not hold the date.
    QString findworkdayindex(const QString &adate);
    // The latest date with day number n; empty when none has it.
    QString findworkdaydate(int n);

private:
    void cacheday(const QString &adate, const QString &number);
};

// The six-digit key of a working-day number.
QString workdaykey(int n);

// ---- Job key
// -----------------------------------------------------------------------------------------------

class tjobkeyjartable : public tmysqljartable
{
public:
    qint64 jobnum = 0;
    QString version;

    // The job number as 14 digits followed by the version as two ("01" when there is none).
    QString sendoutcode() const;
};

// ---- Customers
// ---------------------------------------------------------------------------------------------

// The option letters of a customer, in the order they are written. "5"/"6", "7"/"8" and "H"/"O" exclude
// each other.
inline constexpr char customeroptionletters[] = "12345678"
                                                "9ABCDFEGHIJLMNOQRSTXYZ<^*=+!@.>:";
inline constexpr int customeroptioncount = 40;

struct tcustomerrec {
    QString account;                                 // 0
    QChar kind;                                      // 1
    QString name;                                    // 2
    std::array<QString, 4> address;                  // 3 to 6
    QString postcode;                                // 7
    QString telephone;                               // 8
    QString text9;                                   // 9
    QString email;                                   // 10
    QString text11;                                  // 11
    std::array<QString, 3> linkedaccounts;           // 12 to 14, padded like the account
    std::array<QString, 3> texts15;                  // 15 to 17
    std::array<QString, 4> group1, group2;           // 18 to 21: group1 with the group selector set
    std::array<QString, 5> texts22;                  // 22 to 26
    QChar codechar;                                  // 27: a character ...
    QString code;                                    // ... and a three-character code
    QChar char28;                                    // 28
    std::array<QString, 2> notes29;                  // 29, 30
    std::array<QString, 9> texts31;                  // 31 to 39
    std::array<int, 2> ints40{};                     // 40, 41
    QChar char42;                                    // 42
    std::array<QString, 2> texts43;                  // 43, 44
    std::array<bool, customeroptioncount> options{}; // 45, one flag per letter
    std::array<QString, 2> notes46;                  // 46, 47
    QString password;                                // 48, stored enciphered
    QString note49;                                  // 49
    bool flag50 = false;                             // 50
    std::array<QString, 2> texts51;                  // 51, 52

    // The later columns, whose numbers the table's owner sets.
    double currentamount = 0;        // N1
    bool expiringflag = false;       // N2, cleared once expirydate has passed
    std::array<QString, 4> textsN3;  // N3 to N6
    int intN7 = 0;                   // N7
    std::array<QString, 4> textsN8;  // N8 to N11
    double pendingamount = 0;        // N12
    QString pendingreference;        // N13: the reference of the last pending amount applied
    std::array<QString, 4> textsN14; // N14 to N17
    double realN18 = 0;              // N18
    QString expirydate;              // N19, YYMMDD
    QString textN20;                 // N20
    QString customsarea;             // N21
    QString customsbox;              // N22
    std::array<QString, 4> textsN23; // N23 to N26
    std::array<int, 2> intsN27{};    // N27, N28
    std::array<QString, 3> textsN29; // N29 to N31
    QChar charN32;                   // N32
    std::array<QString, 4> textsN33; // N33 to N36
    QChar charN37;                   // N37
    QString textN38;                 // N38
    int intN39 = -1;                 // N39, -1 for a null value

    // Flags by letter; a letter outside the list reads false and is not stored.
    bool option(QChar letter) const;
    void setoption(QChar letter, bool on);
    // The option text as written ("78HO" reads back as "8H" and clears the losing flags).
    QString optiontext();
    void setoptiontext(const QString &text);
    bool testcustomer() const { return option(QLatin1Char('X')); }
};

class tcustomerjartable : public tmysqljartable
{
public:
    tcustomerjartable();

    tcustomerrec customer;
    // 1 to 9: account numbers are written that many digits long.
    int accountwidth = 0;
    bool groupselector = false;
    // The reference of the pending amount to apply once (empty: none).
    QString pendingreference;
    // Column numbers of N1 to N39 (index 0 is N1); by default the columns after 52.
    std::array<int, 39> N{};
};

bool findcustomerrecord(tcustomerjartable *table, const QString &account);
bool readcustomerrecord(tcustomerjartable *table);
void getcustomerfields(tcustomerjartable *table);
void putcustomerfields(tcustomerjartable *table);
bool updatecustomerrecord(tcustomerjartable *table);

// ---- The set
// -----------------------------------------------------------------------------------------------

struct tlabtables {
    tMysqlJardatabase *database = nullptr;
    tcustomerjartable *customertable = nullptr;
    tsettingsjartable *settingstable = nullptr;
    tworkdayjartable *workdaytable = nullptr;
    tjobkeyjartable *jobkeytable = nullptr;
};

// The program-wide set: owned by whoever makes it; nil until then.
extern tlabtables *labtables;
bool labtablesopen();
// These read the set without checking it: test labtablesopen first.
tcustomerjartable *customerjartable();
tsettingsjartable *settingsjartable();
tworkdayjartable *workdayjartable();
tjobkeyjartable *jobkeyjartable();

// A database of this unit, freed at shut-down when set.
extern tMysqlJardatabase *labjardatabase;

// Name tables, indexed from 0.
extern const std::array<QString, 8> postagemethodnames;
extern const std::array<QString, 6> purchaseorderstatenames;
extern const std::array<QString, 7> productgroupnames;

void labtablesstartup();
void labtablesshutdown();
