/*
 * Builds, resets and tears down the order engine and connects it to the lab data layer. At program
 * start two hooks are installed: one sends session log lines to an engine, the other lets that
 * layer create an engine through makeorderengine. The constructor fills the engine through init,
 * and makeorderengine then adds user and laboratory settings and registers it as the shared engine
 * if none exists. The destructor withdraws that registration before done frees the objects. Some
 * small order and session checks live here too.
 */
#include "orderengine/engine/qvldatadefn.h"

#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/textroutines.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/listviews.h"
#include "labdata/catalogue/addframedefn.h"
#include "labdata/catalogue/csvformatdefn.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/config/freeformshared.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "orderengine/codeconstants.h"
#include "orderengine/engine/ediobjmaker.h"
#include "orderengine/exports/jobslist.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

namespace
{

// 4 * 60 * 60 * 1000 = 14,400,000 ms, the same unit that msecsTo returns in CheckHeartbeat.
constexpr qint64 heartbeatmsecs = 4LL * 60 * 60 * 1000; // 1/6 of a day

void installhooks()
{
    // The writer can be called with no engine; the line is then dropped.
    setsessionlogwriter([](tQVLDatadefn *engine, const QString &text) {
        if (engine)
            engine->addsessionlog(text);
    });
    setmoduledatadefnmaker(makeorderengine);
}

// The engine's unit start-up installs the lab data layer's hooks. The code constants hold their
// values from the start, so nothing here depends on the order in which units start.
[[maybe_unused]] const bool unitstarted = [] {
    installhooks();
    return true;
}();

} // namespace

tQVLDatadefn::tQVLDatadefn(const QString &filesfolder) : m_filesfolder(filesfolder)
{
    init();
    initrun = true;
}

// The shared pointer is cleared first, so that nobody can fetch this engine through it while done
// is freeing its objects.
tQVLDatadefn::~tQVLDatadefn()
{
    if (shareddatadefn == this)
        setglobalorderengine(nullptr);
    done();
}

void tQVLDatadefn::init()
{
    // The constructor sets initrun only after init has returned, and done leaves it set, so init
    // does not refill an engine that done has emptied.
    if (initrun)
        return;
    if (m_filesfolder.isEmpty())
        m_filesfolder = getfilesfolder();
    if (m_logfolder.isEmpty())
        m_logfolder = m_filesfolder;

    inp.setdefaults();
    Usersessiondata = std::make_unique<usersessiondefn>();
    dataobj = std::make_shared<tdataobj>();
    dataobj->filesfolder = m_filesfolder;
    // "C:/lab" becomes "C:/lab/", so file names can be appended directly. An empty folder stays
    // empty, since a lone "/" would mean the root.
    if (!dataobj->filesfolder.isEmpty() && !dataobj->filesfolder.endsWith(QLatin1Char('/')))
        dataobj->filesfolder += QLatin1Char('/');
    inpshapelist = std::make_unique<tradiilist>();
    inpshapelist->init();
    inprangedatalist.clear();
    layoutdefnlist.clear();
    wholesalelist.clear();
    omafile = std::make_unique<tomafileobj>();
    omafile->init();
    JobsEnteredlist = std::make_shared<TJobslistobj>();
    m_userparams = std::make_unique<QStringList>();
    // The session settings only borrow this list; m_userparams owns it, and done clears the
    // borrowed pointer before freeing the list.
    Usersessiondata->UserParams = m_userparams.get();
    macrodata = std::make_unique<tmacrodefn>();
    ediobj = makeediobj(); // the order-files layer's maker; null without that layer
    csvformat = std::make_unique<tcsvformatdefn>();
    populardata.init();
    Addframedata = std::make_unique<tAddframedefn>();
    Labtarget.clear();
    // Runs after the shapes, trace job file and product data store exist, because the reset works
    // on them.
    clear();

    UserLangMess = std::make_unique<langmessdefn>();
    langwritemode = hascommandlineoption(QStringLiteral("LANG"));
    const QString shared = QStringLiteral("Shared");
    UserLangMess->init(nullptr, m_filesfolder, shared, QString(), langwritemode);
    UserLangMess->langrec->readlangfile(shared, QString());
    readmessages(*UserLangMess);

    QVLLoglist.clear();
    // Needs the language file read above: getmess would otherwise give the untranslated "None",
    // and nullcode compares codes exactly with this text.
    genNotWantedCode = getmess(QStringLiteral("None"));
    genNotWantedmess = getmess(QStringLiteral("No treatment"));
    Subs_Saving = 0;
    reportmode = false;
    SupraData.IntelligentSupra = false;
    SupraData.IntelligentSupraAllow = 0;

    Heartbeattime = platform::clock().now();
    Heartbeatcheck = heartbeatmsecs;
    Heartbeatexpired = false;
    Validated = false;
    ConsiderOrderingRange = false;
    Makedebugfolder.clear();
    SICalc.reset();

    Externalloglist.clear();
    UserDetails.clear();
    TMLoaded = false;
}

void tQVLDatadefn::done()
{
    if (UserLangMess) {
        UserLangMess->done();
        UserLangMess.reset();
    }
    dataobj.reset();
    UserDetails.clear();
    Externalloglist.clear();
    // The session settings may outlive neither list they point to, so both pointers are nulled
    // before the lists are freed.
    if (Usersessiondata) {
        Usersessiondata->UserParams = nullptr;
        Usersessiondata->labstepbeveloptions = nullptr;
    }
    m_userparams.reset();
    m_labstepbeveloptions.reset();
    Usersessiondata.reset();
    JobsEnteredlist.reset();
    omafile.reset();
    inpshapelist.reset();
    leftshapelist.reset();
    inprangedatalist.clear();
    layoutdefnlist.clear();
    wholesalelist.clear();
    ediobj.reset();
    macrodata.reset();
    csvformat.reset();
    populardata.done();
    Addframedata.reset();
    SICalc.reset();
    QVLLoglist.clear();
}

bool tQVLDatadefn::CheckHeartbeat()
{
    const QDateTime now = platform::clock().now();
    // A missing stamp counts as no time passed, so the first check succeeds and sets one, unless
    // Heartbeatexpired is set.
    const qint64 elapsed = Heartbeattime.isValid() ? Heartbeattime.msecsTo(now) : 0;
    if (elapsed <= Heartbeatcheck && !Heartbeatexpired) {
        Heartbeattime = now;
        return true;
    }
    warningmessage(messdata.inpmess.Inactivetimemess, QString());
    return false;
}

void tQVLDatadefn::addadditional(QStringList &addlist) const
{
    if (!omafile || omafile->omalist.isEmpty())
        return;
    QString right;
    QString left;
    splitrightleft(omafile->findvalue(QStringLiteral("FCRV")), right, left);
    const QString label = QStringLiteral("FCRV=");
    // At most one line is added even when the eyes differ: right "6.00" and left "6.25" give
    // "FCRV=6.00".
    if (!right.isEmpty())
        addlist.append(label + right);
    else if (!left.isEmpty())
        addlist.append(label + left);
}

bool tQVLDatadefn::stockdescription(const QString &adescrip)
{
    // The leading blank keeps "Restocked" from matching, but also means a description that starts
    // with "Stock" does not count; "SV 1.5 Stock" does.
    return adescrip.contains(QLatin1String("(ST)")) ||
           posignorecase(QStringLiteral(" Stock"), adescrip) > 0 ||
           posignorecase(QStringLiteral(" STK"), adescrip) > 0;
}

// ---- The program-wide engine ------------------------------------------------------------------------------

tQVLDatadefn *makeorderengine(const QString &filesfolder, const QString &logfolder)
{
    auto *engine = new tQVLDatadefn(filesfolder);
    // The log folder is set before findlabdata, which logs its problems. The laboratory settings
    // are reset before the configuration is read, and clearinputrec at the end keeps the
    // order-entry limits.
    engine->setlogfolder(logfolder);
    engine->inituserdata();
    engine->initlabdata();
    engine->findlabdata();
    engine->clearinputrec();
    if (!globaldatadefn())
        setglobalorderengine(engine);
    // The caller owns the returned engine, whether or not it became the shared one.
    return engine;
}

void setglobalorderengine(tQVLDatadefn *engine)
{
    // Only the pointer changes; an engine that was registered before is not freed.
    shareddatadefn = engine;
}

void installorderengine()
{
    initcodeconstants();
    installhooks();
}
