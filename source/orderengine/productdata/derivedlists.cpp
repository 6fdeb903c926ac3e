// Lists the product data store derives from its lens, treatment, frame and range lists: the value
// lists order entry offers, one list of every product, the lenses per addition, the finished and
// semi-finished lenses, remote-edging rules and the lenses that need the laboratory's authorisation.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/rangesdetail.h"
#include "orderengine/order/inputdefn.h"
#include "orderengine/productdata/dataobj.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <array>

namespace
{

// A list kept sorted with duplicates dropped, as the derived lists are.
tstringlist sortedunique()
{
    tstringlist list;
    list.setsorted(true);
    list.setduplicates(tstringlist::tduplicates::ignore);
    return list;
}

// A treatment brand or code counts unless it is empty, "0" or "1".
void addbrand(tstringlist &list, const QString &value)
{
    // The trimmed text is what gets tested and stored, so " 1 " is dropped and " HMC " goes in as
    // "HMC".
    const QString v = value.trimmed();
    if (!v.isEmpty() && v != QLatin1String("0") && v != QLatin1String("1"))
        list.add(v);
}

// A line without "=" is its own name, so plain code lists and code=value lists can go through the
// same comparison. Only the first "=" splits: "A=B=C" gives "A".
QString nameof(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// Slot k stands for k * 0.25, so 16.00 is slot 64; with slot 0 for 0.00 that makes 65.
constexpr int addslots = 65; // additions 0.00 to 16.00 in quarter dioptres

// Works in hundredths to stay in whole numbers: step 9 is 225, an addition of 2.25. The text
// becomes part of the names in the saved additions list, so changing its form would no longer
// match files already written.
QString addsteptext(int k)
{
    return hundredthstostr(k * 25);
}

} // namespace

// Everything is gathered in local lists and copied to the members at the end. When either source
// list is empty, the members keep what they held before.
void tdataobj::Makealllists()
{
    if (Lensdatalist.isEmpty() || TreatDatalist.isEmpty())
        return;
    tstringlist material = sortedunique(), colour = sortedunique(), style = sortedunique(),
                design = sortedunique(), manuf = sortedunique(), brands = sortedunique();
    // The two fixed entries, this one and "Other" below, are offered whatever the lenses hold. The
    // list is sorted, so adding one first and the other last does not place them at the ends.
    design.add(translatetext(QStringLiteral("Regular")));
    lens_detaildefn lens;
    // Row 0 is the header line, so products start at 1.
    for (int i = 1; i < Lensdatalist.size(); ++i) {
        lens.clear();
        lens.lensdecode(Lensdatalist.at(i));
        material.add(lens.inmaterial);
        colour.add(lens.incolour);
        style.add(lens.instyle);
        if (!lens.indesign.isEmpty())
            design.add(lens.indesign);
        manuf.add(lens.inmanuf);
        // The brand list mixes two sources: the treatment codes named on the lens rows here, and
        // the brands of the treatment rows further down.
        for (const QString &code : {lens.inarcoat, lens.inhardcoat, lens.intint, lens.inuv})
            addbrand(brands, code);
    }
    design.add(translatetext(QStringLiteral("Other")));
    treatdetaildefn treat;
    for (int i = 1; i < TreatDatalist.size(); ++i) {
        treat.clear();
        treat.treatdecode(TreatDatalist.at(i));
        addbrand(brands, treat.inbrand);
    }
    Allmateriallist = material.strings();
    Allcolourlist = colour.strings();
    Allstylelist = style.strings();
    Alldesignlist = design.strings();
    AllManuflist = manuf.strings();
    Alltreatbrandlist = brands.strings();
}

// Works on the lists as they stand and loads nothing: a list that is still empty adds no lines.
void tdataobj::MakeAllproductlist()
{
    Allproductlist.clear();
    Allproductlist.setsorted(true);
    // This drops only lines that are equal as a whole. One code with two descriptions gives two
    // different lines, which the loop at the end reduces to one.
    Allproductlist.setduplicates(tstringlist::tduplicates::ignore);
    auto add = [this](QChar kind, const QString &code, const QString &descrip) {
        // The kind letter keeps a lens and a treatment with the same code apart. Kind "L", code "
        // ab12 " and description "Clear" give "LAB12=Clear".
        Allproductlist.add(QString(kind) + code.trimmed().toUpper() + QLatin1Char('=') + descrip);
    };
    lens_detaildefn lens;
    for (int i = 1; i < Lensdatalist.size(); ++i) {
        lens.clear();
        lens.lensdecode(Lensdatalist.at(i));
        add(QLatin1Char('L'), lens.incode, lens.indescrip);
    }
    treatdetaildefn treat;
    for (int i = 1; i < TreatDatalist.size(); ++i) {
        treat.clear();
        treat.treatdecode(TreatDatalist.at(i));
        if (!treat.incode.isEmpty())
            add(QLatin1Char('T'), treat.incode, treat.indescrip);
    }
    QString previous;
    for (int i = 1; i < Framedatalist.size(); ++i) {
        framedetaildefn frame;
        frame.framedecode(Framedatalist.at(i));
        // Only the row just before is compared, so a run of rows with one frame code adds its
        // first description. A code that turns up again after another one is added again and left
        // to the loop below.
        if (frame.incode != previous)
            add(QLatin1Char('F'), frame.incode, frame.indescrip);
        previous = frame.incode;
    }
    // One line per product key: the one that sorts first.
    for (int i = 1; i < Allproductlist.count();) {
        // After a removal the index stays put, because the next line has moved into its place.
        // With "LA=x", "LA=y", "LA=z", both later lines are compared with "LA=x" and removed.
        if (nameof(Allproductlist.item(i)) == nameof(Allproductlist.item(i - 1)))
            Allproductlist.removeat(i);
        else
            ++i;
    }
}

// Either reads the saved file back or walks the range rows, collecting the additions of one lens
// code at a time and handing them to the slots when the code changes. This relies on the rows of a
// code standing together: a code that came back later would be appended to its slots a second
// time.
void tdataobj::MakeAllowedAddlist()
{
    if (AllowedAddlistmade)
        return;
    // The range file's name is needed first, since it gives both the folder of the saved list and
    // the time to compare with.
    if (CurrentRangeDatafilename.isEmpty())
        LoadRangelist();
    AllowedAddfilename = addpathdelimiter(QFileInfo(CurrentRangeDatafilename).path()) + QStringLiteral("AllowedAdds.txt");
    const QFileInfo saved(AllowedAddfilename);
    const QFileInfo range(CurrentRangeDatafilename);
    // The saved list is rebuilt only when the range file exists and is strictly newer. With equal
    // times, or no range file, the saved one is used.
    if (saved.exists() && !(range.exists() && range.lastModified() > saved.lastModified())) {
        if (!AllowedAddnv)
            AllowedAddnv = std::make_unique<tnamevaluelist>();
        AllowedAddnv->loadfromfile(AllowedAddfilename);
        AllowedAddlistmade = true;
        return;
    }

    struct tslot {
        // Codes keep the order of the range rows, while designs and styles are shared by many
        // lenses and so are kept sorted and single.
        QStringList codes;
        tstringlist designs = sortedunique();
        tstringlist styles = sortedunique();
    };
    std::array<tslot, addslots> addsteps;
    // Additions of the current code. As duplicates drop out, an addition covered by several rows,
    // or by both spans of a row, counts once.
    tstringlist collected = sortedunique();
    QString currentcode;
    // Closes the group of currentcode. The first call comes before any code has been read and
    // returns at once.
    auto handover = [&] {
        if (currentcode.isEmpty() && collected.isempty())
            return;
        lens_detaildefn lens;
        const bool exists = LensHashedlist.indexofname(currentcode) >= 0;
        bool decoded = false;
        if (exists) {
            const int at = LensHashedlist.indexofname(currentcode);
            static const QRegularExpression separators(QStringLiteral("[:;]"));
            // The index value holds row numbers parted by ":" or ";", of which the first is used:
            // "12:15" gives row 12. Row 0, the header, is refused. A code whose row is unusable is
            // still listed, but without design or style; a code absent from the index is left out
            // altogether.
            const QStringList rows = LensHashedlist.valueat(at).split(separators, Qt::SkipEmptyParts);
            const int row = rows.isEmpty() ? -1 : strtointsafe(rows.first());
            if (row >= 1 && row < Lensdatalist.size()) {
                lens.lensdecode(Lensdatalist.at(row));
                decoded = true;
            }
        }
        if (!exists)
            return;
        for (const QString &add : collected.strings()) {
            // 2.25 is 225 hundredths and goes to slot 9. Division rounds down, so 2.10 joins slot
            // 8 (2.00), and the clamp puts anything above 16.00 into slot 64.
            const int k = std::clamp(strtohundredths(add) / 25, 0, addslots - 1);
            addsteps[k].codes.append(currentcode);
            if (decoded) {
                addsteps[k].designs.add(lens.indesign);
                addsteps[k].styles.add(lens.instyle);
            }
        }
    };
    // handover looks codes up in the lens list and its index, so these must be in place before the
    // walk starts.
    if (Lensdatalist.isEmpty())
        Loadlenslist();
    rangesdetaildefn r;
    for (int i = 1; i < rangedatalist.size(); ++i) {
        r.clear();
        r.rangesdecode(rangedatalist.at(i));
        if (r.incode != currentcode) {
            handover();
            currentcode = r.incode;
            collected.clear();
        }
        const int low1 = strtohundredths(r.inlowadd1), upp1 = strtohundredths(r.inuppadd1);
        // The first span goes in quarter steps: 0.75 to 3.50 gives 12 additions. The limit of
        // 20.00 bounds the loop whatever the upper value says, and an upper value below the lower
        // gives none.
        for (int a = low1; a <= upp1 && a <= 2000; a += 25)
            collected.add(hundredthstostr(a));
        const int low2 = strtohundredths(r.inlowadd2), upp2 = strtohundredths(r.inuppadd2);
        // The second span is optional and goes in half steps: 4.00 to 6.00 gives 4.00, 4.50, 5.00,
        // 5.50 and 6.00. A blank or zero bound means there is none.
        if (!r.inlowadd2.trimmed().isEmpty() && !r.inuppadd2.trimmed().isEmpty() && low2 != 0 && upp2 != 0)
            for (int a = low2; a <= upp2 && a <= 2000; a += 50)
                collected.add(hundredthstostr(a));
    }
    // No further row follows to trigger the handover of the last code.
    handover();

    if (!AllowedAddnv)
        AllowedAddnv = std::make_unique<tnamevaluelist>();
    for (int k = 0; k < addslots; ++k) {
        const QString step = addsteptext(k);
        AllowedAddnv->setnamevalue(QStringLiteral("CODE") + step, listtostr(addsteps[k].codes, QLatin1Char(':')));
        AllowedAddnv->setnamevalue(QStringLiteral("DES") + step,
                                   listtostr(addsteps[k].designs.strings(), QLatin1Char(':')));
        AllowedAddnv->setnamevalue(QStringLiteral("STY") + step,
                                   listtostr(addsteps[k].styles.strings(), QLatin1Char(':')));
    }
    AllowedAddnv->savetofile(AllowedAddfilename);
    AllowedAddlistmade = true;
}

// Range rows decide which codes are finished or semi-finished, lens rows supply descriptions and
// classes, and build joins the two. The files in the main folder are applied last, on top of the
// derived lists.
void tdataobj::MakeFinishedlenslist()
{
    if (Finishedlenslistmade)
        return;
    // Set before the work, so a later call returns at once even when a list could not be loaded.
    Finishedlenslistmade = true;
    Finishedlensstyle.clear();
    tstringlist fincodes = sortedunique(), sfcodes = sortedunique();
    if (CurrentRangeDatafilename.isEmpty())
        LoadRangelist();
    rangesdetaildefn r;
    for (const QString &line : rangedatalist) {
        r.clear();
        r.rangesdecode(line);
        if (r.inrangetype == QLatin1String("F"))
            fincodes.add(r.incode);
        else if (r.inrangetype == QLatin1String("S"))
            sfcodes.add(r.incode);
    }
    if (Lensdatalist.isEmpty())
        Loadlenslist();
    Finishedclasslist.clear();
    tnamevaluelist descrips, classes;
    lens_detaildefn lens;
    for (const QString &line : Lensdatalist) {
        lens.clear();
        lens.simplelensdecode(line);
        Finishedlensstyle = lens.instyle;
        const QString code = lens.incode.trimmed();
        // The first row of a code settles its description, and likewise its class below; later
        // rows of the same code change neither.
        if (!descrips.namepresent(code))
            descrips.setnamevalue(code, lens.indescrip);
        // Semi-finished codes are classed by design, others by material. A code that is both
        // finished and semi-finished gets its design as class in both lists. With two levels the
        // colour goes in front, as in "Grey-CR39".
        QString cls = sfcodes.indexof(code) >= 0 ? lens.indesign : lens.inmaterial;
        if (Twolevelclassification)
            cls = lens.incolour + QLatin1Char('-') + cls;
        if (!classes.namepresent(code))
            classes.setnamevalue(code, cls);
        // Such a lens counts as finished whatever its range rows say, or if it has none.
        if (lens.indescrip.contains(QStringLiteral("(ST)"), Qt::CaseInsensitive))
            fincodes.add(code);
    }
    auto build = [&](const tstringlist &codes, QStringList &lenslist, QStringList &classlist,
                     std::unique_ptr<tnamevaluelist> &nv) {
        lenslist.clear();
        QMap<QString, QString> byclass; // class -> ";"-joined codes
        for (const QString &code : codes.strings()) {
            const QString descrip = descrips.getvalue(code);
            // A code known only from the range rows has no description and is left out of the
            // list, the classes and the lookup.
            if (descrip.isEmpty())
                continue;
            lenslist.append(code + QLatin1Char('=') + descrip);
            adddelimfield(byclass[classes.getvalue(code)], code, QLatin1Char(';'));
        }
        classlist.clear();
        for (auto it = byclass.cbegin(); it != byclass.cend(); ++it)
            classlist.append(it.key() + QLatin1Char('=') + it.value());
        // The map orders by class alone, while this compares whole lines including the "=". Class
        // "A" precedes "A-1" in the map, but "A-1=" sorts before "A=".
        classlist.sort();
        nv = std::make_unique<tnamevaluelist>();
        for (const QString &line : lenslist)
            if (!nv->namepresent(nameof(line)))
                nv->setnamevalue(nameof(line), line.mid(nameof(line).size() + 1));
    };
    build(fincodes, Finishedlenslist, Finishedclasslist, Finishedlensnv);
    build(sfcodes, SFlenslist, SFclasslist, SFlensnv);

    const QString folder = addpathdelimiter(getfilesfolder());
    // Must follow build, which clears the class list and would wipe what was read here.
    if (QFileInfo::exists(folder + QStringLiteral("Finished_classification.data")))
        loadlistfromfile(Finishedclasslist, folder + QStringLiteral("Finished_classification.data"));
    Substrangecodelist.clear();
    if (QFileInfo::exists(folder + QStringLiteral("Substitute.txt")))
        loadlistfromfile(Substrangecodelist, folder + QStringLiteral("Substitute.txt"));
    Substrangefinlist.clear();
    for (int i = 0; i < Substrangecodelist.size();) {
        const QString line = Substrangecodelist.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // "AB=FIN" is a mark, not a substitution: it moves to the finished-only list as "AB",
        // while "AB=CD" stays. checkrangesubstcode needs both lines to answer "CD" with finonly
        // set.
        if (eq >= 0 && line.mid(eq + 1).trimmed() == QLatin1String("FIN")) {
            Substrangefinlist.append(line.left(eq));
            Substrangecodelist.removeAt(i);
        } else {
            ++i;
        }
    }
    if (QFileInfo::exists(folder + QStringLiteral("Ignored.txt"))) {
        QStringList ignored;
        loadlistfromfile(ignored, folder + QStringLiteral("Ignored.txt"));
        for (const QString &code : ignored)
            for (int i = 0; i < Finishedlenslist.size(); ++i)
                if (nameof(Finishedlenslist.at(i)).compare(code, Qt::CaseInsensitive) == 0) {
                    Finishedlenslist.removeAt(i);
                    break;
                }
    }
}

void tdataobj::MakeDisallowedRemoteEdgelenslist()
{
    if (DisallowedRemoteEdgeLenslistmade)
        return;
    // The two lists below are appended to without being cleared, so this flag is what keeps a
    // second call from doubling them. Code that resets it must clear both lists too.
    DisallowedRemoteEdgeLenslistmade = true;
    if (Lensdatalist.isEmpty())
        Loadlenslist();
    lens_detaildefn lens;
    for (const QString &line : Lensdatalist) {
        lens.clear();
        lens.lensdecode(line);
        if (!lens.inremoteedge)
            DisallowedRemoteEdgeLenslist.append(lens.incode);
        if (lens.inremoteedgeonly)
            RemoteEdgeOnlylenslist.append(lens.incode);
    }
}

// Joins the file's lines into one text: "AB" and "XYZ" become "AB|XYZ||". Without a file the text
// stays empty and no lens needs authorisation.
void tdataobj::LoadLensesNeedingAuthorisation()
{
    LensesneedingAuthorisation.clear();
    const QString name = FindAuthorisationcodesname();
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    QStringList lines;
    loadlistfromfile(lines, name);
    for (const QString &line : lines)
        LensesneedingAuthorisation += line + QLatin1Char('|');
    LensesneedingAuthorisation += QLatin1Char('|');
}

bool tdataobj::LensNeedAuthorisation(const QString &acode, const QString &amanuf) const
{
    // The closing bars yield empty entries, which the comparison skips. Lens codes and
    // manufacturers share this one list, so an entry can match either.
    const QStringList entries = LensesneedingAuthorisation.split(QLatin1Char('|'));
    auto listed = [&entries](const QString &value) {
        for (const QString &entry : entries)
            if (!entry.isEmpty() && entry.compare(value, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!acode.isEmpty() && listed(acode))
        return true;
    return !amanuf.isEmpty() && listed(amanuf);
}

bool tdataobj::AuthorisationNeeded(const tInputdefn &inp) const
{
    bool needed = false;
    // Only sphere and cylinder count as a prescription here; an eye with neither is not asked,
    // even if it has a lens code.
    const bool rightasked = !inp.rsph.isEmpty() || !inp.rcyl.isEmpty();
    if (rightasked)
        needed = LensNeedAuthorisation(inp.rlenscode, inp.rmanuf);
    // Each eye with a prescription is asked: a left-only order is asked even when its lens code
    // equals the right one of the empty right eye.
    if (!needed && (!inp.lsph.isEmpty() || !inp.lcyl.isEmpty()) &&
        (!rightasked || inp.llenscode != inp.rlenscode))
        needed = LensNeedAuthorisation(inp.llenscode, inp.lmanuf);
    // An authorisation on the order settles the matter whatever the lenses are.
    return needed && inp.Authorisation.isEmpty();
}

bool tdataobj::isFreeForm(const QString &aLensCode) const
{
    // Without a loaded list no lens counts as free-form; nothing is loaded from here.
    if (!FFLenses)
        return false;
    const QString code = aLensCode.trimmed();
    // The lines may be bare codes or code=text; spaces around the code are ignored on both sides.
    for (const QString &line : *FFLenses)
        if (nameof(line).trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString tdataobj::FindExtended(const QString &aLens) const
{
    // No extended list in memory gives an empty answer rather than a load.
    if (!Extendednv)
        return {};
    return Extendednv->getvalue(aLens);
}

// Reads the lists that MakeFinishedlenslist fills; before that a code comes back unchanged. Codes
// must match exactly, letter case included, and the first fitting line wins. Substitutions are not
// chained: with "A=B" and "B=C", "A" gives "B".
QString tdataobj::checkrangesubstcode(const QString &acode, bool &finonly) const
{
    finonly = false;
    for (const QString &line : Substrangecodelist) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq) == acode) {
            finonly = Substrangefinlist.contains(acode);
            return line.mid(eq + 1);
        }
    }
    return acode;
}
