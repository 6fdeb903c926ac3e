// The product lookups of the product data store: a product found by its code through its kind's
// line-number index (letter case ignored) and the line found decoded into a catalogue item. Each
// lookup loads its kind first while the kind's current file name is still empty.

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "orderengine/productdata/dataobj.h"

#include <QRegularExpression>

#include <exception>
#include <optional>
#include <vector>

namespace
{

// The rows an index gives for a code, in the order listed; rows outside the data list are dropped.
std::vector<int> indexedrows(const tstringlist &index, const QString &code, const QStringList &data)
{
    // An unknown code gives an empty list, so callers treat it the same way as a code whose row
    // numbers are all unusable.
    std::vector<int> rows;
    const int at = index.indexofname(code);
    if (at < 0)
        return rows;
    // Colon and semicolon both separate row numbers and empty parts are skipped, so "5:;7" gives 5
    // and 7.
    static const QRegularExpression separators(QStringLiteral("[:;]"));
    for (const QString &part : index.valueat(at).split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        // Text that is not a whole number, row 0 and numbers past the end are passed over. With a
        // data list of four lines, the entry "0:2;x;4" leaves only row 2, because the highest row
        // is 3.
        const int row = trimblanksandcontrols(part).toInt(&ok);
        if (ok && row >= 1 && row < data.size())
            rows.push_back(row);
    }
    return rows;
}

// Takes the first row that indexedrows lets through, which need not be the first one listed: for
// "0;3" it is 3. Callers can use the row with at() without testing the range again.
std::optional<int> firstrow(const tstringlist &index, const QString &code, const QStringList &data)
{
    const std::vector<int> rows = indexedrows(index, code, data);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// Ignores letter case but not blanks, and two empty texts count as equal. Callers for which an
// empty code must not match have to test for that first.
bool sametext(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A restriction row fits when its material and form are the ones asked for or empty.
bool restrictfits(const restrictdatadefn &row, const QString &mat, const QString &form)
{
    // Both conditions must hold and, unlike in sametext, letter case counts. A row with a material
    // and an empty form fits that material in whatever form is asked for.
    return (row.inlensmat.isEmpty() || row.inlensmat == mat) &&
           (row.inlensform.isEmpty() || row.inlensform == form);
}

} // namespace

// Answers from the right and left lens records held by the object before going to the index. That
// comparison is exact, so a code typed in another letter case goes through the index instead.
// simplemethod only picks the decoder for a line taken from the list; a held record is handed over
// as it is.
bool tdataobj::Readlensdata(const QString &acode, lens_detaildefn &lensdetail, bool simplemethod)
{
    if (CurrentLensDatafilename.isEmpty())
        Loadlenslist();
    if (acode == RLensData.incode) {
        lensdetail = RLensData;
        return true;
    }
    if (acode == LLensdata.incode) {
        lensdetail = LLensdata;
        return true;
    }
    const std::optional<int> row = firstrow(LensHashedlist, acode, Lensdatalist);
    if (!row)
        return false;
    // The clearing waits until a row is found, so after an unknown code the caller's record still
    // holds what it held before.
    lensdetail.clear();
    if (simplemethod)
        lensdetail.simplelensdecode(Lensdatalist.at(*row));
    else
        lensdetail.lensdecode(Lensdatalist.at(*row));
    return true;
}

bool tdataobj::Readtreatdata(const QString &acode, treatdetaildefn &treatdetail)
{
    // An empty code or the "not wanted" code needs no list, so it is answered before any loading.
    // The record is cleared here, whereas an unknown code further down leaves it unchanged; false
    // alone does not tell the two apart.
    if (acode.isEmpty() || sametext(acode, datanotwantedcode)) {
        treatdetail.clear();
        return false;
    }
    if (CurrentTreatDatafilename.isEmpty())
        LoadTreatlist();
    const std::optional<int> row = firstrow(TreatHashedlist, acode, TreatDatalist);
    if (!row)
        return false;
    treatdetail.clear();
    treatdetail.treatdecode(TreatDatalist.at(*row));
    return true;
}

bool tdataobj::ReadTechnicaldata(const QString &acode, lens_techdefn &Technicaldata)
{
    if (CurrentTechnicalDatafilename.isEmpty())
        LoadTechnicallist();
    // Usable rows start at 1, so a list of fewer than two lines cannot hold a product. The
    // caller's record is not cleared on this path.
    if (Technicaldatalist.size() < 2)
        return false;
    // The caller's own record serves as the cache: if it already carries this exact code, it is
    // kept without decoding again. A caller that has altered the record therefore gets the altered
    // one back.
    if (!acode.isEmpty() && Technicaldata.d.incode == acode)
        return true;
    const std::optional<int> row = firstrow(TechnicalHashedlist, acode, Technicaldatalist);
    // Cleared before the row is tested, so an unknown code cannot leave the previous product's
    // values behind. This differs from the lens, treatment and frame lookups, which keep the old
    // record.
    Technicaldata.clear();
    if (!row)
        return false;
    Technicaldata.techdecode(Technicaldatalist.at(*row));
    return true;
}

bool tdataobj::ReadGlazesettingdata(const QString &acode, glazesettingdefn &Glazesettingdata)
{
    if (CurrentGlazeSettingDatafilename.isEmpty())
        LoadGlazesettinglist(QString());
    if (GlazeSettingDatalist.size() < 2)
        return false;
    const std::optional<int> row = firstrow(GlazesettingHashedlist, acode, GlazeSettingDatalist);
    // As with the technical data, an unknown code leaves an empty record. There is no shortcut for
    // a code already held, so each successful call decodes the line again.
    Glazesettingdata.clear();
    if (!row)
        return false;
    Glazesettingdata.glazesettingdecode(GlazeSettingDatalist.at(*row));
    return true;
}

bool tdataobj::ReadRestrictdata(const QString &acode, restrictdatadefn &Restrictdata)
{
    if (CurrentRestrictDatafilename.isEmpty())
        LoadRestrictlist(false);
    if (RestrictDatalist.size() < 2)
        return false;
    // Only the first usable row counts here. The overload with material, form and lens code is the
    // one that chooses between several rows of the same code.
    const std::optional<int> row = firstrow(RestrictHashedlist, acode, RestrictDatalist);
    Restrictdata.clear();
    if (!row)
        return false;
    // The line is decoded by a restrictdefn, and its data part d is then loaded into the caller's
    // record.
    restrictdefn item;
    item.restrictdecode(RestrictDatalist.at(*row));
    Restrictdata.loadfrom(item.d);
    return true;
}

// Chooses one of the code's rows in falling order of preference: lens code if that is switched on,
// then material and form, then the material before a plus sign, and last the first row. It
// therefore returns true whenever the code has a usable row, even if none of them fits the order;
// true does not mean that material and form matched.
bool tdataobj::ReadRestrictdata(const QString &acode, const QString &alensmat, const QString &alensform,
                                const QString &alenscode, restrictdatadefn &Restrictdata)
{
    if (CurrentRestrictDatafilename.isEmpty())
        LoadRestrictlist(false);
    if (RestrictDatalist.size() < 2)
        return false;
    const std::vector<int> rows = indexedrows(RestrictHashedlist, acode, RestrictDatalist);
    Restrictdata.clear();
    if (rows.empty())
        return false;

    // The rows are all decoded before one is chosen, because answer and candidate point into this
    // vector. Adding to it later could move the elements and leave the pointers dangling.
    std::vector<restrictdatadefn> decoded;
    decoded.reserve(rows.size());
    for (const int row : rows) {
        restrictdefn item;
        item.restrictdecode(RestrictDatalist.at(row));
        decoded.push_back(item.d);
    }
    const restrictdatadefn *answer = nullptr;
    // Without both a material and a form this step is skipped, and the choice falls to the steps
    // below.
    if (!alensform.isEmpty() && !alensmat.isEmpty()) {
        // A lens code match wins at once, wherever it stands. Fitting rows are only remembered,
        // and each later one replaces the one before: if rows 1 and 2 fit and row 3 has the lens
        // code, row 3 is taken; without that match it is row 2. The branch without lens codes
        // stops at row 1.
        if (Restrictbylenscode) {
            const restrictdatadefn *candidate = nullptr;
            for (const restrictdatadefn &r : decoded) {
                // An order without a lens code matches no row by lens code (an empty one included).
                if (!alenscode.isEmpty() && sametext(r.inlenscode, alenscode)) {
                    answer = &r;
                    break;
                }
                if (restrictfits(r, alensmat, alensform))
                    candidate = &r;
            }
            if (!answer)
                answer = candidate;
        } else {
            for (const restrictdatadefn &r : decoded)
                if (restrictfits(r, alensmat, alensform)) {
                    answer = &r;
                    break;
                }
        }
    }
    // A material such as "AB+CD" that found no row is tried again as "AB". The form must still
    // fit, so with an empty form only rows without a form can match here.
    const qsizetype plus = alensmat.indexOf(QLatin1Char('+'));
    if (!answer && plus >= 0) {
        const QString basemat = alensmat.left(plus);
        for (const restrictdatadefn &r : decoded)
            if (restrictfits(r, basemat, alensform)) {
                answer = &r;
                break;
            }
    }
    // The vector cannot be empty at this point, since a code without rows has already returned.
    if (!answer)
        answer = &decoded.front();
    Restrictdata.loadfrom(*answer);
    return true;
}

bool tdataobj::ReadRangedata(const QString &acode, QStringList &rangeresultlist)
{
    if (CurrentRangeDatafilename.isEmpty())
        LoadRangelist();
    // The lines are handed back undecoded, in the order of the index, and the result is true only
    // if there is at least one.
    rangeresultlist.clear();
    for (const int row : indexedrows(rangehashedlist, acode, rangedatalist))
        rangeresultlist.append(rangedatalist.at(row));
    return !rangeresultlist.isEmpty();
}

bool tdataobj::ReadShapedata(const QString &acode, const QString &aeye, const QString &adbl,
                             frameshapedetaildefn &shapedetail)
{
    if (CurrentFrameShapeDatafilename.isEmpty())
        Loadframeshapelist();
    // An eye size that does not give a number above zero switches the size filter off, and the
    // first row of the code is taken. Otherwise eye size and bridge are compared as text, so "52"
    // does not match "52.0".
    const int eye = strtointsafe(aeye);
    for (const int row : indexedrows(shapehashedlist, acode, Frameshapedatalist)) {
        const QString &line = Frameshapedatalist.at(row);
        frameshapedetaildefn test;
        // The trial decoding goes into a scratch record in simple mode, so rows of the wrong size
        // leave the caller's record alone. The caller's record is not cleared before its own
        // decoding.
        test.simpledecode = true;
        test.frameshapedecode(line);
        if (eye > 0 && (test.ineye != aeye || test.indbl != adbl))
            continue;
        shapedetail.frameshapedecode(line);
        return true;
    }
    return false;
}

bool tdataobj::Readtintfamilydata(const QString &acode, tintfamilydefn &tintfamily)
{
    if (CurrentTintFamilyDatafilename.isEmpty())
        LoadTintFamilylist();
    // Index and list are held through pointers that can still be null after the load, so both are
    // tested before use.
    if (!TintFamilyHashedlist || !TintFamilyDatalist)
        return false;
    const std::optional<int> row = firstrow(*TintFamilyHashedlist, acode, *TintFamilyDatalist);
    if (!row)
        return false;
    tintfamily = tintfamilydefn();
    tintfamily.tintfamilydecode(TintFamilyDatalist->at(*row));
    return true;
}

bool tdataobj::Readframedata(const QString &acode, framedetaildefn &framedetail)
{
    if (CurrentFramesDatafilename.isEmpty())
        LoadFramelist();
    // Takes the first row of the code whatever its size or colour. ReadFramedataExact is the
    // lookup that tells such rows apart.
    const std::optional<int> row = firstrow(framehashedlist, acode, Framedatalist);
    if (!row)
        return false;
    framedetail.clear();
    framedetail.framedecode(Framedatalist.at(*row));
    return true;
}

bool tdataobj::ReadFramedataExact(const QString &acode, const QString &aeye, const QString &adbl,
                                  const QString &acolcode, framedetaildefn &framedetail)
{
    if (CurrentFramesDatafilename.isEmpty())
        LoadFramelist();
    for (const int row : indexedrows(framehashedlist, acode, Framedatalist)) {
        // The basic decoding into a scratch record is enough to compare sizes and colour; only the
        // matching line is decoded in full. Eye size and bridge must agree as text, while the
        // colour code ignores letter case.
        framedetaildefn test;
        test.basicframedecode(Framedatalist.at(row));
        if (test.ineye == aeye && test.indbl == adbl && sametext(test.incolourcode, acolcode)) {
            framedetail.clear();
            framedetail.framedecode(Framedatalist.at(row));
            return true;
        }
    }
    return false;
}

bool tdataobj::ReadframedataviaOPC(const QString &acode, framedetaildefn &framedetail)
{
    if (CurrentFramesDatafilename.isEmpty())
        LoadFramelist();
    // An empty code would otherwise equal the first frame whose OPC field is empty.
    if (trimblanksandcontrols(acode).isEmpty())
        return false;
    // A delimited frame line never equals a bare OPC, so the decoded OPC field is compared; a
    // line that is nothing but the code still counts.
    for (int row = 1; row < Framedatalist.size(); ++row) {
        const QString &line = Framedatalist.at(row);
        if (sametext(line, acode)) {
            framedetail.clear();
            framedetail.framedecode(line);
            return true;
        }
        // There is no index by OPC, so lines are decoded in full one after another until one
        // matches. The matching scratch record is then assigned whole, which saves a second
        // decoding.
        framedetaildefn test;
        test.framedecode(line);
        if (sametext(trimblanksandcontrols(test.inOPC), acode)) {
            framedetail = test;
            return true;
        }
    }
    return false;
}

bool tdataobj::ReadSimplePriceData(const QString &aCode, pricedetaildefn &PriceDetail)
{
    if (CurrentPriceDatafilename.isEmpty())
        LoadPriceDatalist();
    for (const QString &line : std::as_const(PricesDataList)) {
        // The caller's record is the work area of the scan. After false it holds the last line
        // decoded, not an empty record.
        PriceDetail.clear();
        PriceDetail.pricedecode(line);
        // The first character of the product id is left out of the comparison: "XAB1" is found by
        // "AB1". The first such line wins, whatever that character is.
        if (sametext(PriceDetail.inproductid.mid(1), aCode))
            return true;
    }
    return false;
}

bool tdataobj::ReadContactLensdata(const QString &acode, const QString &acoat, const QString &atint,
                                   const QString &auv, contactlensdefn &ContactLensdetail)
{
    if (CurrentContactLensDatafilename.isEmpty())
        LoadContactLenslist();
    if (acode.isEmpty()) {
        ContactLensdetail.clear();
        return false;
    }
    // The base curve arrives in acoat, the diameter in auv and the colour in atint. Curve and
    // diameter are compared as converted numbers rather than as text.
    const int basecurve = strtohundredths(acoat);
    const int diameter = strtohundredths(auv);
    const auto decode = [&](const QString &line) {
        ContactLensdetail.clear();
        ContactLensdetail.contactlensdecode(line);
    };
    const std::vector<int> rows = indexedrows(ContactLensHashedlist, acode, Contactlensdatalist);
    // A code with a single row is taken as it is, without comparing curve, diameter or colour.
    if (rows.size() == 1) {
        decode(Contactlensdatalist.at(rows.front()));
        return true;
    }
    // Among several rows the base curve must agree, while diameter and colour count only if they
    // were given. Each trial overwrites the caller's record, so its content is meaningful only
    // after true.
    for (const int row : rows) {
        decode(Contactlensdatalist.at(row));
        if (strtohundredths(ContactLensdetail.BaseCurve) == basecurve &&
            (auv.isEmpty() || strtohundredths(ContactLensdetail.Diameter) == diameter) &&
            (atint.isEmpty() || ContactLensdetail.Colour.contains(atint, Qt::CaseInsensitive)))
            return true;
    }
    // Reached when the code has no indexed row or none of its rows fits. The whole list is
    // searched by retail code, and more strictly: the diameter must agree and a colour must be
    // given, though it may appear in the colour, the colour code or the colour description.
    for (const QString &line : std::as_const(Contactlensdatalist)) {
        decode(line);
        if (!sametext(ContactLensdetail.RetailCode, acode) ||
            strtohundredths(ContactLensdetail.BaseCurve) != basecurve ||
            strtohundredths(ContactLensdetail.Diameter) != diameter || atint.isEmpty())
            continue;
        if (ContactLensdetail.Colour.contains(atint, Qt::CaseInsensitive) ||
            ContactLensdetail.Colourcode.contains(atint, Qt::CaseInsensitive) ||
            ContactLensdetail.ColourDescrip.contains(atint, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool tdataobj::ReadExcludeCombodata(const QString &acode, QStringList &ExcludeList)
{
    ExcludeList.clear();
    // A list never looked for cannot say that nothing is excluded; a laboratory without the file
    // excludes nothing.
    if (CurrentExcludeComboDatafilename.isEmpty())
        return false;
    // True means that the answer can be relied on, and an empty list then says that nothing is
    // excluded. False means that the question could not be answered, so callers must not read it
    // as "no exclusions".
    if (!ExcludeComboExists)
        return true;
    try {
        const int at = ExcludeComboHashedlist.indexofname(acode);
        if (at < 0)
            return true;
        // An index naming a row the list does not have is out of step with it: an exclusion could
        // be missed, so the look-up fails.
        static const QRegularExpression separators(QStringLiteral("[:;]"));
        for (const QString &part : ExcludeComboHashedlist.valueat(at).split(separators, Qt::SkipEmptyParts)) {
            bool ok = false;
            const int row = trimblanksandcontrols(part).toInt(&ok);
            if (!ok || row < 1 || row >= ExcludeComboDatalist.size()) {
                ExcludeList.clear();
                return false;
            }
            // The member ExcludeCombodata is only a work record here. The codes of all the rows
            // add up in ExcludeList.
            ExcludeCombodata.clear();
            ExcludeCombodata.decode(ExcludeComboDatalist.at(row));
            ExcludeList.append(ExcludeCombodata.code2.split(QLatin1Char(':')));
        }
    } catch (const std::exception &) {
        ExcludeList.clear();
        return false;
    }
    return true;
}

QString tdataobj::ReadPretintdata(const QString &aLens, const QString &aCoat, const QString &aTint,
                                  const QString &aUV, const QString &Notwantedcode, rxproductdefn &alt)
{
    if (!Pretintloaded)
        LoadPretintlist();
    if (!Pretintexists || !Pretintdatalist)
        return QString();
    // An option that is not wanted becomes empty, so only rows that leave the same field empty can
    // fit it. The lens code is compared as given.
    const auto wanted = [&](const QString &arg) { return sametext(arg, Notwantedcode) ? QString() : arg; };
    const QString coat = wanted(aCoat), tint = wanted(aTint), uv = wanted(aUV);
    const auto fits = [](const QString &field, const QString &arg) {
        return field.isEmpty() || sametext(field, arg);
    };
    try {
        for (int i = 1; i < Pretintdatalist->size(); ++i) {
            QStringList f = Pretintdatalist->at(i).split(Pretintseparator);
            // Fields 0 to 3 are the conditions, 4 is the action code and 5 to 8 are the
            // replacements. Short lines are padded to nine fields so that the at() calls below
            // stay in range.
            while (f.size() < 9)
                f.append(QString());
            for (QString &field : f)
                field = trimblanksandcontrols(field);
            // An empty condition fits everything, and the first fitting line ends the search. The
            // order of the list is therefore its priority, and specific lines have to stand before
            // general ones.
            if (!fits(f.at(0), aLens) || !fits(f.at(1), coat) || !fits(f.at(2), tint) || !fits(f.at(3), uv))
                continue;
            alt.actioncode = f.at(4);
            // A replacement is taken only where the line had a condition. A line naming a lens and
            // a tint sets alt.lens and alt.tint and leaves alt.coat and alt.uv as the caller
            // passed them.
            if (!f.at(0).isEmpty())
                alt.lens = f.at(5);
            if (!f.at(1).isEmpty())
                alt.coat = f.at(6);
            if (!f.at(2).isEmpty())
                alt.tint = f.at(7);
            if (!f.at(3).isEmpty())
                alt.uv = f.at(8);
            return f.at(4);
        }
    } catch (const std::exception &) {
    }
    return QString();
}

bool tdataobj::ReadSunglassCheck(const QString &aFrameCode, QStringList &aAllowedLensList)
{
    aAllowedLensList.clear();
    if (trimblanksandcontrols(aFrameCode).isEmpty())
        return false;
    if (!Sunglassloaded)
        LoadSunglasslist();
    if (!Sunglassloaded || !Sunglassnv)
        return false;
    // The lookup takes two steps: the frame's value names groups, and each group starting with L
    // is looked up in the same table for its lenses. For "L1:X2:l3" the groups L1 and l3 are read
    // and X2 is ignored.
    for (const QString &entry : Sunglassnv->getvalue(aFrameCode).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (entry.startsWith(QLatin1Char('L'), Qt::CaseInsensitive))
            aAllowedLensList.append(Sunglassnv->getvalue(entry).split(QLatin1Char(':'), Qt::SkipEmptyParts));
    return !aAllowedLensList.isEmpty();
}
