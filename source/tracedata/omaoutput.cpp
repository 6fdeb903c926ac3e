// The outgoing record builder: the job's records as a device asked for them, under the device's output
// options; and the device's material macro table.

#include "tracedata/omaoutput.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "platform/inifile.h"
#include "tracedata/drilllist.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QFileInfo>

#include <cmath>

namespace
{

// A line without "=" gives its whole text as the label, unlike indexoflabel, for which such a line
// has no label. Loops that use labelof therefore see bare words that lookup and has pass over.
QString labelof(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

// Only the first "=" divides the record, so a value may itself hold "=". Spaces are kept; callers
// trim where they compare.
QString valueof(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// The value of the first record with the label (any case); empty when there is none.
QString lookup(const QStringList &list, const QString &label)
{
    const int at = indexoflabel(list, label);
    return at < 0 ? QString() : valueof(list.at(at));
}

// True also for a record with an empty value such as "SPH=", which lookup cannot tell from a
// missing one.
bool has(const QStringList &list, const QString &label)
{
    return indexoflabel(list, label) >= 0;
}

// splitrightleft is given a whole record, so a throwaway label goes in front of the bare value.
void halves(const QString &value, QString &right, QString &left)
{
    splitrightleft(QStringLiteral("V=") + value, right, left);
}

QString pair(const QString &right, const QString &left)
{
    return right + QLatin1Char(';') + left;
}

// Replaces the record in place (appends it when absent).
void setvalue(QStringList &list, const QString &label, const QString &value)
{
    // The record is rewritten with the caller's spelling of the label, and only the first of
    // several duplicates changes. An empty value leaves "LABEL=" in the list, where setlistvalue
    // would delete the record.
    const int at = indexoflabel(list, label);
    if (at >= 0)
        list[at] = label + QLatin1Char('=') + value;
    else
        list << label + QLatin1Char('=') + value;
}

// Each half of a pair record of the list, changed by a function of its hundredths; only when present.
template <typename F> void changehalves(QStringList &list, const QString &label, F change)
{
    // A missing record stays missing, so a correction never adds a label that was not going out.
    // For "1.50;2.00" the function is called with (150, 0) for the right half and (200, 1) for the
    // left. Both halves are written back as numbers, so other text in a half does not survive.
    if (!has(list, label))
        return;
    QString right;
    QString left;
    halves(lookup(list, label), right, left);
    setvalue(list, label,
             pair(hundredthstodotstr(change(strtohundredths(right), 0)),
                  hundredthstodotstr(change(strtohundredths(left), 1))));
}

void removeall(QStringList &list, const QString &label)
{
    // Runs from the end so that a removal does not shift the lines still to be visited.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (labelof(list.at(i)).compare(label, Qt::CaseInsensitive) == 0)
            list.removeAt(i);
    }
}

// Labels that the trace block stands for. Once that block is written they are struck from the
// asked labels, else the same data would go out twice. Whole labels are compared, in any case.
bool tracelabel(const QString &label)
{
    static const QStringList labels{"R", "Z", "A", "ZA", "ZFMT", "TRCFMT", "HBOX", "VBOX", "CIRC3D", "CIRC"};
    return labels.contains(label, Qt::CaseInsensitive);
}

// ENGMARK is grouped with the holes so that it goes out in the drill section, in job order among
// them, although it is never decoded as a hole.
bool drilllabel(const QString &label)
{
    return label.compare(QLatin1String("DRILL"), Qt::CaseInsensitive) == 0 ||
           label.compare(QLatin1String("DRILLE"), Qt::CaseInsensitive) == 0 ||
           label.compare(QLatin1String("ENGMARK"), Qt::CaseInsensitive) == 0;
}

// The trace format of an eye: an eye with a format keeps its fields and takes the mode given.
void giveformat(tradiilist &eye, const ttrcfmtsetting &format, QChar eyeletter)
{
    // Fills eye.trcfmtstr. An eye with its own format string keeps the other decoded fields and
    // takes only the mode from the device, while an eye with an empty string takes the device's
    // whole format. Clearing trcfmtstr beforehand is thus the way to force the device's format on
    // an eye.
    ttrcfmtsetting setting;
    if (!eye.trcfmtstr.isEmpty()) {
        setting.decodetrcfmtstr(eye.trcfmtstr);
        setting.trcfmtmode = format.trcfmtmode;
    } else {
        setting.copyfrom(format);
    }
    setting.eye = eyeletter;
    if (setting.source.isNull() || setting.source == QLatin1Char(' '))
        setting.source = QLatin1Char('F');
    setting.encodetrcfmtstr(eye.trcfmtstr);
}

// The LTYPE text of one eye's LTYP codes.
QString ltypetext(const QString &ltyp)
{
    // Builds up to three words: the main type, the first subtype and the last of LT, AS and AT.
    // "BI,FT" gives "BI FT", "LT" gives "SV LT", and "EX" alone gives "BI EX" because a subtype
    // implies BI. Codes outside these lists add nothing, so a half without known codes gives an
    // empty text.
    const QStringList codes = ltyp.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString main;
    QString sub;
    QString last;
    for (QString code : codes) {
        code = code.trimmed();
        // The first code that implies a main type decides it; later ones are ignored because main
        // is then filled. "PS,CT" therefore gives "SV CT", not "BI CT".
        if (main.isEmpty() &&
            (code == QLatin1String("SV") || code == QLatin1String("LT") || code == QLatin1String("PS")))
            main = QStringLiteral("SV");
        if (main.isEmpty() &&
            (code == QLatin1String("BI") || code == QLatin1String("CT") || code == QLatin1String("EX") ||
             code == QLatin1String("FT") || code == QLatin1String("RD")))
            main = QStringLiteral("BI");
        if (sub.isEmpty() && (code == QLatin1String("CT") || code == QLatin1String("EX") ||
                              code == QLatin1String("FT") || code == QLatin1String("RD")))
            sub = code;
        // Unlike main and sub this one is overwritten, so the last such code in the list wins.
        if (code == QLatin1String("LT") || code == QLatin1String("AS") || code == QLatin1String("AT"))
            last = code;
    }
    QStringList words;
    for (const QString &w : {main, sub, last}) {
        if (!w.isEmpty())
            words << w;
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

// ---- Macro table ------------------------------------------------------------------------------------------

void VCAMacroObj::init()
{
    // Resets every slot and the offset but leaves td, the entry being edited, as it is.
    for (MacrodataDefn &entry : d)
        entry = MacrodataDefn();
    lenticmacrooffset = 0;
}

void VCAMacroObj::readmacrolist(const QString &ThisInifilename, const QString &Thisvcadevicename)
{
    // A missing file leaves the present table standing. With an existing file the table is reset
    // first, which also sets lenticmacrooffset to 0, and keys absent from the file read as 0 or
    // empty.
    if (!QFileInfo::exists(ThisInifilename))
        return;
    init();
    const platform::IniFile ini(ThisInifilename);
    for (int n = 0; n < entries; ++n) {
        MacrodataDefn &entry = d[static_cast<size_t>(n)];
        const QString k = QString::number(n);
        const QString material = ini.readString(Thisvcadevicename, QStringLiteral("Material") + k, QString());
        // Only the first character counts. 0 marks a slot without material, which the look-up by
        // 'M' or 'O' in createoutputfile can never match.
        entry.Material = material.isEmpty() ? char(0) : static_cast<char>(material.at(0).toLatin1());
        entry.FromIndex = ini.readInteger(Thisvcadevicename, QStringLiteral("FromIndex") + k, 0);
        entry.ToIndex = ini.readInteger(Thisvcadevicename, QStringLiteral("ToIndex") + k, 0);
        entry.MacroNumber = ini.readInteger(Thisvcadevicename, QStringLiteral("MacroNumber") + k, 0);
        entry.Macrodescription =
            ini.readString(Thisvcadevicename, QStringLiteral("Description") + k, QString());
        // The key is ToDiameter although the field is UptoDiameter; writemacrolist uses the same
        // key, and the two must change together.
        entry.UptoDiameter = ini.readInteger(Thisvcadevicename, QStringLiteral("ToDiameter") + k, 0);
        entry.VCADeviceName = Thisvcadevicename;
    }
}

void VCAMacroObj::writemacrolist(const QString &ThisInifilename, const QString &Thisvcadevicename) const
{
    platform::IniFile ini(ThisInifilename);
    // Every slot is written, empty ones too, so that an entry removed from the table also
    // overwrites its old values in the file. A material of 0 goes out as an empty text, which
    // readmacrolist turns back into 0. VCADeviceName is not stored because the section name gives
    // it on reading.
    for (int n = 0; n < entries; ++n) {
        const MacrodataDefn &entry = d[static_cast<size_t>(n)];
        const QString k = QString::number(n);
        ini.writeString(Thisvcadevicename, QStringLiteral("Material") + k,
                        entry.Material == 0 ? QString() : QString(QLatin1Char(entry.Material)));
        ini.writeInteger(Thisvcadevicename, QStringLiteral("FromIndex") + k, entry.FromIndex);
        ini.writeInteger(Thisvcadevicename, QStringLiteral("ToIndex") + k, entry.ToIndex);
        ini.writeInteger(Thisvcadevicename, QStringLiteral("MacroNumber") + k, entry.MacroNumber);
        ini.writeString(Thisvcadevicename, QStringLiteral("Description") + k, entry.Macrodescription);
        ini.writeInteger(Thisvcadevicename, QStringLiteral("ToDiameter") + k, entry.UptoDiameter);
    }
}

void VCAMacroObj::addentry(int entryno)
{
    // Copies td into the slot, so the caller fills td first. A number outside the table is
    // ignored.
    if (entryno >= 0 && entryno < entries)
        d[static_cast<size_t>(entryno)] = td;
}

void VCAMacroObj::removeentry(int entryno)
{
    // Empties the slot without moving the others, so their numbers stay valid.
    if (entryno >= 0 && entryno < entries)
        d[static_cast<size_t>(entryno)] = MacrodataDefn();
}

int VCAMacroObj::findmacro(int thisindex, char thismaterial, int thisdiameter) const
{
    // The first matching slot wins, so for overlapping ranges the slot order matters. With upper
    // diameters 60 and 70 in that order, a diameter of 55 takes the first slot and 65 the second;
    // in the reverse order the 70 slot would answer for both. Both index limits and the diameter
    // limit are inclusive.
    for (const MacrodataDefn &entry : d) {
        if (entry.Material == thismaterial && entry.FromIndex <= thisindex && entry.ToIndex >= thisindex &&
            entry.UptoDiameter >= thisdiameter)
            return entry.MacroNumber;
    }
    return -1;
}

// ---- Options ----------------------------------------------------------------------------------------------

tomaoutputobj::tomaoutputobj() : UseMacroObj(std::make_unique<VCAMacroObj>()) {}

// Must be called before createoutputfile, which refuses to work until dataloaded is set. The
// formats and the label list are kept as pointers, not copied, so they must outlive the building
// of the output. Either format may be null, which turns that block off.
void tomaoutputobj::setoutput(ttrcfmtsetting *atf, ttrcfmtsetting *azf, bool aright, bool aleft,
                              const QStringList *ataglist)
{
    tf = atf;
    zf = azf;
    righteyeonly = aright;
    lefteyeonly = aleft;
    taglist = ataglist;
    // The default source is written into the caller's own format object. The height format is left
    // alone here; giveformat applies the same default when it encodes.
    if (tf && (tf->source.isNull() || tf->source == QLatin1Char(' ')))
        tf->source = QLatin1Char('F');
    dataloaded = true;
}

// ---- The builder ------------------------------------------------------------------------------------------

bool tomafileobj::createoutputfile(tomaoutputobj &o, QStringList &out)
{
    // Checked before anything is appended, so a refusal leaves out as it was. The later steps look
    // up and replace records in the whole of out, including what the caller had already put there.
    if (!o.dataloaded || !o.taglist || o.taglist->isEmpty())
        return false;
    QStringList &job = omalist;

    // Eyes: a job with lens data for one eye only answers for that eye.
    QString eyes = has(job, QStringLiteral("SPH")) ? lookup(job, QStringLiteral("SPH"))
                                                   : lookup(job, QStringLiteral("LNAM"));
    QString rhalf;
    QString lhalf;
    halves(eyes, rhalf, lhalf);
    // Only a job with exactly one filled half overrides the eye flags: "SPH=;-2.00" makes it a
    // left eye job. With both halves filled or both blank the flags given to setoutput stand.
    if (rhalf.trimmed().isEmpty() && !lhalf.trimmed().isEmpty()) {
        o.righteyeonly = false;
        o.lefteyeonly = true;
    } else if (!rhalf.trimmed().isEmpty() && lhalf.trimmed().isEmpty()) {
        o.righteyeonly = true;
        o.lefteyeonly = false;
    }
    // Both flags set means the same as neither: both eyes, answered with DO=B.
    const bool righteye = o.righteyeonly && !o.lefteyeonly;
    const bool lefteye = o.lefteyeonly && !o.righteyeonly;
    out << (righteye ? QStringLiteral("DO=R") : (lefteye ? QStringLiteral("DO=L") : QStringLiteral("DO=B")));

    // ---- Trace
    bool tracepresent = false;
    bool tracewritten = false;
    if (o.SendTraceData) {
        tradiilist shape;
        tradiilist r;
        tradiilist l;
        tradiilist zr;
        tradiilist zl;
        // The last argument picks the data: true reads the radii, false the heights.
        // passradiilisttoomalist2 takes the same flag when writing.
        shape.extractradiilistfromomalist2(job, &r, &l, true);
        shape.extractradiilistfromomalist2(job, &zr, &zl, false);
        // Done before the mirroring, so that an eye made from the other copies a shape already
        // compensated and is not compensated again. Values beyond 100 either way are ignored, as
        // are eyes of 10 points or fewer.
        if (o.radiicompensation != 0 && std::abs(o.radiicompensation) <= 100) {
            for (tradiilist *eye : {&r, &l}) {
                if (eye->readcount() > 10)
                    eye->explode(o.radiicompensation);
            }
        }
        // With MirrorGlazing the left eye is replaced by the mirrored right one, but only when
        // both were traced; a missing eye is then not filled in. Without it, the two other
        // branches make a missing eye's radii from the traced one.
        if (o.MirrorGlazing) {
            if (r.readcount() > 10 && l.readcount() > 10) {
                l.mirrorshape(r);
                if (zr.readcount() > 10)
                    zl.mirrorshape(zr);
            }
        } else if (r.readcount() < 10 && l.readcount() > 10) {
            r.mirrorshape(l);
        } else if (l.readcount() < 10 && r.readcount() > 10) {
            l.mirrorshape(r);
        }
        // The eye with the smaller circumference takes the mirror image of the other, so both go
        // out with the larger shape. Only the radii are compared and changed, not the heights.
        if (o.Mirrorlargest) {
            if (l.circ() < r.circ())
                l.mirrorshape(r);
            if (r.circ() < l.circ())
                r.mirrorshape(l);
        }
        // The right eye's count speaks for both; the left one is asked only when the right is
        // empty. tracepresent is fixed here and later decides whether the job's own trace records
        // are sent when no block was written.
        int n = r.readcount() != 0 ? r.readcount() : l.readcount();
        tracepresent = n != 0;
        // Even spacing is made before the point count is changed below, so that the resampling
        // there starts from even steps.
        if (o.tf && o.tf->spacing == QLatin1Char('E')) {
            for (tradiilist *eye : {&r, &l}) {
                if (eye->unevenfmt())
                    eye->converttoeven();
            }
        }
        const QString circ = lookup(job, QStringLiteral("CIRC"));
        // Drops the eye the job does not answer for, unless o.mirroring() holds and both are kept.
        auto cleareye = [&](tradiilist &right, tradiilist &left) {
            if (o.mirroring())
                return;
            if (righteye)
                left.clear();
            else if (lefteye)
                right.clear();
        };
        // Resamples only when the device wants another count: a 400 point trace for a 1000 point
        // format is converted, one of 1000 points is left as it is. The circumferences are then
        // set from the job's CIRC text instead of being taken from the new points.
        if (o.tf && o.tf->points > 0 && o.tf->points != n) {
            QString rc;
            QString lc;
            halves(circ, rc, lc);
            for (tradiilist *eye : {&r, &l}) {
                if (eye->readcount() > 0)
                    eye->convertshape(o.tf->points);
            }
            r.omacirc = strtohundredths(rc);
            l.omacirc = strtohundredths(lc);
            cleareye(r, l);
        }
        if (tracepresent && (r.readcount() > 0 || l.readcount() > 0) && o.tf) {
            // A marker line without "=", so look-ups by label pass over it. The trace block
            // follows it directly.
            out << QStringLiteral("INSERTTRCFMT");
            giveformat(r, *o.tf, QLatin1Char('R'));
            giveformat(l, *o.tf, QLatin1Char('L'));
            tradiilist::passradiilisttoomalist2(out, &r, &l, true);
            tracewritten = true;
        }
        // From here n is the number of height points, again with the right eye first.
        n = zr.readcount() != 0 ? zr.readcount() : zl.readcount();
        if (o.zf && o.zf->points > 0 && !o.IgnoreZ && n != o.zf->points && n > 0) {
            // The old formats are dropped because they describe the old points; giveformat then
            // takes the device's height format whole.
            zr.trcfmtstr.clear();
            zl.trcfmtstr.clear();
            for (tradiilist *eye : {&zr, &zl}) {
                if (eye->readcount() > 0)
                    eye->convertshape(o.zf->points);
            }
            cleareye(zr, zl);
        }
        // Heights need a positive point count in the device's format, while the radii above go out
        // with any format that is present.
        if ((zr.readcount() > 0 || zl.readcount() > 0) && !o.IgnoreZ && o.zf && o.zf->points > 0) {
            out << QStringLiteral("INSERTZFMT");
            giveformat(zr, *o.zf, QLatin1Char('R'));
            giveformat(zl, *o.zf, QLatin1Char('L'));
            tradiilist::passradiilisttoomalist2(out, &zr, &zl, false);
        }
        // Comes after the trace block so that the job's stated CIRC replaces one the block may
        // have written.
        if (!circ.isEmpty())
            setvalue(out, QStringLiteral("CIRC"), circ);
    }

    // ---- Asked labels
    QStringList asked;
    // Set only by a line that is LTYPE alone. In "LTYPE;LTYP" the label is asked for like the
    // others, but the text built from LTYP further down is not used for it.
    bool ltypeasked = false;
    for (const QString &line : *o.taglist) {
        if (line.trimmed().compare(QLatin1String("LTYPE"), Qt::CaseInsensitive) == 0)
            ltypeasked = true;
        for (const QString &label : line.split(QLatin1Char(';')))
            asked << label.trimmed();
    }
    // Blank labels come from empty lines or a trailing ";". DO has already been answered by the
    // first record.
    asked.removeAll(QString());
    asked.removeAll(QStringLiteral("DO"));
    // Strikes labels already answered or not allowed: CRIBFMT without its option, trace labels
    // once the block is written, and DBL when out already holds a value for it. It runs backwards
    // because of the removals.
    for (qsizetype i = asked.size() - 1; i >= 0; --i) {
        const QString &label = asked.at(i);
        if ((label.compare(QLatin1String("CRIBFMT"), Qt::CaseInsensitive) == 0 && !o.SendCribfmt) ||
            (tracewritten && tracelabel(label)) ||
            (label.compare(QLatin1String("DBL"), Qt::CaseInsensitive) == 0 &&
             !lookup(out, QStringLiteral("DBL")).isEmpty()))
            asked.removeAt(i);
    }
    // Without a trace format from the device no block was built, so the job's trace records go out
    // as they stand, with none of the compensation or mirroring above.
    if (tracepresent && !tracewritten && o.SendTraceData) {
        for (const QString &line : std::as_const(job)) {
            if (tracelabel(labelof(line)))
                out << line;
        }
    }
    if (o.SendCribfmt) {
        for (qsizetype i = 0; i < job.size(); ++i) {
            if (labelof(job.at(i)).compare(QLatin1String("CRIBFMT"), Qt::CaseInsensitive) != 0)
                continue;
            out << job.at(i);
            // Already sent with its shape, so the asked loop must not send the bare record again.
            asked.removeAll(QStringLiteral("CRIBFMT"));
            // The R and A lines belong to the CRIBFMT record only by standing directly after it.
            // The first other label ends the run, so the order has to be kept.
            for (qsizetype j = i + 1; j < job.size(); ++j) {
                const QString label = labelof(job.at(j));
                if (label != QLatin1String("R") && label != QLatin1String("A"))
                    break;
                out << job.at(j);
            }
        }
    }

    // ---- Derived labels, in the job itself
    if (asked.contains(QStringLiteral("DIAM"), Qt::CaseInsensitive))
        setvalue(job, QStringLiteral("DIAM"), lookup(job, QStringLiteral("DIA")));
    // These values are put into the job because the asked loop below reads only from there; set
    // after that loop they would miss the output.
    if (asked.contains(QStringLiteral("AXIS"), Qt::CaseInsensitive))
        setvalue(job, QStringLiteral("AXIS"), lookup(job, QStringLiteral("GAX")));
    // With UseOvalling, FLATA and FLATB are taken from CRIB and ELLH, provided FLATA was asked for
    // and the job has an ELLH. Otherwise a _TREP record overrides both CRIB and ELLH with the same
    // value.
    if (o.UseOvalling) {
        if (asked.contains(QStringLiteral("FLATA"), Qt::CaseInsensitive) &&
            has(job, QStringLiteral("ELLH"))) {
            setvalue(job, QStringLiteral("FLATA"), lookup(job, QStringLiteral("CRIB")));
            setvalue(job, QStringLiteral("FLATB"), lookup(job, QStringLiteral("ELLH")));
        }
    } else if (has(job, QStringLiteral("_TREP"))) {
        setvalue(job, QStringLiteral("CRIB"), lookup(job, QStringLiteral("_TREP")));
        setvalue(job, QStringLiteral("ELLH"), lookup(job, QStringLiteral("_TREP")));
    }

    // ---- Asked records
    bool drillasked = false;
    for (const QString &label : std::as_const(asked)) {
        // Holes are only noted here and sent after the loop, so they follow the other asked
        // records in job order. Asking for DRILLE also selects that form for the holes.
        if (drilllabel(label)) {
            drillasked = true;
            if (label.compare(QLatin1String("DRILLE"), Qt::CaseInsensitive) == 0)
                o.usedrillE = true;
            continue;
        }
        // An unknown label is answered "=?" only when the device wants that, else passed over in
        // silence. A record that exists with an empty value is sent as it is.
        if (!has(job, label)) {
            if (o.sendquestionmark)
                out << label + QStringLiteral("=?");
            continue;
        }
        QString value = lookup(job, label);
        const bool paired = value.contains(QLatin1Char(';'));
        QString right;
        QString left;
        halves(value, right, left);
        // One eye jobs keep the pair's shape so the value stays on its side: "SPH=-1.00;-2.00"
        // goes out as "SPH=-1.00;" for the right eye and "SPH= ;-2.00" for the left. A value
        // without ";" is sent whole.
        if (righteye) {
            out << label + QLatin1Char('=') + (paired ? right + QLatin1Char(';') : value);
        } else if (lefteye) {
            out << (paired ? label + QStringLiteral("= ;") + left : label + QLatin1Char('=') + value);
        } else {
            if (o.IgnoreZ && value.contains(QLatin1Char('?'))) {
                // A "?" half takes the other half's value.
                if (right.trimmed() == QLatin1String("?"))
                    right = left;
                else if (left.trimmed() == QLatin1String("?"))
                    left = right;
                value = pair(right, left);
            }
            out << label + QLatin1Char('=') + value;
        }
    }

    // ---- Drill holes
    if (drillasked) {
        // In the both eyes form the first hole marked R or L decides which eye stands for both,
        // and the other eye's holes are skipped. Otherwise each hole drilled in both lenses would
        // be sent twice. Holes with another eye code pass unchanged.
        QChar firsteye;
        for (const QString &line : std::as_const(job)) {
            const QString label = labelof(line);
            if (!drilllabel(label))
                continue;
            QString record = line;
            if (o.drillbotheyesform && label.compare(QLatin1String("ENGMARK"), Qt::CaseInsensitive) != 0) {
                drilllinedefn hole;
                hole.decodedrill(line);
                if (hole.eyecode == QLatin1Char('R') || hole.eyecode == QLatin1Char('L')) {
                    if (firsteye.isNull())
                        firsteye = hole.eyecode;
                    if (hole.eyecode != firsteye)
                        continue;
                    // A right eye hole only changes its letter, "=R" to "=B", because the B form
                    // uses the right eye's directions. A left eye hole must also be mirrored: a
                    // start x of 12 becomes -12 and the end x turns likewise, while y stays.
                    if (hole.eyecode == QLatin1Char('R')) {
                        record.replace(QStringLiteral("=R"), QStringLiteral("=B"));
                    } else {
                        hole.eyecode = QLatin1Char('B');
                        hole.startx = -hole.startx;
                        hole.endx = -hole.endx;
                        record = hole.encodedrill();
                    }
                }
            }
            // Copied as text, and only when ENGMARK itself was asked for; asking for drill records
            // does not bring it along.
            if (label.compare(QLatin1String("ENGMARK"), Qt::CaseInsensitive) == 0) {
                if (asked.contains(QStringLiteral("ENGMARK"), Qt::CaseInsensitive))
                    out << record;
                continue;
            }
            drilllinedefn hole;
            // Decoded from record and not from line, since the step above may have changed the eye
            // and the x values.
            hole.decodedrill(record);
            if (hole.diameter <= 0)
                continue;
            // Holes go in the form the device takes; a line of that form only when it was asked for.
            const bool drille = label.compare(QLatin1String("DRILLE"), Qt::CaseInsensitive) == 0;
            if (o.usedrillE && !drille)
                out << hole.toDrillE();
            else if (!o.usedrillE && drille)
                out << hole.fromDrillE();
            else if (asked.contains(label, Qt::CaseInsensitive))
                out << hole.encodedrill();
        }
    }

    // ---- LTYPE, near PD, PINB and LTYP
    // An LTYPE answered "?" has none either.
    const QString outltype = lookup(out, QStringLiteral("LTYPE")).trimmed();
    // An empty or "?" answer is replaced by a text built from the job's LTYP, each eye on its own:
    // "SV;BI,FT" gives "SV;BI FT". The job is read because out need not hold LTYP.
    if (ltypeasked && (outltype.isEmpty() || outltype == QLatin1String("?"))) {
        QString right;
        QString left;
        halves(lookup(job, QStringLiteral("LTYP")), right, left);
        setvalue(out, QStringLiteral("LTYPE"), pair(ltypetext(right), ltypetext(left)));
    }
    // Must run before LTYP is removed below, since it reads the type from out. The test covers
    // both halves together, so one BI eye makes the whole IPD pair take the NPD values; EX copies
    // the other way.
    if (o.SendNearasfar) {
        const QString ltyp = lookup(out, QStringLiteral("LTYP")).toUpper();
        if (ltyp.contains(QLatin1String("BI")))
            setvalue(out, QStringLiteral("IPD"), lookup(out, QStringLiteral("NPD")));
        if (ltyp.contains(QLatin1String("EX")))
            setvalue(out, QStringLiteral("NPD"), lookup(out, QStringLiteral("IPD")));
    }
    if (!o.SendPinb) {
        removeall(out, QStringLiteral("PINB"));
        removeall(out, QStringLiteral("FPINB"));
    }
    if (!o.SendLtyp)
        removeall(out, QStringLiteral("LTYP"));

    // ---- Prism
    if (o.DoNotSendPrism) {
        // Only records already going out are zeroed. This branch comes first, so the two prism
        // limit options have no effect together with it.
        for (const char *label : {"KPRVM", "KPRVA", "RPRVM", "RPRVA", "GPRVM", "GPRVA"}) {
            if (has(out, QLatin1String(label)))
                setvalue(out, QLatin1String(label), QStringLiteral("0.00;0.00"));
        }
    } else if (o.SendExcessPrism || o.SendUptoMaxPrism) {
        const int limit = o.MaxTransmitPrism;
        QString kr;
        QString kl;
        // KPRVM is read before the loop because the loop changes that record first; read later,
        // the test for GPRVM would see the reduced value.
        halves(lookup(out, QStringLiteral("KPRVM")), kr, kl);
        const int kprvm[2] = {strtohundredths(kr), strtohundredths(kl)};
        for (const char *label : {"KPRVM", "RPRVM", "GPRVM"}) {
            const bool g = QLatin1String(label) == QLatin1String("GPRVM");
            changehalves(out, QLatin1String(label), [&](int value, int eye) {
                // The limit is in hundredths like the values. With a limit of 300, a prism of 4.50
                // is 450: SendExcessPrism leaves 150, SendUptoMaxPrism leaves 300, and with both
                // set the excess wins. Values up to the limit are untouched. As an exception, an
                // excess GPRVM goes out whole for an eye whose KPRVM is 0.
                if (value <= limit)
                    return value;
                if (o.SendExcessPrism)
                    return g && kprvm[eye] == 0 && value > 0 ? value : value - limit;
                return limit;
            });
        }
    }

    // ---- Further options
    if (o.SegVertRev) {
        changehalves(out, QStringLiteral("SBSGUP"), [](int v, int) { return -v; });
        changehalves(out, QStringLiteral("SBOCUP"), [](int v, int) { return -v; });
    }
    if (o.PrisminRadians) {
        // Works on what the limits above left over, so the order matters. GPRVM is not converted.
        // PIND is set to zero for both eyes even when it was not asked for.
        for (const char *label : {"KPRVM", "RPRVM"})
            changehalves(out, QLatin1String(label), [](int v, int) { return prismapexangle(v, 1498); });
        setvalue(out, QStringLiteral("PIND"), QStringLiteral("0;0"));
    }
    if (o.SendFinishedsubs) {
        // Taken from the job, so CTHICK need not be among the asked labels.
        setvalue(out, QStringLiteral("GTHK"), lookup(job, QStringLiteral("CTHICK")));
        setvalue(out, QStringLiteral("FINCMP"), QStringLiteral("0;0"));
    }
    if (o.BanLohZeroAxis && has(out, QStringLiteral("GAX"))) {
        QString right;
        QString left;
        halves(lookup(out, QStringLiteral("GAX")), right, left);
        auto axis = [](const QString &text) {
            // Moves only the two ends: 0 becomes 1 and 180 becomes 179. Other axes are sent as
            // rounded whole numbers.
            int a = strtoroundedint(text);
            if (a == 0)
                a = 1;
            if (a == 180)
                a = 179;
            return QString::number(a);
        };
        setvalue(out, QStringLiteral("GAX"), pair(axis(right), axis(left)));
    }
    if (o.SendExact) {
        // The exact curves under the labels the job uses: GBASE from GBASEX, GCROS from GCROSX.
        setvalue(out, QStringLiteral("GBASE"), lookup(job, QStringLiteral("GBASEX")));
        setvalue(out, QStringLiteral("GCROS"), lookup(job, QStringLiteral("GCROSX")));
    }
    if ((o.minus_cyl || o.plus_cyl) && has(out, QStringLiteral("CYL"))) {
        QString sr, sl, cr, cl, ar, al; // NOLINT(readability-isolate-declaration)
        halves(lookup(out, QStringLiteral("SPH")), sr, sl);
        halves(lookup(out, QStringLiteral("CYL")), cr, cl);
        halves(lookup(out, QStringLiteral("AX")), ar, al);
        const int cyl[2] = {strtohundredths(cr), strtohundredths(cl)};
        // One eye with the unwanted sign is enough: with minus_cyl and CYL "0.50;-1.00" the right
        // eye's 50 is above 0, and both eyes go through transposecyl. When both options are set
        // minus_cyl decides. A job already in the wanted form keeps its texts unchanged.
        const bool wanted = o.minus_cyl ? (cyl[0] > 0 || cyl[1] > 0) : (cyl[0] < 0 || cyl[1] < 0);
        if (wanted) {
            QString sph[2] = {sr, sl};
            QString cy[2] = {cr, cl};
            QString ax[2] = {ar, al};
            for (int eye = 0; eye < 2; ++eye) {
                int s = strtohundredths(sph[eye]);
                int c = cyl[eye];
                int a = strtoroundedint(ax[eye]);
                transposecyl(s, c, a, o.minus_cyl ? '-' : '+');
                sph[eye] = hundredthstodotstr(s);
                cy[eye] = hundredthstodotstr(c);
                ax[eye] = QString::number(a);
            }
            // The three records are written together because turning the cylinder's sign also
            // changes sphere and axis; one without the others would describe another lens.
            setvalue(out, QStringLiteral("SPH"), pair(sph[0], sph[1]));
            setvalue(out, QStringLiteral("CYL"), pair(cy[0], cy[1]));
            setvalue(out, QStringLiteral("AX"), pair(ax[0], ax[1]));
        }
    }
    if (o.SendExecasSV) {
        if (has(out, QStringLiteral("LTYPE"))) {
            QString ltype = lookup(out, QStringLiteral("LTYPE"));
            const QString before = ltype;
            // "BI EX" has to go first. Replacing "EX" alone would turn it into "BI SV" instead of
            // "SV".
            ltype.replace(QStringLiteral("BI EX"), QStringLiteral("SV"), Qt::CaseInsensitive);
            ltype.replace(QStringLiteral("EX"), QStringLiteral("SV"), Qt::CaseInsensitive);
            if (ltype != before)
                setvalue(out, QStringLiteral("LTYPE"), ltype);
        }
        if (has(out, QStringLiteral("LTYP"))) {
            QString ltyp = lookup(out, QStringLiteral("LTYP"));
            const QString before = ltyp;
            ltyp.replace(QStringLiteral("EX"), QStringLiteral("SV"), Qt::CaseInsensitive);
            if (ltyp != before)
                setvalue(out, QStringLiteral("LTYP"), ltyp);
        }
        setvalue(out, QStringLiteral("ADD"), QStringLiteral("0;0"));
    }
    if (o.ForceActive) {
        setvalue(out, QStringLiteral("FBFCIN"), lookup(job, QStringLiteral("FBOCIN")));
        setvalue(out, QStringLiteral("FBFCUP"), lookup(job, QStringLiteral("FBOCUP")));
    }
    if (o.BriotAxcell) {
        if (has(out, QStringLiteral("PRVA"))) {
            QString mr, ml, vr, vl; // NOLINT(readability-isolate-declaration)
            halves(lookup(out, QStringLiteral("PRVM")), mr, ml);
            halves(lookup(out, QStringLiteral("PRVA")), vr, vl);
            // A prism of zero has no direction, so its axis is sent as unknown: PRVM "0.00;1.25"
            // with PRVA "90;270" gives "?;270".
            if (strtohundredths(mr) == 0)
                vr = QStringLiteral("?");
            if (strtohundredths(ml) == 0)
                vl = QStringLiteral("?");
            setvalue(out, QStringLiteral("PRVA"), pair(vr, vl));
        }
        if (has(out, QStringLiteral("AX"))) {
            QString ar;
            QString al;
            halves(lookup(out, QStringLiteral("AX")), ar, al);
            setvalue(out, QStringLiteral("AX"),
                     pair(QString::number(strtoroundedint(ar)), QString::number(strtoroundedint(al))));
        }
    }
    if (o.LimitLnam && has(out, QStringLiteral("LNAM"))) {
        QString right;
        QString left;
        halves(lookup(out, QStringLiteral("LNAM")), right, left);
        // Each half is cut to 18 characters on its own, so a long right name cannot push out the
        // left one.
        setvalue(out, QStringLiteral("LNAM"), pair(right.left(18), left.left(18)));
    }
    if (o.UsePalBlocking) {
        // Comes after the sign change of SegVertRev, so the BCSGUP value goes out with its own
        // sign.
        setvalue(out, QStringLiteral("SBSGUP"), lookup(out, QStringLiteral("BCSGUP")));
        if (has(out, QStringLiteral("BCSGUP-")))
            setvalue(out, QStringLiteral("SBSGUP-"), lookup(out, QStringLiteral("BCSGUP-")));
    }

    // ---- Material id
    QString tr;
    QString tl;
    halves(lookup(job, QStringLiteral("LMATTYPE")), tr, tl);
    // LMATTYPE is sent as the id only when both halves are filled and neither is "0". Otherwise
    // the macro table below decides.
    if (o.UseDefaultLMatid && !tr.trimmed().isEmpty() && !tl.trimmed().isEmpty() &&
        tr.trimmed() != QLatin1String("0") && tl.trimmed() != QLatin1String("0")) {
        setvalue(out, QStringLiteral("LMATID"), lookup(job, QStringLiteral("LMATTYPE")));
    } else if (has(job, QStringLiteral("LMATID")) || has(job, QStringLiteral("LMATTYPE"))) {
        QString mr;
        QString ml;
        // The starting value for both halves: the job's LMATID, or LMATTYPE when that is empty. A
        // half for which no macro is found keeps it.
        QString matid = lookup(job, QStringLiteral("LMATID"));
        if (matid.isEmpty())
            matid = lookup(job, QStringLiteral("LMATTYPE"));
        halves(matid, mr, ml);
        QString ir, il, dr, dl, lr, ll; // NOLINT(readability-isolate-declaration)
        halves(lookup(job, QStringLiteral("LIND")), ir, il);
        halves(lookup(job, QStringLiteral("DIA")), dr, dl);
        halves(lookup(job, QStringLiteral("_LENTFRNT")), lr, ll);
        auto macro = [&](const QString &type, const QString &index, const QString &dia,
                         const QString &lentic) {
            const char material = strtoroundedint(type) == 3 ? 'M' : 'O';
            // The table holds the index in thousandths, so 1.586 is looked up as 1586, while a
            // value from 2 up, such as 1586, is taken as already scaled. Rounding keeps a product
            // just under the whole number from falling into the range below.
            double value = strtofloatsafe(index);
            if (value < 2)
                value *= 1000;
            int found = o.UseMacroObj ? o.UseMacroObj->findmacro(static_cast<int>(std::nearbyint(value)),
                                                                 material, strtoroundedint(dia))
                                      : -1;
            // Added only to a macro that was found; an offset on -1 would look like a valid
            // number.
            if (found >= 0 && !lentic.trimmed().isEmpty())
                found += o.LenticMacroOffset;
            return found;
        };
        const int right = macro(tr, ir, dr, lr);
        const int left = (il != ir || tl != tr || dl != dr) ? macro(tl, il, dl, ll) : right;
        if (right >= 0)
            mr = QString::number(right);
        if (left >= 0)
            ml = QString::number(left);
        if (righteye)
            ml.clear();
        if (lefteye)
            mr.clear();
        QString jr;
        QString jl;
        halves(lookup(job, QStringLiteral("LMATID")), jr, jl);
        // Checked last so that it wins: an id that PreserveLMatid holds, followed by ":", is sent
        // as the job has it instead of the macro number.
        if (!jr.isEmpty() && o.PreserveLMatid.contains(jr + QLatin1Char(':')))
            mr = jr;
        if (!jl.isEmpty() && o.PreserveLMatid.contains(jl + QLatin1Char(':')))
            ml = jl;
        setvalue(out, QStringLiteral("LMATID"), pair(mr, ml));
    }

    // ---- Bevel compensation
    if (o.bevelcompensation != 0 && std::isfinite(o.bevelcompensation) &&
        std::fabs(o.bevelcompensation) < 1000) {
        // Converted to hundredths by rounding, since 0.29 * 100 is slightly under 29 and a plain
        // cast would give 28. The finite and below 1000 checks above keep the cast within int.
        // With 0.29 an OCHT of 20.00 becomes 20.29.
        const int add = static_cast<int>(std::nearbyint(o.bevelcompensation * 100));
        changehalves(out, QStringLiteral("OCHT"), [add](int v, int) { return v + add; });
        changehalves(out, QStringLiteral("SEGHT"), [add](int v, int) { return v + add; });
    }
    return true;
}
