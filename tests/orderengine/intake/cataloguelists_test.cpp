// Catalogue lists: which catalogues hold each lens and frame code, written as the code list file and
// as the catalogue entries of the main catalogue's product lines.

#include "orderengine/productdata/productfixture.h"

#include <QFile>

namespace
{

// Returns a marker instead of empty data when the file can't be opened, so that a check for an
// empty file fails if the file is absent. Opening without text mode keeps "\r\n" as it stands in
// the file.
QByteArray bytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the folder first, since QFile does not create one, and replaces the content of a file
// already there. A failed ASSERT_TRUE returns from this helper only: the calling test is marked
// failed but runs on.
void writebytes(const QString &name, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// One encoded product line without its line end, which the caller adds.
QByteArray lensline(const char *code)
{
    lens_detaildefn l;
    l.incode = QString::fromLatin1(code);
    l.indescrip = QStringLiteral("Lens ") + l.incode;
    return l.lensencode().toLatin1();
}

QByteArray framelines(const std::vector<const char *> &codes)
{
    QByteArray out = "Code,Description\n";
    for (const char *c : codes) {
        framedetaildefn f;
        f.incode = QString::fromLatin1(c);
        f.indescrip = QStringLiteral("Frame");
        out += f.frameencode().toLatin1() + "\n";
    }
    return out;
}

class CatalogueLists : public ProductStoreTest
{
protected:
    // Main holds ALL, MAINONLY, ABC+HC and ABC+; catalogue Bx holds ALL and BONLY; Cx holds ALL and BONLY.
    void writelenses()
    {
        writebytes(path("lenses.csv"), "Code,Description\n" + lensline("ALL") + "\n" + lensline("MAINONLY") +
                                           "\n" + lensline("ABC+HC") + "\n" + lensline("ABC+") + "\n");
        // BONLY stands twice in each extra catalogue, so the expected list also shows that a
        // repeated code names its catalogue once.
        for (const char *c : {"Bx", "Cx"})
            writebytes(main() + "User_files/" + c + "/lenses.csv", "Code\n" + lensline("ALL") + "\n" +
                                                                       lensline("BONLY") + "\n" +
                                                                       lensline("BONLY") + "\n");
    }
    QString catalogueof(int line)
    {
        QStringList lines;
        loadlistfromfile(lines, path("lenses.csv"));
        lens_detaildefn l;
        l.lensdecode(lines.value(line));
        return l.getcatalogue();
    }
};

TEST_F(CatalogueLists, LensCodesAndTheirCataloguesWhateverTheOrderOfCatalogues)
{
    for (const QStringList &order : {QStringList{"Main", "Bx", "Cx"}, QStringList{"Main", "Cx", "Bx"}}) {
        SCOPED_TRACE(order.join(',').toStdString());
        // Written afresh for each order, because the call below stamps catalogues into the main
        // file and the second pass must not start from the first one's result.
        writelenses();
        store.CreateLensCatalogueList(order, main());
        // The catalogues of a code follow the order passed in: Main, Cx, Bx gives "BONLY=Cx;Bx".
        const QByteArray both = order.at(1) == "Bx" ? "Bx;Cx" : "Cx;Bx";
        EXPECT_EQ(bytes(path("Cataloguecodes_lens.txt")),
                  "ABC+=Main\r\nBONLY=" + both + "\r\nMAINONLY=Main\r\n");
        EXPECT_EQ(catalogueof(1), QString()); // in every catalogue
        EXPECT_EQ(catalogueof(2), QStringLiteral("Main"));
        EXPECT_EQ(catalogueof(3), QString()); // a bundled code is not listed
        EXPECT_EQ(catalogueof(4), QStringLiteral("Main"));
    }
}

TEST_F(CatalogueLists, AnUnchangedProductFileIsNotRewritten)
{
    // Every code in every catalogue: nothing to stamp, so the file keeps its own line ends.
    const QByteArray lenses = "Code\n" + lensline("ALL") + "\n";
    writebytes(path("lenses.csv"), lenses);
    writebytes(main() + "User_files/Bx/lenses.csv", lenses);
    writebytes(path("Cataloguecodes_lens.txt"), "old\r\n");
    store.CreateLensCatalogueList({"Main", "Bx"}, main());
    EXPECT_EQ(bytes(path("lenses.csv")), lenses);
    // The old text must be gone and the file still there: with nothing to list it is written
    // empty, not skipped or deleted.
    EXPECT_EQ(bytes(path("Cataloguecodes_lens.txt")), QByteArray());
}

TEST_F(CatalogueLists, FrameCodesListedOncePerCatalogue)
{
    writebytes(path("frames.csv"), framelines({"F1", "F2"}));
    // F2 is in both catalogues and so drops out of the list. F3+X is given twice but listed once,
    // and unlike the lens code ABC+HC it is listed despite the text after its plus sign.
    writebytes(main() + "User_files/Bx/frames.csv", framelines({"F2", "F3+X", "F3+X"}));
    store.CreateFrameCatalogueList({"Main", "Bx"}, main());
    EXPECT_EQ(bytes(path("Cataloguecodes_frame.txt")), "F1=Main\r\nF3+X=Bx\r\n");
    QStringList lines;
    loadlistfromfile(lines, path("frames.csv"));
    framedetaildefn f;
    f.framedecode(lines.value(1));
    EXPECT_EQ(f.getcatalogue(), QStringLiteral("Main"));
    f.framedecode(lines.value(2));
    EXPECT_EQ(f.getcatalogue(), QString());
}

} // namespace
