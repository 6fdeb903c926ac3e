#pragma once
// One VCA job file (.oma) in memory: its records as text and as a list, read, written, looked up,
// merged, mirrored and checked.
//
// The file is 8-bit text: every byte is the character of the same code (0-255), no code page is
// applied. A record is label=value; on reading a line ends at any of ACK LF CR DC1 DC3 NAK SUB FS GS
// RS, runs of them count as one; on writing every record ends with CR LF. Labels are looked up
// without regard to case and the first line with the label answers.
//
// omastr and omalist are two views of one job that are not kept in step by themselves: reading fills
// omastr only, omastrtolist rebuilds the list from it, listtoomastr rebuilds it from the list and
// writing writes omastr.

#include "foundation/stringlists.h"
#include "tracedata/tracecodecs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class tomaoutputobj;
class tradiilist;

// A record ends at ACK LF CR DC1 DC3 NAK SUB FS GS RS.
constexpr bool isrecordseparator(char16_t c)
{
    switch (c) {
    case 6:
    case 10:
    case 13:
    case 17:
    case 19:
    case 21:
    case 26:
    case 28:
    case 29:
    case 30:
        return true;
    default:
        return false;
    }
}

// The records of a job file's bytes as omastrtolist splits them (the single-line "|" rule included),
// each a view into the bytes: a reader that only looks up a few records makes no string per record.
QList<QByteArrayView> recordviews(QByteArrayView bytes);

// Record look-up in any record list with the job file's rules: label compared without regard to case,
// the first line answers, a line without "=" has no label. -1 when absent.
int indexoflabel(const QStringList &list, QStringView label);
// Replaces the first record's value in place or appends the record; an empty value deletes it.
void setlistvalue(QStringList &list, const QString &label, const QString &value);

// A job file is never larger than this: a tracer's message is at most 1 MiB (tvcaobj). A larger file
// under a job's name (gigabytes dropped in a folder, a file that grew after it was listed) is not a
// job, and is never read into memory.
constexpr qint64 maxjobfilebytes = 16 * 1024 * 1024;

class tomafileobj
{
public:
    tomafileobj();
    ~tomafileobj() = default;
    tomafileobj(const tomafileobj &) = delete;
    tomafileobj &operator=(const tomafileobj &) = delete;

    // ---- Life cycle -------------------------------------------------------------------------------------
    // Sets up the error list (sorted, duplicates ignored) and clears lastvalidresult.
    void init();
    // Empties the list, the text, the three 8-bit copies and both file names; errorslist and
    // loadedtrcfmt stay.
    void clear();

    // ---- Reading and writing ----------------------------------------------------------------------------
    // Fills omastr and omastrasansi with the whole file and remembers the name; the list is untouched.
    // A missing or unreadable file, or one larger than maxjobfilebytes, gives false and leaves the text
    // as it was.
    bool readomafile(const QString &filename);
    // Rebuilds omalist from omastr; a single line holding "|" is split at every "|".
    bool omastrtolist();
    // The same from omastrasansi, byte for byte; the single-line "|" rule rewrites omastrasansi.
    bool ansiomastrtolist();
    // omastr becomes the list with CR LF after every line.
    bool listtoomastr();
    // Writes omastr (not the list) through a temporary file renamed over the target. A failure leaves
    // its code in lastfileerror.
    bool writeomafile(const QString &filename);
    // The two halves of reading and writing without the file: the text becomes the bytes as readomafile
    // takes them (loadedtrcfmt is cleared), and the bytes that writeomafile would write.
    void takefilebytes(const QByteArray &bytes);
    QByteArray filebytes() const;

    // ---- Records ----------------------------------------------------------------------------------------
    // The value after the first "=" of the first record with the label (any case), untrimmed; empty when
    // there is none.
    QString findvalue(const QString &label) const;
    // Replaces the first such record's value in place, else appends label=value; an empty value
    // deletes the first such record.
    void setomatag(const QString &label, const QString &value);
    void removecrc();
    // The first character of TRCFMT (ZFMT), QChar(0) when there is none.
    QChar traceformat() const;
    QChar zformat() const;
    // Decodes TRCFMT into setting (nothing when it is null).
    void gettrcfmt(ttrcfmtsetting *setting) const;
    int numberofpoints();
    bool sufficientpointsforglazing();
    bool omafileisascii() const;
    bool omafileiseven() const;
    bool IsPattern() const;
    // False only when omastr holds "TRCFMT" at least twice.
    bool singleeyetraced() const;
    bool TraceisApproved() const;
    void SetApproved(const QString &username);

    // ---- Drill lines ------------------------------------------------------------------------------------
    // Copies every DRILL and DRILLE line, in file order; true when there was at least one.
    bool extractdrilllines(QStringList &lines) const;
    // Replaces the DRILL and DRILLE records by the lines, where the first of them stood (or at the end).
    bool loaddrilllines(const QStringList &lines);
    bool HasDrillData() const;

    // ---- Shapes -----------------------------------------------------------------------------------------
    // Fills a missing eye (fewer than 10 points) with the mirror image of a traced one (more than 10).
    // Works on the list; callers run listtoomastr.
    void MakeMirror();
    bool HasBeenMirrored();
    // Replaces the records by REQ=FIL, JOB=, DO= and the shapes' trace records; then sets DBL.
    bool MakesimpleOMA(tradiilist *rightshape, tradiilist *leftshape, QChar eye, const QString &dbltext,
                       const QString &jobnum);

    // ---- Merging ----------------------------------------------------------------------------------------
    // Merges another job file into this one; the source's records win except where a known value of
    // this job would be overwritten by "?" or by an incompatible right;left value.
    void mergeomafile(const QString &sourcefilename);
    // The same for the trace records only.
    void mergeomatracefile(const QString &sourcefilename);

    // ---- Checking ---------------------------------------------------------------------------------------
    // True when both eyes (and with checkz their heights) pass; message is then empty, else the first
    // failure's text. Error details go to errorslist.
    bool goodtrace(bool checkz, QString &message);
    // Bit flags, also kept in lastvalidresult: 1/128 right/left points or formats, 2/256 suspect radii,
    // 4/512 heights fail the shape check.
    int checkvalidtrace();
    void lastvalidtracemess(QString &message) const;

    // ---- Conversions (omaconvert.cpp) -------------------------------------------------------------------
    // Copies the job into target with every trace in ASCII: other records first, in their order, then each
    // eye's trace records, the box records and an _ASASCII stamp. An ASCII, even job without a size change
    // is copied unchanged. With mirror a missing eye is made from the other (and _MIRRORED stamped); a size
    // change (hundredths) grows both shapes once per job (_RESIZED). False for no target or omalist itself.
    bool omafileasascii(QStringList *target, bool mirror, int sizechange, bool even);
    // The same with every trace resampled to equal steps; stamped _EVENFORMAT.
    bool evenformat(QStringList *target);
    // Base64 and hexadecimal copies of omastr (8-bit, see texttoansi) and back; the list is untouched.
    void encodebase64();
    void decodebase64();
    void encodehex();
    void decodehex();
    // Takes the VCA records out of an XML file and writes them to jobfilename (the XML name with ".oma").
    // False, with nothing written, when the file cannot be read as XML.
    bool readxmlfile(const QString &xmlfilename, QString &jobfilename);
    // Delete record groups from the list (callers rebuild the text).
    bool removedrilldata();
    bool removezdata();
    bool removetracedata(bool full);
    static bool tracetag(const QString &label, bool keepjob);
    void keeptracedata(bool keepjob);
    // Sets both shapes to a total size (or circumference) change in hundredths, kept in the label's record,
    // so the same total applied twice changes the shapes once.
    void upsize(int sizechange);
    void upsize(int sizechange, const QString &label);
    void adjustcirc(int circchange, const QString &label);
    // CIRC, HBOX and VBOX of the list from its radii.
    void RecalcBoxAndCirc(QStringList &list);
    void docalchboxvbox();
    // Resamples both eyes' radii and heights to npoints, binary (mode 3) or ASCII (mode 1).
    void altertrcfmt(int npoints, bool binary);
    // Replaces the records by two circles; diameters in millimetres (below 100) or hundredths.
    void addcircle(const QString &rightdia, const QString &leftdia, const QString &trcfmt);
    void ValidateSeparators();
    // Re-encodes drill lines and takes one side of a right;left POLISH; every change is listed.
    void CheckOMAfileformatcorrect(QStringList &changes);
    bool todrille();
    void deduceframetype(QString &frametype);
    // The record text as display lines, control and 8-bit characters shown as <#code>.
    bool makevisuallist(QStringList *list);
    bool makejpeg(int width, int height, const QString &filename);
    bool makepng(int width, int height, const QString &filename);

    // ---- Outgoing records (omaoutput.cpp) ---------------------------------------------------------------
    // Appends to outputlist the records a device asked for, as its output options shape them (the job's
    // list gets the derived labels the device asked for). False, appending nothing, when the options
    // were never loaded or hold no label list.
    bool createoutputfile(tomaoutputobj &omaoutputdata, QStringList &outputlist);

    // ---- Glazing (glazing.cpp) --------------------------------------------------------------------------
    // Recomputes blocking offsets, insets and OCHT/SEGHT from the boxes, PDs and requested heights
    // (in the list only). With pdpoint the heights are taken at the PD point of the shape.
    bool recalcglazeblocking(bool pdpoint);
    // OCHT from SEGHT (matchsegment), else from _AROCHT or SGOCUP + SEGHT.
    void setocht(bool matchsegment);

    // ---- Data -------------------------------------------------------------------------------------------
    QString omastr;            // the record text, CR LF after every line
    QByteArray omastrasansi;   // the bytes last read (or decoded from hexadecimal)
    QByteArray omastrasbase64; // Base64 copy of the record text
    QByteArray omastrashex;    // hexadecimal copy of the record text
    QStringList omalist;       // the records, one line each
    QString omadatafilename;   // the file last read
    QString omajpegfilename;   // a picture that belongs to the job
    qint32 lastvalidresult = 0;
    tstringlist errorslist;      // sorted, duplicates ignored
    ttrcfmtsetting loadedtrcfmt; // TRCFMT decoded on the first numberofpoints after a read

private:
    void mergefrom(const QString &sourcefilename, bool traceonly);
};
