#pragma once
// What a VCA session learns from its tracer: the device's identity, every configuration record, its
// preset definitions (DEF blocks: a name, the labels it wants, the trace, Z and drill formats it takes)
// in four slots addressed by request numbers, and the records of the current job. It also chooses the
// TRCFMT, ZFMT and DRLFMT with which the host answers.
//
// Slots are numbered 1 to 4 as the request numbers count them; the slot arrays below are 0-based, so
// slot k lives at index k - 1.

#include "tracedata/tracecodecs.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>

// Identity and request of a definition; copied whole into and out of the slots.
// Identity values are stored trimmed and with one pair of enclosing double quotes removed.
struct defnstrings {
    QString requestid;  // the device's REQ value, or the request number the host assigned
    QString jobno;      // job number without its eye marker
    QString origjobno;  // the JOB value as the device sent it; the host echoes this one
    QString serialno;   // SN
    QString defid;      // name of the last DEF record
    QString DevType;    // DEV: "TRC" tracer, "UPL" upload device, "EDG", "GEN", "FBK"
    QString vendor;     // VEN
    QString Model;      // MODEL
    QString Modelname;  // MNAME
    QString MachineID;  // MID
    QString statuscode; // first two characters of the last STATUS value
    QString OmaVersion; // OMAV: the VCA version the device speaks
    bool selectdrill = false;
    bool selectdrillE = false;
    bool JOBRTE = false;  // the device listed the label JOBRTE in a definition
    bool nulljob = false; // the last JOB value gave an empty job number
};

class tvcadataobj
{
public:
    static constexpr int slotcount = 4;
    static constexpr int defaultmaxpoints = 99999;
    // What one configuration keeps, far above a real device's four definitions with their label lists
    // and formats: records past either bound are dropped and counted, so a device that sends its
    // definitions without end cannot make the session grow.
    static constexpr qsizetype maxconfigrecords = 1000;
    static constexpr qsizetype maxconfigchars = 256 * 1024;

    tvcadataobj();
    ~tvcadataobj();
    tvcadataobj(const tvcadataobj &) = delete;
    tvcadataobj &operator=(const tvcadataobj &) = delete;

    // One configuration record while the session receives the device's configuration.
    // Labels are compared exactly. TRCFMT/ZFMT/DRLFMT values go to the working lists; DEF opens a block
    // (the working label and format lists start empty); identity labels fill d; D records inside a
    // block are collected without their "*"; ENDDEF stores the block in the first free slot (none when
    // all four are taken). Every record is also appended to configlist. Past maxconfigrecords records or
    // maxconfigchars characters of the configuration, a record is dropped whole and counted, and so is
    // every record after it until the configuration starts anew.
    void addtoconfiguration(const QString &tagstr, const QString &datastr);
    // A device asked to be initialised: its configuration starts anew. The identity, the configuration
    // records, the working lists and the slots of whatever device spoke before are forgotten; the job
    // under way (its records and its number) is kept.
    void startconfiguration();
    // Configuration records dropped over the bounds since the last call.
    qsizetype takeconfigdropped() { return std::exchange(configdropped, 0); }
    // Appends "label=value" to jobdatalist unless the label is empty after trimming.
    void addtojoblist(const QString &tagstr, const QString &datastr);
    // Makes the definition addressed by a request identifier the one in use: a number selects slot
    // number / 1000, anything else the last slot of that exact name. Unknown identifiers change nothing.
    void loaddefnlist(const QString &aid);
    // The last slot (1 to 4) whose name equals defid, case ignored; 0 when none. Free slots never match.
    int findmultiname(const QString &defid) const;
    // portno + 1000 x findmultiname(devid) + 100: 1101, 2101, ... for port 1; 101 for an unknown name.
    int findrequestno(const QString &devid, int portno) const;

    // Chooses the trace format (trcfmt true) or the Z format (false) from the working lists.
    void chooseformat(bool trcfmt);
    // "C", "B" or "E" in that preference from the working drill list; "C" when none of them is listed.
    void choosedrillformat();
    // Chooses one format from the format texts of t into sf (see the .cpp for the order of preference).
    void selectformat(const QStringList &t, ttrcfmtsetting &sf) const;

    // DevType is exactly "TRC" or "UPL".
    bool uploaddevice() const;
    // configlist holds DEV=TRC (value trimmed).
    bool tracerdevice() const;
    // Fills an empty working label list with the default labels of the device type (FBK, EDG, GEN).
    void checkdefnlist();

    // Identity and request of the definition in use.
    defnstrings d;
    // Inside a DEF block: D records are collected.
    bool addtodeflist = false;

    // Working lists of the definition in use.
    QStringList trcfmtlist;
    QStringList zfmtlist;
    QStringList drlfmtlist;
    QStringList defnlist; // label lists (D values)

    // Every configuration record received since the device last asked to be initialised, "label=value".
    QStringList configlist;
    // The current job's records, "label=value"; the session fills it, the main window saves it.
    QStringList jobdatalist;

    // Slots (index = slot number - 1). An empty name marks a free slot.
    std::array<bool, slotcount> multiUseTracedata{};
    std::array<QStringList, slotcount> multitrcfmtlist;
    std::array<QStringList, slotcount> multizfmtlist;
    std::array<QStringList, slotcount> multidrlfmtlist;
    std::array<QStringList, slotcount> multidefnlist;
    std::array<QString, slotcount> multidefnnamelist;
    std::array<defnstrings, slotcount> multidefnstrings;

    // Formats last chosen.
    ttrcfmtsetting selectedtrcfmt;
    ttrcfmtsetting selectedzfmt;
    QString selecteddrlfmt;

    bool xUseTracedata = true;        // formats are chosen at all; when false the chosen formats are "0"
    bool MatchZformat = false;        // the Z format is a copy of the chosen trace format
    bool preferbinary = false;        // prefer packed-binary trace formats ("Binary required")
    bool PreferTrcfmt4 = false;       // try format 4 first
    int MaxPoints = defaultmaxpoints; // formats with more points are never chosen
    bool respondwithtrcfmt = false;   // the job acknowledgement carries the chosen formats
    bool sendcrc = false;             // host messages carry a CRC record ("CRC Needed")
    bool righteyeonly = false;        // from the job number's eye marker
    bool lefteyeonly = false;

private:
    qsizetype configchars = 0;   // characters of the records in configlist
    qsizetype configdropped = 0; // records dropped over the bounds and not yet taken
    bool configfull = false;     // a record was dropped: the rest of the configuration is too
};
