// The alternative lens choice over a written "Altlenslookup.txt" and a small product catalogue: which
// entry an order's lens looks up, how the choice steps past lenses that do not suit the order, and what
// the chosen lens and its treatments leave in the order.

#include "cataloguetestutil.h"

#include "labdata/catalogue/zyaltlens.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace
{

// Serves both as the engine's not-wanted code and as the default tint and UV of an order, so the
// two must stay the same text.
const QString none = QStringLiteral("NONE");

// The order engine: the order's two eyes and a catalogue of lenses and treatments.
class tcatalogue : public taltlensengine
{
public:
    // The order under test lives here. The tests read results from these two eyes after
    // tzyAltlensobj has written to them.
    taltlenseye right, left;
    std::map<QString, lens_detaildefn> lenses;
    std::map<QString, treatdetaildefn> treatments;
    int lensreads = 0;

    // Returns a reference, so a choice made by tzyAltlensobj changes the order itself and not a
    // copy.
    taltlenseye &eye(bool r) override { return r ? right : left; }
    QString notwantedcode() const override { return none; }
    QString getmess(const QString &text) const override { return QStringLiteral("~") + text; }
    // An unknown code returns false and leaves item as it was, which is how NOSUCH in a look-up
    // entry is recognised as unusable.
    bool readlensdata(const QString &code, lens_detaildefn &item) override
    {
        ++lensreads;
        const auto it = lenses.find(code);
        if (it == lenses.end()) {
            return false;
        }
        item = it->second;
        return true;
    }
    bool readtreatdata(const QString &code, treatdetaildefn &item) override
    {
        // A null code clears item before failing, whereas an unknown code further down fails with
        // item unchanged. A caller that reuses one item sees the difference.
        if (nullcode(code)) {
            item.clear();
            return false;
        }
        const auto it = treatments.find(code);
        if (it == treatments.end()) {
            return false;
        }
        item = it->second;
        return true;
    }

    // A lens: tint and UV allowed ("1") or not ("0"), coats "1"/"0".
    void addlens(const QString &code, const QString &descrip, const QString &index = QStringLiteral("1500"),
                 const QString &tint = QStringLiteral("1"), const QString &uv = QStringLiteral("1"),
                 const QString &coats = QStringLiteral("1"))
    {
        lens_detaildefn l;
        l.incode = code;
        l.indescrip = descrip;
        l.inrefindex = index;
        l.intint = tint;
        l.inuv = uv;
        // One argument sets both coat flags, so "0" makes a lens that takes neither an AR coat nor
        // a hard coat.
        l.inarcoat = coats;
        l.inhardcoat = coats;
        // These fixed values are read back after a choice: form "4" arrives in the order as the
        // number 4, "Organic" as the material O, and the delivery days as "5".
        l.inlensform = QStringLiteral("4");
        l.inorganicmineral = QStringLiteral("Organic");
        l.inmanuf = QStringLiteral("Maker");
        l.indays = QStringLiteral("5");
        l.inframefamily = QStringLiteral("FAM");
        // Adding a code again replaces the earlier lens. SetUp relies on this when it first adds
        // plain lenses and then redefines some of them.
        lenses[code] = l;
    }
    void addtreatment(const QString &code)
    {
        treatdetaildefn t;
        t.incode = code;
        t.indescrip = code + QStringLiteral(" treatment");
        treatments[code] = t;
    }
};

// Gives each test its own folder for the look-up file and a freshly filled catalogue. A test
// writes the file, fills both eyes with order(), and only then creates the object and loads,
// because loading works from the codes in the eyes at that moment.
class AltLensTest : public cataloguetest::CatalogueTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *code : {"L", "L2", "L3", "L4", "LP", "L160", "LNC", "LNT"}) {
            engine.addlens(QString::fromLatin1(code), QStringLiteral("Lens ") + QString::fromLatin1(code));
        }
        // LP differs from the plain lens L2 in nothing but its code and description, so the
        // dropped tint and UV expected for it later cannot come from its flags or index.
        engine.addlens(QStringLiteral("LP"), QStringLiteral("Grey Polarised"));
        engine.addlens(QStringLiteral("L160"), QStringLiteral("Thin"), QStringLiteral("1600"));
        engine.addlens(QStringLiteral("LNC"), QStringLiteral("Uncoated"), QStringLiteral("1500"),
                       QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"));
        engine.addlens(QStringLiteral("LNT"), QStringLiteral("No tint"), QStringLiteral("1500"),
                       QStringLiteral("0"));
        for (const char *code : {"C", "C2", "C3", "T", "T2", "UV"}) {
            engine.addtreatment(QString::fromLatin1(code));
        }
    }

    // The trailing slash is needed because the file name is appended directly.
    QString folder() const { return dir.path() + QLatin1Char('/'); }

    void writelookup(const QByteArray &text)
    {
        // Opening with WriteOnly empties an existing file, so in the loops each case sees just its
        // own entries. The file is closed when f goes out of scope, before a test object reads it.
        QFile f(folder() + QStringLiteral("Altlenslookup.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    void order(taltlenseye &eye, const QString &lens, const QString &coat, const QString &tint = none,
               const QString &uv = none)
    {
        // Resets the whole eye first; otherwise descriptions and lens data from an earlier case
        // would survive in the shared engine.
        eye = taltlenseye();
        eye.lenscode = lens;
        eye.coatcode = coat;
        eye.tintcode = tint;
        eye.uvcode = uv;
    }

    QTemporaryDir dir;
    tcatalogue engine;
};

// The entry looked up: lens+coat, lens+tint when there is no coat but a tint, else the lens alone.
TEST_F(AltLensTest, LookUpKeyOfAnOrder)
{
    struct tcase {
        const char *name;
        QString coat, tint;
        QByteArray file;
        QStringList expected;
    };
    // The coat decides which combination is tried. With coat C and no L+C entry, the look-up goes
    // straight to L and gives L4 and L2, although L+T is in the file and a tint is ordered.
    const std::vector<tcase> cases = {
        {"lens and coat", "C", "T", "L+C=L2\nL+T=L3\nL=L4\n", {"L2"}},
        {"no coat, a tint", none, "T", "L+C=L2\nL+T=L3\nL=L4\n", {"L3"}},
        {"empty coat, a tint", "", "T", "L+T=L3\nL=L4\n", {"L3"}},
        {"no combination entry", "C", "T", "L+T=L3\nL=L4:L2\n", {"L4", "L2"}},
        {"no entry at all", "C", "T", "X=L4\n", {}},
        {"the first line of a name wins", "C", "T", "L+C=L2\nL+C=L3\n", {"L2"}},
        {"names match exactly", "C", "T", "l+c=L2\nL=L4\n", {"L4"}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        writelookup(c.file);
        order(engine.right, "L", c.coat, c.tint);
        // An empty lens code leaves the left eye without an order, so its list has to stay empty.
        order(engine.left, "", "");
        // Created anew for each case, since one object reads the look-up file just once.
        tzyAltlensobj alt(&engine, folder());
        alt.loadrequestedlens();
        EXPECT_EQ(alt.rAltItems, c.expected);
        EXPECT_TRUE(alt.lAltItems.isEmpty());
        // Loading selects nothing: -1 means that the requested lens is still in the order.
        EXPECT_EQ(alt.rselected, -1);
    }
}

TEST_F(AltLensTest, StepsThroughTheSuitableAlternatives)
{
    // Unknown lenses, lenses that cannot take the ordered tint and empty entries are passed over.
    writelookup("L+C=L2:NOSUCH:LNT::L3\nC=C2:C3\n");
    order(engine.right, "L", "C", "T");
    order(engine.left, "", "");
    tzyAltlensobj alt(&engine, folder());
    alt.loadrequestedlens();
    // Before the first selection the answer is -1, the same as at the end of the list, so it does
    // not by itself mean that no alternative is left.
    EXPECT_EQ(alt.nextchoice(), -1);
    // The requested coat heads its own list, followed by the alternatives from the C entry.
    EXPECT_EQ(alt.raltcoatitems, (QStringList{"C", "C2", "C3"}));
    // T has no entry in the file, so its list holds just the requested tint.
    EXPECT_EQ(alt.ralttintitems, (QStringList{"T"}));

    alt.selectnext();
    EXPECT_EQ(alt.rselected, 0);
    EXPECT_TRUE(alt.rchanged);
    EXPECT_EQ(engine.right.lenscode, QStringLiteral("L2"));
    // Position 1 is NOSUCH: nextchoice gives the following position without checking whether that
    // lens suits the order. The check happens in selectnext.
    EXPECT_EQ(alt.nextchoice(), 1);

    alt.selectnext();
    // Positions count the passed-over entries too: L2 is 0, NOSUCH 1, LNT 2, the empty entry 3 and
    // L3 4.
    EXPECT_EQ(alt.rselected, 4);
    EXPECT_EQ(engine.right.lenscode, QStringLiteral("L3"));
    // The lens data come with it; the treatments stay as requested.
    EXPECT_EQ(engine.right.lensdescrip, QStringLiteral("Lens L3"));
    EXPECT_EQ(engine.right.refindex, 1500);
    EXPECT_EQ(engine.right.lensform, 4);
    EXPECT_EQ(engine.right.material, QStringLiteral("O"));
    EXPECT_EQ(engine.right.deliverydays, QStringLiteral("5"));
    EXPECT_EQ(engine.right.coatcode, QStringLiteral("C"));
    EXPECT_EQ(engine.right.coatdescrip, QStringLiteral("C treatment"));
    EXPECT_EQ(engine.right.tintcode, QStringLiteral("T"));
    EXPECT_EQ(engine.right.usertintdescrip, QStringLiteral("T treatment"));
    EXPECT_EQ(engine.right.uvcode, none);
    EXPECT_EQ(alt.nextchoice(), -1);

    // At the end nothing changes.
    alt.selectnext();
    // The flag describes the latest call, so it falls back to false although earlier steps did
    // change the lens.
    EXPECT_FALSE(alt.rchanged);
    EXPECT_EQ(engine.right.lenscode, QStringLiteral("L3"));
}

TEST_F(AltLensTest, AnOrderedUvPassesOverLensesThatTakeNone)
{
    // The coats argument keeps its default "1", so a missing UV option is what sets this lens
    // apart.
    engine.addlens(QStringLiteral("LNU"), QStringLiteral("No UV"), QStringLiteral("1500"),
                   QStringLiteral("1"), QStringLiteral("0"));
    struct uvcase {
        const char *name;
        QString uv;
        QString chosen;
    };
    // Both cases use the same entry, LNU before L3. Without UV the first lens is accepted, which
    // shows that the UV order alone causes the step to L3.
    const uvcase cases[] = {{"UV ordered", QStringLiteral("UV"), QStringLiteral("L3")},
                            {"no UV", none, QStringLiteral("LNU")}};
    for (const uvcase &c : cases) {
        SCOPED_TRACE(c.name);
        writelookup("L+C=LNU:L3\n");
        order(engine.right, "L", "C", none, c.uv);
        order(engine.left, "", "");
        tzyAltlensobj alt(&engine, folder());
        alt.loadrequestedlens();
        alt.selectnext();
        EXPECT_EQ(engine.right.lenscode, c.chosen);
    }
}

TEST_F(AltLensTest, AlternativeProposingATintKeepsTheCoatChoice)
{
    // An alternative may carry its own treatments as lens+coat+tint. The coat part is empty here,
    // so L2 comes with tint T2 and the coat is still taken from the coat list.
    writelookup("L+C=L2++T2\nC=C2\n");
    order(engine.right, "L", "C", "T");
    order(engine.left, "", "");
    tzyAltlensobj alt(&engine, folder());
    alt.loadrequestedlens();
    alt.selectnext();
    EXPECT_EQ(engine.right.lenscode, QStringLiteral("L2"));
    EXPECT_EQ(engine.right.tintcode, QStringLiteral("T2"));
    EXPECT_EQ(engine.right.tintdescrip, QStringLiteral("T2 treatment"));
    // The tint now comes from the look-up entry and not from the tint list, so no position in that
    // list is selected.
    EXPECT_EQ(alt.rtintselected, -1);
    EXPECT_EQ(engine.right.coatcode, QStringLiteral("C"));
    // Another coat from its choice list.
    alt.rcoatselected = 1;
    // Applies the current positions to the order without stepping on. Position 1 in the coat list
    // C, C2 is C2.
    alt.setselection();
    EXPECT_EQ(engine.right.coatcode, QStringLiteral("C2"));
    // The user's own tint description stays.
    engine.right.usertintdescrip = QStringLiteral("typed");
    alt.rusertintdescripisset = true;
    // With the flag set, applying the selection again leaves the typed text alone; otherwise the
    // treatment's description is what lands in this field, as the stepping test shows.
    alt.setselection();
    EXPECT_EQ(engine.right.usertintdescrip, QStringLiteral("typed"));
}

// Treatments the chosen lens makes unnecessary are dropped: they end as the not-wanted code.
TEST_F(AltLensTest, TreatmentsTheLensMakesUnnecessary)
{
    struct tcase {
        QString lens;
        QString tint, uv, coat;
    };
    // Each row orders tint T, UV and coat C and lists what is left after the lens is chosen. A
    // treatment that is still wanted keeps its code.
    const std::vector<tcase> cases = {
        {"LP", none, none, "C"},  // polarised: no UV, no tint
        {"L160", "T", none, "C"}, // index 1600: no UV, the tint stays
        {"L2", "T", "UV", "C"},   // a standard lens keeps both
        {"LNC", "T", "UV", none}, // neither coat: the coat is not wanted
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.lens.toStdString());
        writelookup("L+C=" + c.lens.toLatin1() + "\n");
        order(engine.right, "L", "C", "T", "UV");
        order(engine.left, "", "");
        tzyAltlensobj alt(&engine, folder());
        alt.loadrequestedlens();
        alt.selectnext();
        // Stops the test if another lens was chosen, since the treatment checks below would then
        // be judging the wrong lens.
        ASSERT_EQ(engine.right.lenscode, c.lens);
        EXPECT_EQ(engine.right.tintcode, c.tint);
        EXPECT_EQ(engine.right.uvcode, c.uv);
        EXPECT_EQ(engine.right.coatcode, c.coat);
        // Dropping the UV clears its description as well as replacing its code.
        if (c.uv == none) {
            EXPECT_TRUE(engine.right.uvdescrip.isEmpty());
        }
        if (c.coat == none) {
            EXPECT_TRUE(alt.rcoatdrop);
        }
    }
}

TEST_F(AltLensTest, SameLensOnBothEyesSharesTheRightEyesChoices)
{
    // L+C3=L3 is there as a counter-example: the left eye would get L3 if it looked up its own
    // entry.
    writelookup("L+C=L2\nL+C3=L3\nC=C2\nC3=C\n");
    order(engine.right, "L", "C");
    order(engine.left, "L", "C3");
    tzyAltlensobj alt(&engine, folder());
    alt.loadrequestedlens();
    EXPECT_EQ(alt.lAltItems, (QStringList{"L2"}));
    // The right eye's coat list. A list built from the left eye's own C3 would have been C3, C.
    EXPECT_EQ(alt.laltcoatitems, (QStringList{"C", "C2"}));
    alt.selectnext();
    EXPECT_EQ(engine.left.lenscode, QStringLiteral("L2"));
    // The left coat comes from the shared list: the right eye's requested coat.
    EXPECT_EQ(engine.left.coatcode, QStringLiteral("C"));

    // Different lenses look up their own entries.
    order(engine.left, "L3", "C3");
    // Loading again on the same object rebuilds the lists from the codes now in the eyes. The file
    // has no entry for L3+C3 or L3, so the left lens list is empty, while C3=C still supplies
    // coats.
    alt.loadrequestedlens();
    EXPECT_TRUE(alt.lAltItems.isEmpty());
    EXPECT_EQ(alt.laltcoatitems, (QStringList{"C3", "C"}));
}

TEST_F(AltLensTest, WithoutALookUpFileNothingChanges)
{
    order(engine.right, "L", "C", "T");
    order(engine.left, "L", "C", "T");
    // A copy by value, since the eye in the engine may be changed by the calls that follow.
    const taltlenseye before = engine.right;
    tzyAltlensobj alt(&engine, folder());
    alt.loadrequestedlens();
    // Loading counts as done even when there is no file, which is why the file written further
    // down is not picked up.
    EXPECT_TRUE(alt.loaded);
    alt.selectnext();
    EXPECT_FALSE(alt.rchanged || alt.lchanged);
    EXPECT_EQ(engine.right.lenscode, before.lenscode);
    EXPECT_EQ(engine.right.coatcode, before.coatcode);
    EXPECT_EQ(alt.nextchoice(), -1);

    // A file written later is not read again by the same object.
    writelookup("L+C=L2\n");
    alt.loadrequestedlens();
    EXPECT_TRUE(alt.rAltItems.isEmpty());
    alt.clear();
    EXPECT_TRUE(alt.cleared);
    // After clear() the position is 0, not the -1 that loading leaves, so code that tests for
    // "nothing chosen" must not treat the two states alike.
    EXPECT_EQ(alt.rselected, 0);
}

} // namespace
