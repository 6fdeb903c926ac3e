/*
 * Gives an order record its basic behaviour: resetting it, telling its kind from the order type
 * and the powers entered, reading single answers out of bar-separated texts, and collecting its
 * errors. An eye takes part in the order when its sphere or cylinder text is filled, and
 * FinishedUncut builds on that. Checks leave their findings in the error label fields; clearerrors
 * empties them, and extracterrors turns what they hold into a list and one error code. The two
 * optional extra-item lists are created, filled and dropped together.
 */
#include "orderengine/order/inputdefn.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/wholesale.h"
#include "orderengine/codeconstants.h"

namespace
{

const QChar bar = QLatin1Char('|');

bool isdigit09(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Drops a leading letter such as the "S" of "S14".
void dropnondigitlead(QString &s)
{
    // One character goes at most, so "SH14" becomes "H14" and still starts with a letter.
    if (!s.isEmpty() && !isdigit09(s.at(0)))
        s.remove(0, 1);
}

// An absent list and an index out of range both give an empty text, so callers need not check the
// count first.
QString entryat(const std::optional<QStringList> &list, int x)
{
    if (!list || x < 0 || x >= list->size())
        return QString();
    return list->at(x);
}

} // namespace

// ---- Lifecycle and defaults ----------------------------------------------------------------------------

void tInputdefn::clear()
{
    *this = tInputdefn();
}

void tInputdefn::clearerrors()
{
    // extracterrors reads these same fields; a label added there has to be added here too, or its
    // text would outlive the reset.
    for (QString *s :
         {&rcolourerrlab,  &lcolourerrlab, &rcorrerrlab,   &lcorrerrlab,   &rlenserrlab,      &llenserrlab,
          &coaterrlab,     &tinterrlab,    &uverrlab,      &oterrlab,      &refererrlab,      &trayerrlab,
          &rrxerrlab,      &lrxerrlab,     &rprismerrlab,  &lprismerrlab,  &rpderrlab,        &lpderrlab,
          &Freeformerrlab, &Frameerrlab,   &Smalldepthlab, &SmallWidthlab, &Smallheightlab,   &Smalldbllab,
          &Shapepdlab,     &Diaerrlab,     &Specinserrlab, &Traceerrlab,   &ShapeSourceerrlab})
        s->clear();
    inperror = 0;
}

void tInputdefn::setdefaults()
{
    Inpdefaults.loadthestandardsettings();
    MinMinusEdge = -50;
}

void tInputdefn::SetAxisint()
{
    // The fraction is cut off, not rounded: "90.75" becomes 9075 and then 90.
    raxisint = strtohundredths(raxis) / 100;
    laxisint = strtohundredths(laxis) / 100;
}

void tInputdefn::checkcomma(QString &s)
{
    // Only the first comma changes: "1,25" becomes "1.25", and text without a comma stays as it
    // is.
    const qsizetype p = s.indexOf(QLatin1Char(','));
    if (p >= 0)
        s[p] = QLatin1Char('.');
}

int tInputdefn::findorderedprism(int eyecode)
{
    // checksingleprism has to run before rsprism and lsprism are read. An eyecode other than 0
    // means the left eye.
    checksingleprism();
    return strtohundredths(eyecode != 0 ? lsprism : rsprism);
}

// ---- Extra items ---------------------------------------------------------------------------------------

void tInputdefn::initextraitems()
{
    // Lists already present are kept, so a repeated call loses no items.
    if (!exitemscodelist)
        exitemscodelist.emplace();
    if (!exitemsdescriplist)
        exitemsdescriplist.emplace();
}

void tInputdefn::addextraitems(const QString &acode, const QString &adescrip)
{
    if (!exitemscodelist)
        initextraitems();
    // The description list may be absent on its own only after a partial clean-up; keep both in step.
    if (!exitemsdescriplist)
        exitemsdescriplist.emplace();
    exitemscodelist->append(acode);
    exitemsdescriplist->append(adescrip);
}

void tInputdefn::doneextraitems()
{
    exitemscodelist.reset();
    exitemsdescriplist.reset();
}

int tInputdefn::extraitemscount() const
{
    // -1 tells that no code list was set up, 0 that it exists but is empty.
    return exitemscodelist ? static_cast<int>(exitemscodelist->size()) : -1;
}

QString tInputdefn::findextraitemscode(int x) const
{
    return entryat(exitemscodelist, x);
}

QString tInputdefn::findextraitemsdescrip(int x) const
{
    return entryat(exitemsdescriplist, x);
}

// ---- Presence and kind of order ------------------------------------------------------------------------

bool tInputdefn::rightentered() const
{
    // The text counts, not its value: "0.00" is an entered power, whereas a PD or an addition
    // alone does not make an eye.
    return !rsph.isEmpty() || !rcyl.isEmpty();
}

bool tInputdefn::leftentered() const
{
    return !lsph.isEmpty() || !lcyl.isEmpty();
}

bool tInputdefn::Ownframerequested() const
{
    return libframecode.trimmed().toUpper().startsWith(QLatin1String("OWN"));
}

bool tInputdefn::FCasePresent() const
{
    for (const QString &c : fcase) {
        if (!c.isEmpty())
            return true;
    }
    return false;
}

bool tInputdefn::Boxhtsupplied() const
{
    if (Kitting.isEmpty())
        return false;
    const QStringList parts = Kitting.split(bar);
    for (const QString &part : parts) {
        if (part.compare(QLatin1String("EyeRuler"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool tInputdefn::dummyframe(const QString &dummycodes) const
{
    // An order without a lens code is no dummy-frame order.
    return !rlenscode.isEmpty() && dummycodes.contains(rlenscode);
}

bool tInputdefn::HtIsHCL(int aHtDir)
{
    return aHtDir == htdironhcl || aHtDir == htdirabovehcl || aHtDir == htdirbelowhcl;
}

bool tInputdefn::Glazedorder() const
{
    // Remote edging counts as glazed here and as uncut in UncutOrder, but not as an order with a
    // frame in OrderhasFrame, so these tests are not opposites of each other.
    const int t = strtointsafe(ordertypecode);
    return t == ordertypeglazed || t == ordertyperemoteedge || t == ordertypelibraryframe ||
           t == ordertypeglazed41;
}

bool tInputdefn::OrderhasFrame() const
{
    const int t = strtointsafe(ordertypecode);
    return t == ordertypeglazed || t == ordertypelibraryframe || t == ordertypeglazed41;
}

bool tInputdefn::UncutOrder() const
{
    const int t = strtointsafe(ordertypecode);
    return t == ordertypeuncut || t == ordertyperemoteedge;
}

bool tInputdefn::RxOrder() const
{
    const int t = strtointsafe(ordertypecode);
    return t == ordertypeuncut || t == ordertypeglazed || t == ordertyperemoteedge ||
           t == ordertypelibraryframe || t == ordertypeglazed41;
}

bool tInputdefn::FinishedUncut() const
{
    if (strtointsafe(ordertypecode) != ordertypeuncut)
        return false;
    // An eye that is not entered does not stand in the way, but one at least must be: the right
    // alone with finright gives true, no eyes at all gives false.
    const bool r = rightentered() ? finright : true;
    if (leftentered())
        return r && finleft;
    return r && rightentered();
}

bool tInputdefn::inpnullcode(const QString &acode)
{
    // The translated word is fetched once and kept, so a later change of language does not reach
    // the comparison while Notwantedcode is filled.
    if (Notwantedcode.isEmpty())
        Notwantedcode = translatetext(QStringLiteral("None"));
    return acode.isEmpty() || acode == Notwantedcode;
}

// ---- Texts for display ---------------------------------------------------------------------------------

QString tInputdefn::Makehtstr(const QString &aht, int ahtdircode)
{
    if (aht.isEmpty())
        return QString();
    return aht + QLatin1Char(' ') + htdirtostr(ahtdircode);
}

QString tInputdefn::Makeprismstr(const QString &aprism, const QString &aprismdir)
{
    // Anything below 0.01, which includes "0.00" and negative values, gives no text.
    if (aprism.isEmpty() || strtohundredths(aprism) < 1)
        return QString();
    return aprism + QLatin1Char(' ') + aprismdir;
}

QString tInputdefn::gettintdescrip(int eyecode) const
{
    if (eyecode == 0)
        return rusertintdescrip.isEmpty() ? rtintdescrip : rusertintdescrip;
    if (eyecode == 1)
        return lusertintdescrip.isEmpty() ? ltintdescrip : lusertintdescrip;
    return QString();
}

// ---- Freeform answers ----------------------------------------------------------------------------------

QString tInputdefn::findfreeform(const QString &field, int eyecode) const
{
    // The whole name=value line goes to splitrightleft, so a value holding "=" stays whole.
    QString answer;
    // The first line whose name equals field exactly is used. Without one, splitrightleft receives
    // an empty answer. An eyecode other than 1 gets the right half.
    const QStringList lines = freeformanswerstr.split(bar);
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('=')) && namepart(line) == field) {
            answer = line;
            break;
        }
    }
    QString right;
    QString left;
    splitrightleft(answer, right, left);
    return eyecode == 1 ? left : right;
}

void tInputdefn::extractcorridordata()
{
    // One corridor already given blocks both sides, so an answer from the freeform text does not
    // overwrite or mix with it.
    if (!rcorridor.isEmpty() || !lcorridor.isEmpty())
        return;
    rcorridor = findfreeform(QStringLiteral("Corridor"), 0);
    lcorridor = findfreeform(QStringLiteral("Corridor"), 1);
    dropnondigitlead(rcorridor);
    dropnondigitlead(lcorridor);
}

// ---- Routing -------------------------------------------------------------------------------------------

void tInputdefn::DetermineRoute(QChar &RightRoute, QChar &LeftRoute, const QString &SFData,
                                bool simplemeth) const
{
    const QChar finished = QLatin1Char('F');
    const QChar semifinished = QLatin1Char('S');
    const QChar standard = QLatin1Char('B');
    if (simplemeth) {
        // The first letter of the lens code decides alone: F gives F, X gives S, and anything
        // else, an empty code included, gives B.
        auto route = [&](const QString &lenscode) {
            const QChar first = lenscode.isEmpty() ? QChar() : lenscode.at(0);
            if (first == finished)
                return finished;
            if (first == QLatin1Char('X'))
                return semifinished;
            return standard;
        };
        RightRoute = route(rlenscode);
        LeftRoute = route(llenscode);
        return;
    }
    bool rsf = false;
    bool lsf = false;
    // The SFData lines matter only to an unfinished eye, because finished outranks semi-finished
    // below; with both eyes finished the decoding is skipped.
    if (!(finright && finleft)) {
        const QStringList lines = SFData.split(bar);
        sflinedefn sf;
        for (const QString &line : lines) {
            if (line.isEmpty())
                continue;
            sf.clear();
            sf.sflinedecode(line);
            if (sf.ineye == QLatin1String("R"))
                rsf = true;
            else if (sf.ineye == QLatin1String("L"))
                lsf = true;
        }
    }
    RightRoute = finright ? finished : (rsf ? semifinished : standard);
    LeftRoute = finleft ? finished : (lsf ? semifinished : standard);
}

bool tInputdefn::CheckLensRoute(const QString &aLensCode, const QString &aLensManuf,
                                const QString &aLensRoute)
{
    Q_UNUSED(aLensCode)
    if (aLensRoute.isEmpty())
        return true;
    // NoSendOrder is sticky: once a manufacturer named STOP has set it, later calls return true
    // for any route until something resets it. Otherwise a manufacturer that differs from the
    // route gives false.
    if (NoSendOrder || aLensRoute.compare(aLensManuf, Qt::CaseInsensitive) == 0)
        return true;
    NoSendOrder = aLensManuf.compare(QLatin1String("STOP"), Qt::CaseInsensitive) == 0;
    return NoSendOrder;
}

// ---- Errors --------------------------------------------------------------------------------------------

void tInputdefn::extracterrors(QStringList &t, bool visualmode, int &errorcode) const
{
    namespace ec = inperrorcodes;
    auto add = [&](const QString &text, int code) {
        if (text.isEmpty())
            return;
        t.append(text);
        // The first text added sets the code, so the order of the calls below is the priority: a
        // lens error outranks a frame error. A code that is not 0 on entry stays.
        if (errorcode == 0)
            errorcode = code;
    };
    add(rlenserrlab, ec::lens);
    add(llenserrlab, ec::lens);
    add(rcorrerrlab, ec::corridor);
    add(lcorrerrlab, ec::corridor);
    add(rcolourerrlab, ec::tint);
    add(lcolourerrlab, ec::tint);
    add(coaterrlab, ec::coat);
    add(tinterrlab, ec::tint);
    add(uverrlab, ec::uv);
    add(Freeformerrlab, ec::freeform);
    add(oterrlab, ec::ordertype);
    add(refererrlab, ec::reference);
    add(trayerrlab, ec::tray);
    add(rrxerrlab, ec::rx);
    add(lrxerrlab, ec::rx);
    add(rprismerrlab, ec::prism);
    add(lprismerrlab, ec::prism);
    add(rpderrlab, ec::pd);
    add(lpderrlab, ec::pd);
    add(Frameerrlab, ec::frame);
    // Both branches use the same codes, so a warning can become the reported code when no error
    // came before it.
    if (visualmode) {
        add(Smalldepthlab, ec::smalldepth);
        add(SmallWidthlab, ec::smallwidth);
        add(Smallheightlab, ec::smallheight);
        add(Smalldbllab, ec::smalldbl);
        add(Shapepdlab, ec::shapepd);
    } else {
        // Without a screen the warnings become requests; a small height asks nothing here.
        auto ask = [&](const QString &warning, const char *request, int code) {
            if (!warning.isEmpty())
                add(QString::fromLatin1(request), code);
        };
        ask(Smalldepthlab, "Please confirm small depth", ec::smalldepth);
        ask(SmallWidthlab, "Please confirm small width", ec::smallwidth);
        ask(Smalldbllab, "Please confirm small DBL", ec::smalldbl);
        ask(Shapepdlab, "Please confirm Shape/PD", ec::shapepd);
    }
    add(Diaerrlab, ec::dia);
    add(Specinserrlab, ec::specins);
    // InpCheckShapeSource copies Traceerrlab into ShapeSourceerrlab, so adding both would list the
    // same text twice.
    add(Traceerrlab.isEmpty() ? ShapeSourceerrlab : Traceerrlab, ec::trace);
}
