/*
 * Collects a tracer's configuration record by record into working lists and four definition slots,
 * and picks from them the formats for the host's answer. Records pass through addtoconfiguration,
 * where a DEF empties the working lists, the records after it fill them, and ENDDEF copies them
 * with the identity d into a free slot. Later, findrequestno turns a definition's name into a
 * request number, and loaddefnlist turns that number or a name back into working lists and d. The
 * format choosers and checkdefnlist read whatever the working lists then hold, so the wanted
 * definition has to be loaded before they are called.
 */
#include "tracerlink/vcadata.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

#include <limits>

namespace
{

// Slot numbers count from 1 and 0 means not found, so this check has to pass before slot - 1 is
// used as an array index.
bool isslot(int slot)
{
    return slot >= 1 && slot <= tvcadataobj::slotcount;
}

// Default label lists of the device types that do not send their own.
const char *const fbklabels =
    "AX;GAX;CIRC;DBL;HBOX;VBOX;ZTILT;IPD;NPD;SEGHT;FBOCIN;FBOCUP;FBSGIN;FBSGUP;ETYP;"
    "FTYP;LTYP;LMATTYPE;PINB;SWIDTH;SDEPTH";
const char *const edglabels =
    "CIRC;DBL;HBOX;VBOX;ETYP;FBFCIN;FBFCUP;FCRV;FTYP;IPD;NPD;LMATTYPE;LTYP;OCHT;PINB;"
    "POLISH;SEGHT;SWIDTH;SDEPTH";
const char *const genlabels =
    "AVAL;BACK;BCTHK;BETHK;BLKB;BLKCMP;BLKD;BLKTYP;CPRVA;CPRVM;CRIB;DIA;EECMP;ELLH;FINCMP;FLATA;FLATB;FRNT;"
    "FTTHK;GAX;GBASE;GBASEX;GCROS;GCROSX;GPRVA;GPRVM;GTHK;IFRNT;KPRVA;KPRVM;LAPBAS;LAPBASX;LAPCRS;LAPCRSX;"
    "LAPM;LAPPRB;LENPRB;LIND;LMATTYPE;LMATID;LSIZ;LTYP;LTYPE;OTHK;PADTHK;PIND;RNGD;RNGH;RNGCMP;RPRVA;RPRVM;"
    "SAGBD;SAGCD;SAGRD;SBBCIN;SBBCUP;SBEV;SBOCIN;SBOCUP;SPEED;SVAL;THKCMP;TIND";

} // namespace

tvcadataobj::tvcadataobj() = default;
tvcadataobj::~tvcadataobj() = default;

void tvcadataobj::addtoconfiguration(const QString &tagstr, const QString &datastr)
{
    QString value = datastr;
    // Counts the record as received, with its equals sign: SN with the value 123 counts 6.
    // Asterisks that a D record loses further down stay counted.
    const qsizetype chars = tagstr.size() + 1 + value.size();
    // Once a record is dropped, every later one is: a short ENDDEF after a dropped label list must not
    // store a definition the device never sent as such.
    if (configfull || configlist.size() >= maxconfigrecords || configchars + chars > maxconfigchars) {
        configfull = true;
        ++configdropped;
        return;
    }
    if (tagstr == QLatin1String("TRCFMT")) {
        trcfmtlist << value;
    } else if (tagstr == QLatin1String("ZFMT")) {
        zfmtlist << value;
    } else if (tagstr == QLatin1String("DRLFMT")) {
        drlfmtlist << value;
    } else if (tagstr == QLatin1String("DEF")) {
        // A definition takes only its own formats: without this the formats of every earlier block
        // would be stored with it, and the host could answer a request with a format it does not take.
        addtodeflist = true;
        defnlist.clear();
        trcfmtlist.clear();
        zfmtlist.clear();
        drlfmtlist.clear();
    } else if (tagstr == QLatin1String("SN")) {
        d.serialno = trimunquote(value);
    } else if (tagstr == QLatin1String("DEV")) {
        d.DevType = trimunquote(value);
    } else if (tagstr == QLatin1String("VEN")) {
        d.vendor = trimunquote(value);
    } else if (tagstr == QLatin1String("MID")) {
        d.MachineID = trimunquote(value);
    } else if (tagstr == QLatin1String("MNAME")) {
        d.Modelname = trimunquote(value);
    } else if (tagstr == QLatin1String("MODEL")) {
        d.Model = trimunquote(value);
    } else if (tagstr == QLatin1String("OMAV")) {
        d.OmaVersion = trimunquote(value);
    } else if (tagstr == QLatin1String("D")) {
        value.remove(QLatin1Char('*'));
        if (addtodeflist) {
            defnlist << value;
            if (value.compare(QLatin1String("JOBRTE"), Qt::CaseInsensitive) == 0)
                d.JOBRTE = true;
        }
    } else if (tagstr == QLatin1String("ENDDEF")) {
        // The working lists are copied, not moved, so the block just closed stays the definition
        // in use until another DEF or loaddefnlist replaces it, even when no slot was free to take
        // it.
        addtodeflist = false;
        for (int i = 0; i < slotcount; ++i) {
            if (!multidefnnamelist[i].isEmpty())
                continue;
            multidefnlist[i] << defnlist;
            multitrcfmtlist[i] << trcfmtlist;
            multizfmtlist[i] << zfmtlist;
            multidrlfmtlist[i] << drlfmtlist;
            // The name doubles as the slot's taken mark: the search above and both name lookups
            // treat an empty name as a free slot.
            multidefnnamelist[i] = d.defid;
            multidefnstrings[i] = d;
            multiUseTracedata[i] = true;
            break;
        }
    }
    // Labels without a branch above are kept here alone. A D record is listed without its
    // asterisks, and also when it came outside a block.
    configlist << tagstr + QLatin1Char('=') + value;
    configchars += chars;
}

void tvcadataobj::startconfiguration()
{
    // Building a fresh struct and carrying over just the job fields resets everything else in d,
    // including the request identifier and the status code. configdropped is left alone too, so
    // drops not yet taken can still be reported.
    defnstrings job;
    job.jobno = d.jobno;
    job.origjobno = d.origjobno;
    job.nulljob = d.nulljob;
    d = job;
    addtodeflist = false;
    trcfmtlist.clear();
    zfmtlist.clear();
    drlfmtlist.clear();
    defnlist.clear();
    configlist.clear();
    configchars = 0;
    configfull = false;
    multiUseTracedata.fill(false);
    // Clearing the names frees the slots. The lists must be emptied with them, because ENDDEF
    // appends to a slot's lists instead of replacing them.
    for (int i = 0; i < slotcount; ++i) {
        multitrcfmtlist[i].clear();
        multizfmtlist[i].clear();
        multidrlfmtlist[i].clear();
        multidefnlist[i].clear();
        multidefnnamelist[i].clear();
        multidefnstrings[i] = defnstrings();
    }
}

void tvcadataobj::addtojoblist(const QString &tagstr, const QString &datastr)
{
    if (trimblanksandcontrols(tagstr).isEmpty())
        return;
    jobdatalist << tagstr + QLatin1Char('=') + datastr;
}

void tvcadataobj::loaddefnlist(const QString &aid)
{
    int slot = 0;
    // Request number 2101 gives slot 2. A number outside the slots, such as 101 (slot 0) or 5101
    // (slot 5), falls through to the search by name.
    if (isnumberstr(aid))
        slot = strtointsafe(aid) / 1000;
    if (!isslot(slot)) {
        // A free slot has an empty name and holds no definition, so an empty identifier finds nothing.
        slot = 0;
        // There is no break, so the last match wins: the same name in slots 1 and 3 selects slot
        // 3. Case counts here, unlike in findmultiname.
        for (int i = 0; i < slotcount; ++i) {
            if (!multidefnnamelist[i].isEmpty() && multidefnnamelist[i] == aid)
                slot = i + 1;
        }
    }
    if (!isslot(slot))
        return;
    const int i = slot - 1;
    defnlist = multidefnlist[i];
    trcfmtlist = multitrcfmtlist[i];
    zfmtlist = multizfmtlist[i];
    drlfmtlist = multidrlfmtlist[i];
    // d is replaced whole, so the job and request fields also become those held in the slot.
    d = multidefnstrings[i];
}

int tvcadataobj::findmultiname(const QString &defid) const
{
    int slot = 0;
    for (int i = 0; i < slotcount; ++i) {
        if (!multidefnnamelist[i].isEmpty() && multidefnnamelist[i].compare(defid, Qt::CaseInsensitive) == 0)
            slot = i + 1;
    }
    return slot;
}

int tvcadataobj::findrequestno(const QString &devid, int portno) const
{
    // Port 1 and a name in slot 2 give 1 + 2000 + 100 = 2101, which loaddefnlist divides back to
    // slot 2. That holds while portno + 100 stays within 0 to 999. The sum is made in 64 bits so
    // that a huge port number is clamped below instead of overflowing.
    const qint64 number = qint64(portno) + 1000 * qint64(findmultiname(devid)) + 100;
    if (number > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (number < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(number);
}

void tvcadataobj::chooseformat(bool trcfmt)
{
    if (trcfmt) {
        selectformat(trcfmtlist, selectedtrcfmt);
        if (MatchZformat)
            selectedzfmt.copyfrom(selectedtrcfmt);
    } else if (MatchZformat) {
        // Copies the trace format as it stands without looking at zfmtlist, so the trace format
        // must have been chosen first.
        selectedzfmt.copyfrom(selectedtrcfmt);
    } else {
        selectformat(zfmtlist, selectedzfmt);
    }
}

void tvcadataobj::choosedrillformat()
{
    for (const char *f : {"C", "B", "E"}) {
        // Entries must match whole and in case, and the device's own order has no say: with E
        // listed before B, B is chosen.
        if (drlfmtlist.contains(QLatin1String(f))) {
            selecteddrlfmt = QLatin1String(f);
            return;
        }
    }
    selecteddrlfmt = QStringLiteral("C");
}

// Preference: format 4 first when PreferTrcfmt4 is on; then 3 and 1 with preferbinary, else 1 and 3;
// then 2. Within a format the equiangular entry with the most points (at most MaxPoints) wins, the first
// of equal counts; entries of uneven spacing count only when no entry at all is equiangular.
void tvcadataobj::selectformat(const QStringList &t, ttrcfmtsetting &sf) const
{
    // Only the mode is set here; the other fields of sf keep their earlier values.
    if (!xUseTracedata || t.isEmpty()) {
        sf.trcfmtmode = QLatin1Char('0');
        return;
    }

    QList<ttrcfmtsetting> entries;
    entries.reserve(t.size());
    // Looks at every entry, whatever its mode or point count. With MaxPoints 800, an equiangular
    // entry of 1000 points is itself too large, yet still bars an uneven one of 400, and the
    // result is mode 0.
    bool anyeven = false;
    for (const QString &text : t) {
        entries.append(ttrcfmtsetting(text));
        if (entries.constLast().spacing == QLatin1Char('E'))
            anyeven = true;
    }

    ttrcfmtsetting best;
    best.trcfmtmode = QLatin1Char('0');
    bool found = false;
    const auto search = [&](QChar mode) {
        const auto pass = [&](bool even) {
            for (const ttrcfmtsetting &entry : std::as_const(entries)) {
                if (entry.trcfmtmode != mode || (entry.spacing == QLatin1Char('E')) != even ||
                    entry.points > MaxPoints)
                    continue;
                // The strict comparison keeps the first of equals: of 400, 800 and 800 points the
                // second entry stays.
                if (!found || best.points < entry.points) {
                    best.copyfrom(entry);
                    found = true;
                }
            }
        };
        pass(true);
        if (!found && !anyeven)
            pass(false);
    };

    QString order;
    if (PreferTrcfmt4)
        order += QLatin1Char('4');
    order += preferbinary ? QLatin1String("31") : QLatin1String("13");
    order += QLatin1Char('2');
    for (const QChar mode : std::as_const(order)) {
        // The first mode with a usable entry ends the search, so its 200 points beat 1000 points
        // in a later mode.
        if (found)
            break;
        search(mode);
    }
    sf.copyfrom(best);
}

bool tvcadataobj::uploaddevice() const
{
    return d.DevType == QLatin1String("TRC") || d.DevType == QLatin1String("UPL");
}

bool tvcadataobj::tracerdevice() const
{
    // Searches the received records instead of d.DevType, because loaddefnlist can replace d while
    // configlist stays as it is.
    for (const QString &line : configlist) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (trimblanksandcontrols(line.left(eq)) == QLatin1String("DEV") &&
            trimblanksandcontrols(line.mid(eq + 1)) == QLatin1String("TRC"))
            return true;
    }
    return false;
}

void tvcadataobj::checkdefnlist()
{
    // Labels the device sent are left untouched. A default goes in as one entry holding the whole
    // semicolon list, the way a D value is stored; for other device types the list stays empty.
    if (!defnlist.isEmpty())
        return;
    if (d.DevType == QLatin1String("FBK"))
        defnlist << QLatin1String(fbklabels);
    else if (d.DevType == QLatin1String("EDG"))
        defnlist << QLatin1String(edglabels);
    else if (d.DevType == QLatin1String("GEN"))
        defnlist << QLatin1String(genlabels);
}
