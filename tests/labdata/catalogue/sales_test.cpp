/*
 * Checks tsalelistobj, which adds up sales per code. The lines stay in sales in the order their
 * codes first arrived, while codelist gives the sorted order that the cursor currptr walks. An
 * update also moves lastrow, the line that the later flag and attribute calls act on. The tests
 * cover totals, cursor movement, removed codes and a code list that disagrees with its line.
 */
#include "cataloguetestutil.h"

#include "foundation/ui/dialogs.h"
#include "labdata/catalogue/sales.h"

using cataloguetest::CatalogueTest;

namespace
{
// Keeps the text of each dialog request and answers 1 at once, so an error message can be checked
// without a window waiting for the user.
class recordingprovider : public dialogprovider
{
public:
    QStringList messages;
    int execute(tdialogrequest &request) override
    {
        messages.append(request.message);
        return 1;
    }
    int showblocked(QWidget *, QDialog *) override { return 1; }
};

QStringList walk(tsalelistobj &s)
{
    QStringList seen;
    QString code, descrip;
    tsalesobj *line = nullptr;
    for (bool on = s.gotofirst(); on; on = s.gotonext()) {
        EXPECT_TRUE(s.readcurrent(code, descrip, line));
        // A null line shows up as quantity -1 in the result instead of being dereferenced.
        seen.append(code + QLatin1Char('/') + descrip + QLatin1Char('/') +
                    QString::number(line ? line->aqty : -1));
    }
    return seen;
}
} // namespace

TEST_F(CatalogueTest, SalesLinesAddUpAndWalkInCodeOrder)
{
    tsalelistobj s;
    s.update(QStringLiteral("SV15"), QStringLiteral("Single | 1.5"), 1, 1, 2, 0.5, 10, 20, 30);
    s.update(QStringLiteral("BF70"), QStringLiteral("Bifocal"), 1, 1, 1, 0, 5, 8, 9);
    // Codes match without regard to case, so this adds to SV15: quantity 2 + 3 = 5 and nett 20 +
    // 20 = 40. The first description stays, and the price list becomes 2, not the sum 3.
    s.update(QStringLiteral("sv15"), QStringLiteral("ignored"), 2, 1, 3, 0.5, 10, 20, 30);
    s.update2(QStringLiteral("PR"), QStringLiteral("Progressive"), 1, 1, 4, 0, 2.5, 5, 50, 60);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.lastrow, 2);
    const tsalesobj &sv = s.sales.at(0);
    EXPECT_EQ(sv.aqty, 5);
    EXPECT_EQ(sv.ajobs, 2);
    EXPECT_DOUBLE_EQ(sv.anett, 40);
    EXPECT_EQ(sv.apricelist, 2);
    EXPECT_DOUBLE_EQ(s.sales.at(2).margin(), 50 - 5 - 2.5);
    EXPECT_EQ(walk(s), QStringList({"BF70/Bifocal/1", "PR/Progressive/4", "SV15/Single | 1.5/5"}));

    EXPECT_TRUE(s.gotolast());
    EXPECT_EQ(s.currptr, 2);
    // Stepping off either end returns false but still moves the cursor, round to the opposite end.
    EXPECT_FALSE(s.gotonext());
    EXPECT_EQ(s.currptr, 0);
    EXPECT_FALSE(s.gotoprev());
    EXPECT_EQ(s.currptr, 2);

    s.firsttimeonly = true;
    s.lastrow = -1;
    // With firsttimeonly set, a code already in the list is left alone: the quantity stays 1
    // instead of becoming 8, and lastrow keeps its -1.
    s.update(QStringLiteral("BF70"), QString(), 1, 1, 7, 0, 0, 0, 0);
    EXPECT_EQ(s.sales.at(1).aqty, 1);
    EXPECT_EQ(s.lastrow, -1);

    tsalelistobj total;
    s.copyover(&total);
    // Copying adds to the target, so the second call doubles SV15 from 5 to 10.
    s.copyover(&total);
    EXPECT_EQ(total.sales.at(total.findit(QStringLiteral("SV15"))).aqty, 10);
    EXPECT_EQ(total.salesdescrip, QStringLiteral("sv15")); // the code the line last took
    s.copyover(nullptr);
}

TEST_F(CatalogueTest, SalesLastRowFlagsAndRemovedCodes)
{
    tsalelistobj s;
    s.update(QStringLiteral("A"), QStringLiteral("a"), 1, 1, 1, 0, 1, 2, 3);
    s.update(QStringLiteral("B"), QStringLiteral("b"), 1, 1, 2, 0, 1, 2, 3);
    s.update(QStringLiteral("C"), QStringLiteral("c"), 1, 1, 3, 0, 1, 2, 3);
    s.setlastrowasfoc();
    EXPECT_TRUE(s.sales.at(2).foc);
    s.setlastrowattribute(3, 9); // consumed by the flag above
    EXPECT_EQ(s.sales.at(2).attr[2], 0);
    // An update with zero amounts changes no totals but makes A the last row. Attributes are
    // numbered from 1, so number 3 lands in attr[2].
    s.update(QStringLiteral("A"), QString(), 1, 0, 0, 0, 0, 0, 0);
    s.setlastrowattribute(3, 9);
    EXPECT_EQ(s.sales.at(0).attr[2], 9);

    // A cleared code keeps its zeroed line, so the positions of the other lines hold. Adding B
    // again appends a fourth line.
    s.clear(QStringLiteral("B"));
    EXPECT_LT(s.findit(QStringLiteral("B")), 0);
    EXPECT_EQ(s.sales.at(1).aqty, 0);
    EXPECT_EQ(walk(s), QStringList({"A/a/1", "C/c/3"}));
    EXPECT_TRUE(s.gotolast());
    QString code, descrip;
    tsalesobj *line = nullptr;
    EXPECT_TRUE(s.readcurrent(code, descrip, line));
    EXPECT_EQ(code, QStringLiteral("C"));
    s.update(QStringLiteral("B"), QStringLiteral("again"), 1, 1, 6, 0, 0, 0, 0);
    EXPECT_EQ(s.count(), 4);
    EXPECT_EQ(walk(s), QStringList({"A/a/1", "B/again/6", "C/c/3"}));
}

TEST_F(CatalogueTest, SalesCursorOffTheListOrOnAMismatch)
{
    tsalelistobj s;
    QString code = QStringLiteral("x"), descrip = QStringLiteral("y");
    tsalesobj *line = nullptr;
    EXPECT_FALSE(s.gotofirst());
    EXPECT_FALSE(s.readcurrent(code, descrip, line));
    EXPECT_EQ(code + descrip, QString());
    EXPECT_EQ(line, nullptr);

    s.update(QStringLiteral("A"), QStringLiteral("a"), 1, 1, 1, 0, 1, 2, 3);
    s.sales.at(0).acode = QStringLiteral("Z"); // the line no longer matches its code
    recordingprovider provider;
    // Declared after the provider, so the override is destroyed first and never outlives the
    // object it points to.
    dialogprovideroverride guard(&provider);
    EXPECT_TRUE(s.gotofirst());
    EXPECT_FALSE(s.readcurrent(code, descrip, line));
    EXPECT_EQ(provider.messages, QStringList({"Error - cannot find record for A"}));
    EXPECT_TRUE(s.reset());
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.codelist.count(), 0);
}

TEST_F(CatalogueTest, SalesCodesWithListCharactersKeepTheirOwnLines)
{
    // "=" once ended the code's name in the code list, and a code starting with "_delete" read as a
    // removed one: such codes were added again on every update and dropped from the walk.
    const QStringList codes{"A=B", "=odd", "_DELETE7", "50%", "9001.50.41", "%3D"};
    tsalelistobj s;
    // The second round must find the lines of the first, which gives two jobs per code and no
    // extra lines.
    for (int round = 0; round < 2; ++round) {
        for (const QString &code : codes)
            s.update(code, code + QStringLiteral(" text"), 0, 1, 1, 0, 0, 10, 0);
    }
    EXPECT_EQ(s.count(), codes.size());
    for (const QString &code : codes) {
        SCOPED_TRACE(code.toStdString());
        const int at = s.findit(code);
        // Stops the test on a missing code, since -1 cast to size_t would index far outside sales.
        ASSERT_GE(at, 0);
        EXPECT_EQ(s.sales.at(size_t(at)).acode, code);
        EXPECT_EQ(s.sales.at(size_t(at)).ajobs, 2);
        // The lookup above sets salesdescrip, so it is read before the next findit replaces it.
        EXPECT_EQ(s.salesdescrip, code + QStringLiteral(" text"));
    }
    QStringList walked = walk(s);
    walked.sort();
    QStringList expected;
    for (const QString &code : codes)
        expected << code + QLatin1Char('/') + code + QStringLiteral(" text/2");
    expected.sort();
    EXPECT_EQ(walked, expected);
    s.clear(QStringLiteral("A=B"));
    EXPECT_LT(s.findit(QStringLiteral("A=B")), 0);
    EXPECT_EQ(walk(s).size(), codes.size() - 1);
}
