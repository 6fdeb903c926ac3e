/*
 * Checks the life of the shared record commondata and the globals beside it, from zycommonstartup
 * to zycommonshutdown. Start-up sets the default values, makes the owned objects and reads the
 * tokens file in the local folder; shut-down writes the tokens back, lets the objects go and
 * clears the texts. The fixture shuts down what a test left running, so that the next test can
 * start from nothing. The last test needs no start-up, as it clears small records built on the
 * spot.
 */
#include "labdata/config/zycommon.h"

#include "configfolder.h"
#include "foundation/stringlists.h"
#include "labconnect/emaildata.h"
#include "labconnect/smallclients.h"

#include <memory>

namespace
{

// Start-up and shut-down of the unit around each test, in the test's own local folder.
class CommonUnit : public LocalFolderTest
{
protected:
    void TearDown() override
    {
        // localconfig exists between start-up and shut-down, so it tells whether a test still has
        // to be shut down. Some tests have done so themselves, and one works on a record of its
        // own without starting the unit.
        if (localconfig)
            zycommonshutdown();
        LocalFolderTest::TearDown();
    }
};

// A stand-in for an object of another part of the library, handed to the record through the
// shared pointer's own deleter; the weak pointer tells when the record let it go.
template <typename T> std::shared_ptr<T> handedover(std::weak_ptr<int> &watch)
{
    auto owner = std::make_shared<int>(1);
    watch = owner;
    // The pointer shares the count of owner but points at nothing, so no T is made and T may stay
    // an incomplete type. It tests as null although it holds a share, and it must not be
    // dereferenced. When owner goes at the return, the caller has the one share left, and watch
    // expires once that is released.
    return std::shared_ptr<T>(owner, nullptr);
}

TEST_F(CommonUnit, StartUpValues)
{
    bool passedon = false;
    // Set before start-up, which has to keep the handler found here in previousmessagehandler. The
    // assignment inside returns true and leaves proof that the call came through.
    applicationmessagehandler = [&passedon](void *) { return passedon = true; };
    zycommonstartup();
    // The handler refers to a local variable, so neither global may keep it after the test; the
    // saved one is emptied below.
    applicationmessagehandler = nullptr;
    ASSERT_TRUE(previousmessagehandler);
    EXPECT_TRUE(previousmessagehandler(nullptr) && passedon);
    previousmessagehandler = nullptr;
    const zycommondatadefn &c = commondata;
    struct {
        const char *name;
        bool value, expected;
    } const flags[] = {
        {"newdatadeployed", c.newdatadeployed, true},
        {"IgnorePDsinTracedata", c.IgnorePDsinTracedata, true},
        {"FinishedInventoryheld", c.FinishedInventoryheld, true},
        {"PrefPriceas65", c.PrefPriceas65, true},
        {"WH_Lenses", c.WH_Lenses, true},
        {"WH_Other", c.WH_Other, true},
        {"UseEdiFileLocking", c.UseEdiFileLocking, true},
        {"WH_ContactLens", c.WH_ContactLens, false},
        {"WH_Consumable", c.WH_Consumable, false},
        {"Sourcerulesloaded", c.Sourcerulesloaded, false},
        {"PricingDisabled", c.PricingDisabled, false},
        {"Realtimecustomerwanted", c.Realtimecustomerwanted, false},
        {"UseGlazingcell", c.UseGlazingcell, false},
    };
    for (const auto &f : flags) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.value, f.expected);
    }
    EXPECT_EQ(c.Mintraylength, 0);
    EXPECT_EQ(c.Maxtraylength, 12);
    EXPECT_EQ(c.MaxQty, 999);
    EXPECT_EQ(c.MaxPrice, 999);
    EXPECT_DOUBLE_EQ(c.rxstep, 0.12);
    EXPECT_EQ(c.OnStopActioncode, 0);
    EXPECT_TRUE(c.DVIFolder.isEmpty());

    for (const QString *folder :
         {&c.Previoustray.hotelvcafolder, &c.Previoustray.externalvcafolder, &c.Previoustray.surfacefolder,
          &c.Previoustray.vcafolder, &c.Previoustray.fileext})
        EXPECT_EQ(*folder, QStringLiteral("!*&"));
    EXPECT_FALSE(c.Financelink.active());

    // Lists made empty; the ones filled only when wanted stay null.
    for (const tlistptr *list : {&c.DiscountGroups, &c.Sourceruleslist, &c.DraftReasons, &c.Couriercodelist,
                                 &c.PostWholesalecodelist, &c.lensOEMesslist}) {
        ASSERT_TRUE(*list);
        EXPECT_TRUE((*list)->isEmpty());
    }
    ASSERT_TRUE(c.Sourceruleshashlist);
    EXPECT_FALSE(c.OPClenslist);
    EXPECT_FALSE(c.paymenttermscodelist);
    EXPECT_FALSE(c.ShippingCutoffs);
    EXPECT_FALSE(c.AltLensObj);
    EXPECT_FALSE(c.Framelock);

    // The owned objects: mail sender, launcher, messenger, tokens; the local settings file.
    ASSERT_TRUE(c.EmailData);
    EXPECT_FALSE(c.EmailData->OKtoemail());
    ASSERT_TRUE(c.ChaseObj);
    EXPECT_FALSE(c.ChaseObj->Launched);
    EXPECT_TRUE(c.ChaseObj->CanRestart);
    ASSERT_TRUE(c.Externalmess);
    EXPECT_FALSE(c.Externalmess->configloaded);
    ASSERT_TRUE(c.commontokens);
    ASSERT_TRUE(localconfig);
    EXPECT_EQ(localconfig->ini->fileName(), m_local + QStringLiteral("LocalSettings.data"));

    EXPECT_EQ(screencolours[0], 0u);
    EXPECT_EQ(screencolours[1], 0xF0CAA6u);
    EXPECT_EQ(screencolours[4], clbuttonfacecolour);
    EXPECT_EQ(screencolours[7], 0x00FFFFu);
    EXPECT_EQ(eyenames[2], QStringLiteral("LEFT"));
    EXPECT_EQ(stopactionnames[3], QStringLiteral("Move to Wait"));
}

TEST_F(CommonUnit, CertainLensListsAreSortedWithoutDuplicates)
{
    zycommonstartup();
    for (tstringlist *list : {commondata.Certainlenseslist.get(), commondata.certainlensestrayRQlist.get()}) {
        ASSERT_TRUE(list);
        list->add(QStringLiteral("PROG"));
        list->add(QStringLiteral("ASPH"));
        // Equal to the first entry but for case, so it is dropped and the first spelling stays.
        list->add(QStringLiteral("prog"));
        EXPECT_EQ(list->strings(), QStringList({QStringLiteral("ASPH"), QStringLiteral("PROG")}));
    }
}

TEST_F(CommonUnit, StartUpReadsTheTokensAndShutDownWritesThemBack)
{
    // One line per token: the name, then the three values in the order updatetoken takes them.
    writefile(QStringLiteral("commontokens.txt"), "ERP=t0;r0;2030-01-01 00:00:00\r\n");
    zycommonstartup();
    EXPECT_TRUE(commondata.commontokens->tokenactive(QStringLiteral("ERP")));
    commondata.commontokens->updatetoken(QStringLiteral("Courier"), QStringLiteral("t1"),
                                         QStringLiteral("r1"), QStringLiteral("2030-02-01 00:00:00"));
    // Updating changes the token in memory; the file keeps its old content until shut-down.
    EXPECT_EQ(readfile(QStringLiteral("commontokens.txt")), "ERP=t0;r0;2030-01-01 00:00:00\r\n");
    zycommonshutdown();
    EXPECT_EQ(readfile(QStringLiteral("commontokens.txt")),
              "ERP=t0;r0;2030-01-01 00:00:00\r\nCourier=t1;r1;2030-02-01 00:00:00\r\n");
}

TEST_F(CommonUnit, TokensAreLostWithoutAnOrderlyShutDown)
{
    {
        // A record of its own, destroyed at the closing brace without done(), so that the
        // destructor alone must not write the file.
        zycommondatadefn config;
        config.init();
        config.commontokens->updatetoken(QStringLiteral("Courier"), QStringLiteral("t1"),
                                         QStringLiteral("r1"), QStringLiteral("2030-02-01 00:00:00"));
    }
    EXPECT_FALSE(exists(QStringLiteral("commontokens.txt")));
}

TEST_F(CommonUnit, ShutDownWithoutTokensWritesNoFile)
{
    zycommonstartup();
    zycommonshutdown();
    EXPECT_FALSE(exists(QStringLiteral("commontokens.txt")));
}

TEST_F(CommonUnit, ShutDownFreesEverythingAndClearsTheUnitsTexts)
{
    zycommonstartup();
    std::weak_ptr<int> heldqueue, altlens, timer;
    commondata.HeldQueue = handedover<HeldQueueobj>(heldqueue);
    commondata.AltLensObj = handedover<tzyAltlensobj>(altlens);
    commondata.HeartTimer = handedover<tHBTimerObj>(timer);
    // Start-up leaves this list and the frame lock null, so they are filled here to give shut-down
    // something to free.
    commondata.OPClenslist = std::make_unique<QStringList>(QStringList{QStringLiteral("x")});
    commondata.Framelock = std::make_unique<QFile>(m_local + QStringLiteral("frame.lock"));
    ASSERT_TRUE(commondata.Framelock->open(QIODevice::WriteOnly));
    commondata.Maxtraylength = 20;
    labfilesfolder = QStringLiteral("/lab/");
    currentusername = QStringLiteral("anne");
    // Proves that the share is held before shut-down; otherwise the expiry below would show
    // nothing.
    ASSERT_FALSE(heldqueue.expired());

    zycommonshutdown();
    EXPECT_TRUE(heldqueue.expired());
    EXPECT_TRUE(altlens.expired());
    EXPECT_TRUE(timer.expired());
    EXPECT_EQ(localconfig, nullptr);
    EXPECT_TRUE(labfilesfolder.isEmpty());
    EXPECT_TRUE(currentusername.isEmpty());
    const zycommondatadefn &c = commondata;
    EXPECT_FALSE(c.EmailData || c.ChaseObj || c.Externalmess || c.commontokens || c.OPClenslist ||
                 c.Framelock || c.DiscountGroups || c.Sourceruleshashlist || c.Certainlenseslist ||
                 c.lensOEMesslist);
    // Shut-down resets the number to 0, not to the 12 that start-up gives it.
    EXPECT_EQ(c.Maxtraylength, 0);
}

TEST_F(CommonUnit, DoneClosesTheRealTimeLinkOnlyWhenWanted)
{
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted);
        zycommonstartup();
        std::weak_ptr<int> link;
        // The link is held by a global and not by the record, so done() has to release it
        // separately, and does so only when Realtimecustomerwanted is set.
        realtimelink = handedover<trealtimecustomerlink>(link);
        realtimelinkactive = true;
        commondata.Realtimecustomerwanted = wanted;
        commondata.done();
        EXPECT_EQ(link.expired(), wanted);
        EXPECT_EQ(realtimelinkactive, !wanted);
        // done() has already run, so shut-down must cope with a record that is empty.
        zycommonshutdown();
        // In the round where the link was not wanted it is still held here, so the globals are
        // reset by hand before the next round.
        realtimelink.reset();
        realtimelinkactive = false;
    }
}

TEST(CommonSubRecords, ClearsKeepWhatTheyShould)
{
    emailsettingsdefn mail;
    mail.smtpserver = QStringLiteral("smtp.lab");
    mail.smtppassword = QStringLiteral("secret");
    mail.tlscode = 2;
    mail.emailviaws = true;
    mail.labccemail = QStringLiteral("cc@lab");
    mail.senderemail = QStringLiteral("from@lab");
    mail.clear();
    EXPECT_TRUE(mail.smtpserver.isEmpty() && mail.smtppassword.isEmpty());
    EXPECT_EQ(mail.tlscode, 0);
    EXPECT_FALSE(mail.emailviaws);
    EXPECT_EQ(mail.labccemail, QStringLiteral("cc@lab"));
    EXPECT_EQ(mail.senderemail, QStringLiteral("from@lab"));

    Onbehalfofaddress address{
        QStringLiteral("Name"), QStringLiteral("1 Street"), {}, {}, QStringLiteral("PC1")};
    // The name goes while the address lines stay, so a record used again must have them
    // overwritten.
    address.clear();
    EXPECT_TRUE(address.Name.isEmpty());
    EXPECT_EQ(address.Address1, QStringLiteral("1 Street"));
    EXPECT_EQ(address.Postcode, QStringLiteral("PC1"));

    // The first three flags make the link active one by one, while visma does not and FinancePO
    // shows in poactive() alone.
    struct {
        bool calidore, quickbooks, xero, visma, po, active;
    } const links[] = {
        {false, false, false, false, false, false}, {true, false, false, false, false, true},
        {false, true, false, false, false, true},   {false, false, true, false, false, true},
        {false, false, false, true, false, false},  {false, false, false, false, true, false},
    };
    for (const auto &l : links) {
        financelinkdefn f;
        f.calidore = l.calidore;
        f.quickbooks = l.quickbooks;
        f.xero = l.xero;
        f.visma = l.visma;
        f.FinancePO = l.po;
        SCOPED_TRACE(testing::Message() << l.calidore << l.quickbooks << l.xero << l.visma << l.po);
        EXPECT_EQ(f.active(), l.active);
        EXPECT_EQ(f.poactive(), l.po);
        f.clear();
        EXPECT_FALSE(f.active() || f.poactive() || f.visma);
    }
}

} // namespace
