/*
 * Finds replacement lenses and treatments for an order and writes the chosen ones into it.
 * loadrequestedlens takes a snapshot of the order's codes and builds the lists of alternatives;
 * selectnext then moves each eye to its next suitable lens, and setselection fills the order from
 * that position. The snapshot matters because the order itself is overwritten with every choice.
 * Both eyes run through the same code by way of a set of pointers, and share one cached lens item
 * and one cached treatment item.
 */
#include "labdata/catalogue/zyaltlens.h"

#include "foundation/fileroutines.h"

#include <QFileInfo>

#include <exception>

namespace
{

// Splitting an empty text would give a list with one empty entry, which would count as an
// alternative.
QStringList splitalternatives(const QString &value)
{
    return value.isEmpty() ? QStringList() : value.split(QLatin1Char(':'));
}

} // namespace

// The members of one eye, so both eyes share one code path.
struct tzyAltlensobj::teyestate {
    // All of these point into the tzyAltlensobj that made the set, so writing through them changes
    // the object, and they must not outlive it.
    QString *reqlens, *reqcoat, *reqtint, *requv;
    QStringList *alt, *coat, *tint, *uv;
    int *selected, *coatselected, *tintselected, *uvselected;
    bool *changed, *coatdrop, *tintdrop, *uvdrop, *usertintset;
};

tzyAltlensobj::teyestate tzyAltlensobj::state(bool right)
{
    if (right) {
        // The values are matched to teyestate by position. Many neighbours have the same type, so
        // two swapped entries would still compile and mix up the treatments.
        return {&rreqlens,
                &rreqcoat,
                &rreqtint,
                &rrequv,
                &rAltItems,
                &raltcoatitems,
                &ralttintitems,
                &raltuvitems,
                &rselected,
                &rcoatselected,
                &rtintselected,
                &ruvselected,
                &rchanged,
                &rcoatdrop,
                &rtintdrop,
                &ruvdrop,
                &rusertintdescripisset};
    }
    return {&lreqlens,
            &lreqcoat,
            &lreqtint,
            &lrequv,
            &lAltItems,
            &laltcoatitems,
            &lalttintitems,
            &laltuvitems,
            &lselected,
            &lcoatselected,
            &ltintselected,
            &luvselected,
            &lchanged,
            &lcoatdrop,
            &ltintdrop,
            &luvdrop,
            &lusertintdescripisset};
}

tzyAltlensobj::tzyAltlensobj(taltlensengine *aqvl, const QString &labfilesfolder)
    : qvl(aqvl), m_labfilesfolder(labfilesfolder)
{
    simplemode = true;
    // Fetched once here; without an engine the text stays empty.
    notwantedmess = qvl ? qvl->getmess(QStringLiteral("No treatment")) : QString();
    loaded = false;
    cleared = false;
}

// Also run by the destructor. It empties the look-up table and the lists, but keeps the requested
// codes and the selected positions.
void tzyAltlensobj::done()
{
    altnv.clear();
    altlist.clear();
    for (QStringList *list : {&rAltItems, &lAltItems, &raltcoatitems, &laltcoatitems, &ralttintitems,
                              &lalttintitems, &raltuvitems, &laltuvitems}) {
        list->clear();
    }
}

void tzyAltlensobj::loadalternatives(const QString &afilesfolder)
{
    // Once loaded, the table is kept and a different folder in a later call has no effect.
    if (loaded) {
        return;
    }
    QString folder = afilesfolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) {
        folder += QLatin1Char('/');
    }
    const QString name = folder + QStringLiteral("Altlenslookup.txt");
    altlist.clear();
    // A missing file gives an empty table that still counts as loaded, so the file is not looked
    // for again.
    if (QFileInfo::exists(name)) {
        loadlistfromfile(altlist, name);
    }
    altnv.importlist(altlist);
    loaded = true;
}

// Copies the order's present codes as the requested ones and empties the lists made for the
// earlier request. It must run before setselection changes the order, since those codes are what
// an eye without a valid selection goes back to.
void tzyAltlensobj::takerequested()
{
    if (!qvl) {
        return;
    }
    for (const bool right : {true, false}) {
        const taltlenseye &order = qvl->eye(right);
        const teyestate s = state(right);
        *s.reqlens = order.lenscode;
        *s.reqcoat = order.coatcode;
        *s.reqtint = order.tintcode;
        *s.requv = order.uvcode;
    }
    for (QStringList *list : {&rAltItems, &lAltItems, &raltcoatitems, &laltcoatitems, &ralttintitems,
                              &lalttintitems, &raltuvitems, &laltuvitems}) {
        list->clear();
    }
}

void tzyAltlensobj::filleye(bool right)
{
    const teyestate s = state(right);
    // The lists stay empty here, as takerequested has just cleared them.
    if (s.reqlens->isEmpty()) {
        return;
    }
    QString key;
    // The tint forms the key only when there is no coat. Lens "L1" with tint "T1" and no coat
    // looks for "L1+T1"; with coat "C1" it looks for "L1+C1", whatever the tint.
    if (qvl->nullcode(*s.reqcoat) && !qvl->nullcode(*s.reqtint)) {
        key = *s.reqlens + QLatin1Char('+') + *s.reqtint;
    } else {
        key = *s.reqlens + QLatin1Char('+') + *s.reqcoat;
    }
    // A lens with no line for this treatment falls back to the line of the lens alone.
    if (!altnv.namepresent(key)) {
        key = *s.reqlens;
    }
    *s.alt = altnv.namepresent(key) ? splitalternatives(altnv.getvalue(key)) : QStringList();
    // Position 0 is the requested code itself, even when empty, and the alternatives follow. With
    // "C1=C2:C3" in the table, "C1" gives C1, C2, C3, so a treatment index of 0 means as ordered.
    const auto choices = [this](const QString &requested) {
        QStringList list{requested};
        if (!requested.isEmpty() && altnv.namepresent(requested)) {
            list << splitalternatives(altnv.getvalue(requested));
        }
        return list;
    };
    *s.coat = choices(*s.reqcoat);
    *s.tint = choices(*s.reqtint);
    *s.uv = choices(*s.requv);
}

void tzyAltlensobj::loadrequestedlens()
{
    if (!loaded) {
        loadalternatives(m_labfilesfolder);
    }
    if (!qvl) {
        return;
    }
    takerequested();
    // -1 stands before the first alternative, so the first step tries position 0, and setselection
    // restores the requested codes until then.
    rselected = -1;
    lselected = -1;
    filleye(true);
    if (!lreqlens.isEmpty() && lreqlens == rreqlens) {
        // The same lens on both eyes takes the right eye's choices, treatments included.
        lAltItems = rAltItems;
        laltcoatitems = raltcoatitems;
        lalttintitems = ralttintitems;
        laltuvitems = raltuvitems;
    } else {
        filleye(false);
    }
    cleared = false;
}

bool tzyAltlensobj::readlens(const QString &code)
{
    if (code.isEmpty()) {
        return false;
    }
    // The last lens read is kept, so repeated questions about the same code need no new look-up.
    if (objlensdetail.incode == code) {
        return true;
    }
    // A code the product data do not know leaves the item as it was: it must not pass for that lens.
    lens_detaildefn item;
    if (!qvl->readlensdata(code, item)) {
        return false;
    }
    objlensdetail = item;
    return true;
}

// Works like readlens: after false, objtreatdetail still holds an earlier treatment, so callers
// may use it only after true.
bool tzyAltlensobj::readtreat(const QString &code)
{
    if (code.isEmpty()) {
        return false;
    }
    if (objtreatdetail.incode == code) {
        return true;
    }
    treatdetaildefn item;
    if (!qvl->readtreatdata(code, item)) {
        return false;
    }
    objtreatdetail = item;
    return true;
}

// Tests the lens against the tint and UV the order carries now. The coat is not tested here;
// setselection removes it when the lens takes none.
bool tzyAltlensobj::suitable(const QString &alternative, const taltlenseye &order)
{
    if (alternative.isEmpty()) {
        return false;
    }
    // Only the part before the first "+" is the lens: "L2+C5" is tested as "L2".
    const QString lens = alternative.section(QLatin1Char('+'), 0, 0);
    if (!readlens(lens)) {
        return false;
    }
    if (!qvl->nullcode(order.tintcode) && objlensdetail.intint == QLatin1String("0")) {
        return false;
    }
    if (!qvl->nullcode(order.uvcode) && objlensdetail.inuv == QLatin1String("0")) {
        return false;
    }
    return true;
}

// Moves one eye to the next suitable alternative, or leaves it in place when none follows. With
// three alternatives, position 0 selected and position 1 unsuitable, it stops at 2 and reports a
// change; the next call runs past the end, returns to 2 and reports none. The selected position
// must be at least -1, because the list is read at the position after it.
void tzyAltlensobj::stepeye(bool right)
{
    const teyestate s = state(right);
    const int remembered = *s.selected;
    if (!s.alt->isEmpty()) {
        bool found = false;
        while (!found && *s.selected < s.alt->size()) {
            ++*s.selected;
            found = *s.selected < s.alt->size() && suitable(s.alt->at(*s.selected), qvl->eye(right));
        }
        if (!found) {
            *s.selected = remembered;
        }
    }
    *s.changed = *s.selected != remembered;
}

void tzyAltlensobj::selectnext()
{
    if (!qvl) {
        return;
    }
    // Comes first because suitable() reads the order's tint and UV: a treatment the present lens
    // makes unnecessary must not rule out an alternative.
    dropnotrequiredtreatments();
    stepeye(true);
    stepeye(false);
    if (rchanged || lchanged) {
        setselection();
    }
}

// The search starts after x, so the position reached is x + 1 or later, and -1 starts at the first
// alternative. An eye that finds nothing keeps x.
void tzyAltlensobj::selectaltnext(int x)
{
    rselected = x;
    lselected = x;
    selectnext();
}

// Answers for the right eye first and for the left only when the right has no further entry.
// Suitability is not tested, and an eye still at -1 does not count.
int tzyAltlensobj::nextchoice()
{
    try {
        if (rAltItems.size() > 1 && rselected >= 0 && rselected < rAltItems.size() - 1) {
            return rselected + 1;
        }
        if (lAltItems.size() > 1 && lselected >= 0 && lselected < lAltItems.size() - 1) {
            return lselected + 1;
        }
    } catch (const std::exception &) {
    }
    return -1;
}

// Works in three passes: lens codes and proposed treatments, then the data of each lens, then the
// treatments. The order matters, since what a lens accepts is known only after its data are read.
void tzyAltlensobj::setselection()
{
    if (!qvl) {
        return;
    }
    // The codes each alternative proposes for coat, tint and UV, per eye.
    QString proposed[2][3];
    for (const bool right : {true, false}) {
        const teyestate s = state(right);
        taltlenseye &order = qvl->eye(right);
        const int e = right ? 0 : 1;
        // Without a valid position the eye returns to what was requested, which undoes an earlier
        // choice.
        if (*s.selected < 0 || *s.selected >= s.alt->size()) {
            order.lenscode = *s.reqlens;
            order.coatcode = *s.reqcoat;
            order.tintcode = *s.reqtint;
            order.uvcode = *s.requv;
            continue;
        }
        const QStringList fields = s.alt->at(*s.selected).split(QLatin1Char('+'));
        order.lenscode = fields.value(0);
        int *indices[3] = {s.coatselected, s.tintselected, s.uvselected};
        for (int t = 0; t < 3; ++t) {
            // Missing parts read as empty and propose nothing: "L2++T3" proposes tint T3 only. The
            // index goes to -1 for a proposed treatment so that the choice list cannot override
            // the proposal below.
            const QString code = fields.value(t + 1);
            if (!code.isEmpty()) {
                proposed[e][t] = code;
                *indices[t] = -1;
            }
        }
    }

    const QString notwanted = qvl->notwantedcode();
    for (const bool right : {true, false}) {
        taltlenseye &order = qvl->eye(right);
        const teyestate s = state(right);
        // An unknown lens keeps the descriptions and lens data the order already had.
        if (order.lenscode.isEmpty() || !readlens(order.lenscode)) {
            continue;
        }
        const lens_detaildefn &lens = objlensdetail;
        order.lensdescrip = lens.indescrip;
        order.lensform = lens.inlensform.trimmed().toInt();
        order.refindex = lens.refindexasint();
        order.manufacturer = lens.inmanuf;
        order.minfittht = lens.inminfittht;
        order.fitthtfromtop = lens.infitthtfromtop;
        order.deliverydays = lens.indays;
        order.material = lens.inorganicmineral.left(1);
        order.family = lens.inframefamily;
        // The coat goes when none is ordered or when the lens takes neither an anti-reflection nor
        // a hard coat. In this class only clear() lowers the drop flag again.
        if (qvl->nullcode(order.coatcode) ||
            (lens.inarcoat == QLatin1String("0") && lens.inhardcoat == QLatin1String("0"))) {
            order.coatcode = notwanted;
            order.coatdescrip = notwantedmess;
            *s.coatdrop = true;
        }
        if (order.coatcode.compare(notwanted, Qt::CaseInsensitive) != 0 && readtreat(order.coatcode)) {
            order.coatdescrip = objtreatdetail.indescrip;
        }
    }

    // The lenses just chosen may not take every treatment the order still carries.
    dropnotrequiredtreatments();

    // Coats, then tints, then UV, right eye before left.
    for (int t = 0; t < 3; ++t) {
        for (const bool right : {true, false}) {
            taltlenseye &order = qvl->eye(right);
            const teyestate s = state(right);
            QString *code[3] = {&order.coatcode, &order.tintcode, &order.uvcode};
            QString *descrip[3] = {&order.coatdescrip, &order.tintdescrip, &order.uvdescrip};
            const bool drop[3] = {*s.coatdrop, *s.tintdrop, *s.uvdrop};
            const QStringList *choices[3] = {s.coat, s.tint, s.uv};
            const int index[3] = {*s.coatselected, *s.tintselected, *s.uvselected};
            const QString &proposal = proposed[right ? 0 : 1][t];
            // A proposal from the chosen alternative outweighs both the drop flag and an empty
            // code.
            if ((drop[t] || qvl->nullcode(*code[t])) && proposal.isEmpty()) {
                *code[t] = notwanted;
                descrip[t]->clear();
                continue;
            }
            QString chosen = proposal;
            // An index of 0 or more picks from the choice list. With -1 and no proposal, chosen
            // stays empty and the order keeps its code, as it does when the treatment is unknown.
            if (index[t] >= 0) {
                chosen = choices[t]->value(index[t]);
            }
            if (!chosen.isEmpty() && readtreat(chosen)) {
                *code[t] = chosen;
                *descrip[t] = objtreatdetail.indescrip;
            }
        }
        // Both eyes' tint descriptions are final at this point. A text is kept only when it is
        // filled and marked as set by the user.
        if (t == 1) {
            for (const bool right : {true, false}) {
                taltlenseye &order = qvl->eye(right);
                if (order.usertintdescrip.isEmpty() || !*state(right).usertintset) {
                    order.usertintdescrip = order.tintdescrip;
                }
            }
        }
    }
}

void tzyAltlensobj::dropnotrequiredtreatments()
{
    if (!qvl) {
        return;
    }
    for (const bool right : {true, false}) {
        taltlenseye &order = qvl->eye(right);
        const teyestate s = state(right);
        // With neither tint nor UV there is nothing to drop, so the lens need not be read.
        if (qvl->nullcode(order.tintcode) && qvl->nullcode(order.uvcode)) {
            continue;
        }
        if (!readlens(order.lenscode)) {
            continue;
        }
        const bool photochromicorpolarised = objlensdetail.transitionlens() || objlensdetail.polarisedlens();
        // The index is held times 1000: a 1.50 lens (1500) keeps its UV treatment, a 1.60 lens
        // (1600) loses it, and exactly 1510 keeps it. The position is set to -1 so that
        // setselection does not bring the requested code back from the list.
        if (objlensdetail.refindexasint() > 1510 || photochromicorpolarised) {
            order.uvcode.clear();
            order.uvdescrip.clear();
            *s.uvselected = -1;
        }
        if (photochromicorpolarised) {
            order.tintcode.clear();
            order.tintdescrip.clear();
            order.usertintdescrip.clear();
            *s.tintselected = -1;
        }
    }
}

// Makes the order's present codes the new request and lowers the drop flags. The lists are left
// empty, so loadrequestedlens has to run before there is anything to step through.
void tzyAltlensobj::clear()
{
    takerequested();
    rselected = 0;
    lselected = 0;
    for (bool *flag : {&rcoatdrop, &lcoatdrop, &rtintdrop, &ltintdrop, &ruvdrop, &luvdrop}) {
        *flag = false;
    }
    cleared = true;
    lasttimeerror.clear();
}
