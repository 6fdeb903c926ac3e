// The order engine object: what init makes and done frees, the heartbeat, and the small order
// questions that need only the trace job file or a text.

#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/engine/ediobjmaker.h"
#include "orderengine/productdata/dataobj.h"

#include "foundation/ui/dialogs.h"
#include "foundation/ui/langfile.h"
#include "labdata/catalogue/addframedefn.h"
#include "labdata/catalogue/csvformatdefn.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/config/freeformshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Stands in for the dialogs on screen: execute keeps the message and title of a request and
// answers 1 at once, so a check that would stop for the user runs through. The two lists grow
// together, so entry i of each belongs to the same dialog.
class recordingprovider : public dialogprovider
{
public:
    QStringList messages;
    QStringList titles;
    int execute(tdialogrequest &request) override
    {
        messages.append(request.message);
        titles.append(request.title);
        return 1;
    }
    int showblocked(QWidget *, QDialog *) override { return 1; }
};

// Must run before the engine is constructed, because the engine takes its texts from this file
// while it starts. An ASSERT that fails in here returns from this helper only; the calling test
// goes on without the file.
void writelangfile(const QString &filesfolder, const QStringList &lines)
{
    QDir().mkpath(filesfolder + "/lang_files");
    QFile f(filesfolder + "/lang_files/Default_Shared.lang");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF");
    for (const QString &line : lines)
        f.write(line.toUtf8() + "\r\n");
}

TEST(QVLDatadefn, InitMakesEveryOwnedObjectOnceAndDoneFreesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The constructor runs init itself, which is why initrun and the owned objects can be checked
    // straight away.
    tQVLDatadefn engine(dir.path());

    EXPECT_TRUE(engine.initrun);
    ASSERT_TRUE(engine.omafile && engine.inpshapelist && engine.Usersessiondata && engine.macrodata &&
                engine.UserLangMess && engine.csvformat && engine.Addframedata);
    // An ASSERT and not an EXPECT, since the next line reads through this pointer and a null would
    // crash the test instead of failing it.
    ASSERT_NE(engine.Usersessiondata->UserParams, nullptr);
    EXPECT_TRUE(engine.Usersessiondata->UserParams->isEmpty());
    // Absent until their owners supply them, or their units make them.
    EXPECT_FALSE(engine.leftshapelist);
    EXPECT_FALSE(engine.SICalc);
    EXPECT_EQ(engine.DisplayJobsList, nullptr);
    EXPECT_EQ(engine.TMdata, nullptr);
    ASSERT_TRUE(engine.dataobj);
    // The folder was passed without a slash at its end and is kept with one, so a file name can be
    // appended to it directly.
    EXPECT_EQ(engine.dataobj->filesfolder, dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(engine.JobsEnteredlist);
    EXPECT_FALSE(engine.ediobj);

    // The limit is held in milliseconds: 4 x 3600 x 1000 = 14,400,000.
    EXPECT_EQ(engine.Heartbeatcheck, 4LL * 3600 * 1000);
    EXPECT_EQ(engine.genNotWantedCode, "None");
    EXPECT_EQ(engine.genNotWantedmess, "No treatment");
    EXPECT_EQ(engine.messdata.inpmess.Inactivetimemess, "Session time expired");
    EXPECT_EQ(engine.UserLangMess->aformname, "Shared");
    EXPECT_EQ(engine.UserLangMess->alangcode, "Default");
    EXPECT_FALSE(engine.populardata.PopSphslist.isEmpty()); // its init ran

    // A second init is a no-op: the same objects stay.
    const tomafileobj *oma = engine.omafile.get();
    // Plain, non-owning pointers serve only to compare identity after the second init. The "kept"
    // entry covers the other case, an init that leaves the objects in place but clears the lists.
    const usersessiondefn *session = engine.Usersessiondata.get();
    engine.UserDetails.append("kept");
    engine.init();
    EXPECT_EQ(engine.omafile.get(), oma);
    EXPECT_EQ(engine.Usersessiondata.get(), session);
    EXPECT_EQ(engine.UserDetails, QStringList{"kept"});

    // Objects the owner hands over are freed with the engine; its own job list and task data are not.
    engine.leftshapelist = std::make_unique<tradiilist>();
    // Both members own what they are given, so done has to free them although init made neither.
    engine.SICalc = std::make_unique<Tcalcsi>();
    engine.done();
    EXPECT_FALSE(engine.omafile || engine.dataobj || engine.inpshapelist || engine.leftshapelist ||
                 engine.Usersessiondata || engine.macrodata || engine.UserLangMess || engine.csvformat ||
                 engine.Addframedata || engine.SICalc);
    EXPECT_TRUE(engine.QVLLoglist.isEmpty());
    engine.done(); // twice, then the destructor: nothing freed twice
}

TEST(QVLDatadefn, TheLogFolderIsTheProductStoresOnceSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tQVLDatadefn engine(dir.path());
    EXPECT_EQ(engine.logfolder(), dir.path() + QLatin1Char('/')); // the files folder by default
    engine.setlogfolder(dir.path() + QStringLiteral("/logs"));
    EXPECT_EQ(engine.dataobj->logfolder, dir.path() + QStringLiteral("/logs"));
    // The folder is changed in the product store behind the engine's back. logfolder() follows at
    // once, which shows that it reads the store's field and keeps no copy of its own.
    engine.dataobj->logfolder = dir.path() + QStringLiteral("/other/");
    EXPECT_EQ(engine.logfolder(), dir.path() + QStringLiteral("/other/"));
}

TEST(QVLDatadefn, NotWantedTextsComeFromTheSharedLanguageFile)
{
    QTemporaryDir dir;
    // A key is "message_" and the English text with its blanks as underscores, so "No treatment"
    // is found under message_No_treatment.
    writelangfile(dir.path(), {"message_None=Aucun", "message_No_treatment=Sans traitement"});
    tQVLDatadefn engine(dir.path());
    EXPECT_EQ(engine.genNotWantedCode, "Aucun");
    EXPECT_EQ(engine.genNotWantedmess, "Sans traitement");
}

TEST(QVLDatadefn, HeartbeatExpiresAfterFourHoursAndStaysExpired)
{
    QTemporaryDir dir;
    // The clock and the dialog provider are replaced before the engine is made, so what it stamps
    // or shows from its first moment goes to them. Declared earlier, they are also destroyed after
    // it.
    platform::FakeClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 0)));
    platform::ClockOverride clockguard(clock);
    recordingprovider provider;
    dialogprovideroverride guard(&provider);
    tQVLDatadefn engine(dir.path());

    EXPECT_TRUE(engine.CheckHeartbeat());
    clock.advance(4LL * 3600 * 1000); // exactly four hours still counts, and stamps again
    EXPECT_TRUE(engine.CheckHeartbeat());
    // The time counts from the stamp the previous check left, so this is four hours and one
    // second, just over the limit.
    clock.advance(4LL * 3600 * 1000 + 1000);
    EXPECT_FALSE(engine.CheckHeartbeat());
    EXPECT_EQ(provider.messages, QStringList{"Session time expired"});
    EXPECT_EQ(provider.titles, QStringList{QString()});
    clock.advance(1000); // the stamp was left: every later check fails too
    EXPECT_FALSE(engine.CheckHeartbeat());

    engine.Heartbeattime = clock.now(); // stamped again (as reading a job does)
    EXPECT_TRUE(engine.CheckHeartbeat());
    // The flag alone decides here: the stamp is fresh and the check just before passed, yet this
    // one fails.
    engine.Heartbeatexpired = true;
    EXPECT_FALSE(engine.CheckHeartbeat());
    // One dialog for each failed check: the late one, the one a second later and the one with the
    // flag set. The checks that passed showed nothing.
    EXPECT_EQ(provider.messages.size(), 3);
}

TEST(QVLDatadefn, AddadditionalTakesTheRightFrontCurveElseTheLeft)
{
    // An FCRV record holds right;left. ";5.25" has an empty right side and gives 5.25, "4.50;5.25"
    // gives 4.50, a value without a semicolon is taken whole, and a lone ";" adds no record, just
    // like a job with no FCRV at all.
    struct tcase {
        QStringList records;
        QStringList expected;
    };
    const tcase cases[] = {
        {{"JOB=1", "FCRV=;5.25"}, {"FCRV=5.25"}},
        {{"JOB=1", "FCRV=4.50;5.25"}, {"FCRV=4.50"}},
        {{"JOB=1", "FCRV=6.00"}, {"FCRV=6.00"}},
        {{"JOB=1", "FCRV=;"}, {}},
        {{"JOB=1"}, {}},
        {{}, {}},
    };
    QTemporaryDir dir;
    tQVLDatadefn engine(dir.path());
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.records.join('|').toStdString());
        // The records are put straight into the trace object, so no job file has to exist.
        engine.omafile->omalist = c.records;
        // The entry already present shows that the result is appended and the caller's list is
        // otherwise left alone.
        QStringList addlist{"FIRST=1"};
        engine.addadditional(addlist);
        EXPECT_EQ(addlist, QStringList{"FIRST=1"} + c.expected);
    }
}

TEST(QVLDatadefn, StockDescriptions)
{
    struct tcase {
        const char *descrip;
        bool stock;
    };
    // The mark has to stand as a word of its own: "Stockist" and "1.5STK" fail, and a slash does
    // not separate words. Case matters only for the short form, as "(ST)" counts and "(st)" does
    // not, while "STK", "Stk" and "stock" all do.
    const tcase cases[] = {
        {"1.5 SV Uncoated (ST)", true}, {"1.6 SV HMC stock", true}, {"CR39 STK 70mm", true},
        {"1.5 SV Stk", true},           {"1.5 SV (st)", false},     {"1.5 SV/stock", false},
        {"Stockist lens", false},       {"1.5STK", false},          {"", false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.descrip);
        EXPECT_EQ(tQVLDatadefn::stockdescription(c.descrip), c.stock);
    }
}

TEST(QVLDatadefn, TheProgramWideEngineTakesTheLabDataLayersSessionLog)
{
    QTemporaryDir dir;
    installorderengine();
    sessionlog("before any engine"); // nothing to write to, nothing happens
    {
        tQVLDatadefn engine(dir.path());
        // Registering passes a plain pointer. The engine still belongs to this block, and its
        // destruction takes the registration away.
        setglobalorderengine(&engine);
        EXPECT_EQ(globaldatadefn(), &engine);
        sessionlog("through the hook");
        ASSERT_EQ(engine.QVLLoglist.size(), 1);
        // Only the end is compared, because the engine puts text of its own before the message.
        EXPECT_TRUE(engine.QVLLoglist.at(0).endsWith(" through the hook"));
    }
    EXPECT_EQ(globaldatadefn(), nullptr); // a destroyed engine is no longer the program's
    sessionlog("after it");
}

} // namespace

namespace
{

TEST(QVLDatadefn, TheOwnersBringUpMakesTheFirstEngineTheProgramsOwn)
{
    QTemporaryDir dir;
    // The returned engine belongs to the caller, so it goes into a unique_ptr at once.
    std::unique_ptr<tQVLDatadefn> first(makeorderengine(dir.path(), dir.path() + "/logs"));
    EXPECT_EQ(globaldatadefn(), first.get());
    EXPECT_EQ(first->logfolder(), dir.path() + "/logs/");
    EXPECT_TRUE(first->QVLLoglist.last().endsWith(" No lab config data")); // the configuration was looked for
    EXPECT_TRUE(first->Usersessiondata->AllowLocalLogin);
    // The user part was reset before the laboratory's settings were read.
    EXPECT_TRUE(first->Usersessiondata->UniqueWorkfileid.startsWith("__TMP"))
        << first->Usersessiondata->UniqueWorkfileid.toStdString();
    // While one engine is registered, a further one does not take its place. When the first goes,
    // the registration becomes null and does not pass to the second, although that is still alive.
    std::unique_ptr<tQVLDatadefn> second(makeorderengine(dir.path(), dir.path()));
    EXPECT_EQ(globaldatadefn(), first.get());
    first.reset();
    EXPECT_EQ(globaldatadefn(), nullptr);
}

} // namespace

namespace
{

TEST(QVLDatadefn, InitMakesTheEdiMakerThroughTheInstalledMaker)
{
    QTemporaryDir dir;
    int made = 0;
    // Only the address of this variable is used, as a recognisable pointer value. It is never read
    // as a TEDIobj, and the no-op deleter keeps the shared_ptr from freeing a local.
    int token = 0;
    // The maker's type is only declared here: the pointer carries a no-op deleter.
    setediobjmaker([&]() {
        ++made;
        return std::shared_ptr<TEDIobj>(reinterpret_cast<TEDIobj *>(&token), [](TEDIobj *) {});
    });
    {
        tQVLDatadefn engine(dir.path());
        // The constructor has already called the maker, so this second init must leave the count
        // at 1.
        engine.init();
        EXPECT_EQ(made, 1);
        EXPECT_EQ(static_cast<void *>(engine.ediobj.get()), static_cast<void *>(&token));
    }
    // The installed maker outlives the block and refers to this test's locals. Left in place, it
    // would be called by the next engine made, after those locals are gone.
    setediobjmaker({});
    tQVLDatadefn without(dir.path());
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(without.ediobj);
}

} // namespace
