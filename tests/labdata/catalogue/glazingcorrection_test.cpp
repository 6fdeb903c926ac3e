/*
 * Checks glazing corrections from a single line up to the file on disk. A line is decoded into a
 * key and four corrections in hundredths, and a list of such lines is loaded, read, updated and
 * saved. Each save moves the earlier files down through numbered copies. The later tests make
 * saving or loading fail and check that the file and its copies survive, and that loading removes
 * only abandoned temporary files.
 */
#include "cataloguetestutil.h"

#include "common/testsupport.h"

#include "foundation/fileroutines.h"
#include "labdata/catalogue/glazingcorrection.h"
#include "platform/clock.h"
#include "platform/fileopen.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

using cataloguetest::CatalogueTest;
using cataloguetest::ScopedFormats;

TEST_F(CatalogueTest, GlazingCorrectionLines)
{
    // The first character of a line is the kind and the rest of the first field the id; plastic,
    // metal, rimless and supra follow. A correction is kept as a whole number of hundredths, so
    // 0.50 is 50.
    struct row {
        const char *line;
        const char *kind, *id;
        QList<int> corrections;
        const char *key, *encoded;
    };
    // In the second row "1,5" is read with a comma as decimal mark and gives 150, and "x" counts
    // as 0. The third id holds the delimiter and so is written in quotes. An empty line has an
    // empty kind but is written with "*".
    const row rows[] = {
        {"F123:0.50:0.25:0.00:-0.10", "F", "123", {50, 25, 0, -10}, "F123", "F123:0.50:0.25:0.00:-0.10"},
        {"*ABC:1,5:x", "*", "ABC", {150, 0, 0, 0}, "*ABC", "*ABC:1.50:0.00:0.00:0.00"},
        {"\"C1:2\":1", "C", "1:2", {100, 0, 0, 0}, "C1:2", "\"C1:2\":1.00:0.00:0.00:0.00"},
        {"", "", "", {0, 0, 0, 0}, "*", "*:0.00:0.00:0.00:0.00"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        Glazingcorrectionline g;
        g.decode(QString::fromLatin1(r.line));
        EXPECT_EQ(g.idtype, QString::fromLatin1(r.kind));
        EXPECT_EQ(g.id, QString::fromLatin1(r.id));
        EXPECT_EQ(QList<int>({g.plastic, g.metal, g.rimless, g.supra}), r.corrections);
        EXPECT_EQ(g.key(), QString::fromLatin1(r.key));
        EXPECT_EQ(g.encode(), QString::fromLatin1(r.encoded));
        Glazingcorrectionline back;
        back.decode(g.encode());
        // The texts are compared and not the fields, because an empty kind does not come back as
        // it was: it is written as "*".
        EXPECT_EQ(back.encode(), g.encode());
    }
    {
        // The file is written with "." under a "," locale too.
        ScopedFormats comma(QLatin1Char(','), QLatin1Char(';'));
        // One line mixes both decimal marks; each is understood, and only "." is written.
        Glazingcorrectionline g;
        g.decode(QStringLiteral("F1:0,50:0.25"));
        EXPECT_EQ(g.encode(), QStringLiteral("F1:0.50:0.25:0.00:0.00"));
    }
    Glazingcorrectionline g;
    g.id = QStringLiteral("ABC");
    // A missing or blank kind counts as "*" in the key, so such a line can still be found.
    EXPECT_EQ(g.key(), QStringLiteral("*ABC"));
    g.idtype = QStringLiteral(" ");
    EXPECT_EQ(g.key(), QStringLiteral("*ABC"));
    g.decode(QStringLiteral("F1:1:2:3:4"));
    // The first argument picks the correction: "1" plastic, "2" metal. "3" is rimless when the
    // second argument is "2" and supra otherwise, even when that is empty. An unknown type such as
    // "4" gives 0, which means no correction.
    EXPECT_EQ(g.findcorrection(QStringLiteral("3"), QStringLiteral("2")), 300);
    EXPECT_EQ(g.findcorrection(QStringLiteral("3"), QStringLiteral("3")), 400);
    EXPECT_EQ(g.findcorrection(QStringLiteral("3"), QString()), 400);
    EXPECT_EQ(g.findcorrection(QStringLiteral("1"), QString()), 100);
    EXPECT_EQ(g.findcorrection(QStringLiteral("2"), QString()), 200);
    EXPECT_EQ(g.findcorrection(QStringLiteral("4"), QStringLiteral("2")), 0);
}

TEST_F(CatalogueTest, GlazingCorrectionsReadUpdateAndDuplicateKeys)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Glazing_corrections.txt"));
    // Keys are compared without case, so "F1" and "f1" are duplicates. The header is an ordinary
    // line of the list and takes index 0.
    savelisttofile({QStringLiteral("Key:Plastic:Metal:Rimless:Supra"), QStringLiteral("F1:0.50:0:0:0"),
                    QStringLiteral("C7:1.00:0:0:0"), QStringLiteral("f1:0.75:0:0:0")},
                   file);
    tGlazingcorrection g;
    g.load(file);
    QString res;
    // A key on two lines reads its first line, never the header.
    EXPECT_TRUE(g.read(QStringLiteral("F"), QStringLiteral("1"), res));
    // Index 1 is the line with 0.50; had the later duplicate won, it would be index 3 and plastic
    // 75.
    EXPECT_EQ(g.readnum, 1);
    EXPECT_EQ(g.d.plastic, 50);
    EXPECT_TRUE(g.read(QStringLiteral("c"), QStringLiteral("7"), res));
    EXPECT_EQ(g.d.plastic, 100);
    EXPECT_FALSE(g.read(QStringLiteral("X"), QStringLiteral("9"), res));
    EXPECT_EQ(g.readnum, -1);
    // A failed read also empties d, so the values of C7 from the read before cannot be taken for
    // an answer.
    EXPECT_EQ(g.d.key(), QStringLiteral("*"));

    Glazingcorrectionline added;
    added.idtype = QStringLiteral("X");
    added.id = QStringLiteral("9");
    added.metal = 30;
    g.update(added);
    EXPECT_TRUE(g.read(QStringLiteral("X"), QStringLiteral("9"), res));
    // An unknown key is appended after the header and three corrections, hence index 4.
    EXPECT_EQ(g.readnum, 4);
    EXPECT_EQ(g.d.metal, 30);
    added.metal = 40;
    added.idtype = QStringLiteral("x");
    g.update(added);
    // The key in small letters replaces the line at its place: still one header and four
    // corrections.
    EXPECT_EQ(g.gdatalist.size(), 5);
    EXPECT_TRUE(g.read(QStringLiteral("X"), QStringLiteral("9"), res));
    EXPECT_EQ(g.readnum, 4);
    EXPECT_EQ(g.d.metal, 40);

    tGlazingcorrection missing;
    missing.load(QDir(dir.path()).filePath(QStringLiteral("absent.txt")));
    EXPECT_FALSE(missing.read(QStringLiteral("F"), QStringLiteral("1"), res));
    missing.update(added);
    // Without the header the first correction would sit at index 0, where a read does not look.
    EXPECT_EQ(missing.gdatalist.size(), 2); // a header line first
    EXPECT_TRUE(missing.read(QStringLiteral("X"), QStringLiteral("9"), res));
    EXPECT_TRUE(
        tGlazingcorrection::glazingcorrectionfilename().endsWith(QLatin1String("/Glazing_corrections.txt")));
}

TEST_F(CatalogueTest, GlazingCorrectionsKeepTenNumberedCopies)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Glazing_corrections.txt"));
    tGlazingcorrection g;
    // Fourteen saves are more than the ten copies can hold. The file ends with save 14, copy 1
    // with save 13 and copy 10 with save 4; saves 1 to 3 have dropped off.
    for (int save = 1; save <= 14; ++save) {
        g.gdatalist = {QStringLiteral("Header"), QStringLiteral("save %1").arg(save)};
        g.save(file);
    }
    // Returns the line after the header. For a missing file it gives an empty string, which fails
    // the comparison and does not crash.
    auto content = [](const QString &name) {
        QStringList list;
        loadlistfromfile(list, name);
        return list.value(1);
    };
    EXPECT_EQ(content(file), QStringLiteral("save 14"));
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(content(file + QLatin1Char('.') + QString::number(n)),
                  QStringLiteral("save %1").arg(14 - n))
            << n;
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".11")));
    tGlazingcorrection back;
    back.load(file);
    EXPECT_EQ(back.gdatalist, g.gdatalist);
}

// A save that cannot write its new file leaves the file and every copy as they were and says so;
// a file that is missing beside its copies is a failed load, and the empty list is never saved.
TEST_F(CatalogueTest, GlazingCorrectionsNeverLoseTheFileOrItsCopies)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Glazing_corrections.txt"));
    auto content = [](const QString &name) {
        QStringList list;
        loadlistfromfile(list, name);
        return list.value(1);
    };
    // After these saves the file holds save 3, copy 1 save 2 and copy 2 save 1, the state each
    // failure below must keep.
    tGlazingcorrection g;
    for (int save = 1; save <= 3; ++save) {
        g.gdatalist = {QStringLiteral("Header"), QStringLiteral("save %1").arg(save)};
        ASSERT_TRUE(g.save(file));
    }

    // A full disk: the temporary file cannot be written.
    platform::setOpenHook([](const QString &path, QIODevice::OpenMode mode) {
        // Only opening a temporary file for writing fails; 0 lets all other opens through, so the
        // rest of the save meets a working disk.
        return path.endsWith(tempfilesuffix) && (mode & QIODevice::WriteOnly) ? int(platform::ErrorDiskFull)
                                                                              : 0;
    });
    g.gdatalist = {QStringLiteral("Header"), QStringLiteral("save 4")};
    {
        const testsupport::ExpectLog log(QStringLiteral("not saved"));
        EXPECT_FALSE(g.save(file));
    }
    platform::clearOpenFailures();
    // The new file has to be written before the copies move. Had they moved first, copy 1 would
    // now hold save 3.
    EXPECT_EQ(content(file), QStringLiteral("save 3"));
    EXPECT_EQ(content(file + QStringLiteral(".1")), QStringLiteral("save 2"));
    EXPECT_EQ(content(file + QStringLiteral(".2")), QStringLiteral("save 1"));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.$$$")}, QDir::Files | QDir::Hidden).isEmpty());

    // The old way of saving, stopped between its rename and its write, left only the copies.
    ASSERT_TRUE(QFile::remove(file));
    // A new object stands for a restarted program, which knows only what it finds on disk.
    tGlazingcorrection restarted;
    {
        const testsupport::ExpectLog log(QStringLiteral("not loaded"));
        EXPECT_FALSE(restarted.load(file));
    }
    restarted.gdatalist = {QStringLiteral("Header")};
    {
        const testsupport::ExpectLog log(QStringLiteral("not saved"));
        // The list has a line now, yet the save is still refused: a lone header would otherwise
        // become the current file, with the real corrections left only in the copies.
        EXPECT_FALSE(restarted.save(file));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(content(file + QStringLiteral(".1")), QStringLiteral("save 2"));
    EXPECT_EQ(content(file + QStringLiteral(".2")), QStringLiteral("save 1"));

    // Without copies a missing file is a new, empty list that saves.
    tGlazingcorrection fresh;
    const QString other = QDir(dir.path()).filePath(QStringLiteral("other.txt"));
    // The same missing file is no error here, because no numbered copy shows that it ever held
    // anything.
    EXPECT_TRUE(fresh.load(other));
    EXPECT_TRUE(fresh.gdatalist.isEmpty());
    fresh.update(Glazingcorrectionline{QStringLiteral("F"), QStringLiteral("1"), 50, 0, 0, 0});
    EXPECT_TRUE(fresh.save(other));
    // The correction is the second line because update put a header into the empty list first.
    EXPECT_EQ(content(other), QStringLiteral("F1:0.50:0.00:0.00:0.00"));
}

// Loading sweeps what killed saves left beside the file once it is an hour old, and nothing else.
TEST_F(CatalogueTest, GlazingCorrectionsSweepStaleTemporaries)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Glazing_corrections.txt"));
    // The program's temporaries carry the file's name, a dot, eight characters and the suffix. The
    // near misses below have seven or nine characters, or another name in front.
    const QString stale = file + QStringLiteral(".k1ll3d00.$$$");
    const QString fresh = file + QStringLiteral(".wr1t1ng0.$$$");
    const QString other = QDir(dir.path()).filePath(QStringLiteral("Products.txt"));
    // A user's own copies beside the file.
    const QString backup = QDir(dir.path()).filePath(QStringLiteral("Labconfig.ini.backup"));
    const QString dated = file + QStringLiteral(".201912");
    const QString notes = QDir(dir.path()).filePath(QStringLiteral("notes.$$$"));
    // Names a little short of the program's temporaries, or a little past them, all small letters.
    const QStringList near{QDir(dir.path()).filePath(QStringLiteral("notes.backup.$$$")),
                           QDir(dir.path()).filePath(QStringLiteral("plan.draft1.$$$")),
                           file + QStringLiteral(".k1ll3d0.$$$"), file + QStringLiteral(".k1ll3d00x.$$$")};
    for (const QString &name : QStringList{stale, fresh, other, backup, dated, notes} + near) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        // Two hours before the program's clock, which the sweep goes by; the fresh one at it.
        const QDateTime written = platform::clock().now().addSecs(name == fresh ? 0 : -7200);
        // The time is set while the file is open, as Qt requires, and after the flush, because a
        // write on closing would make the file new again.
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    tGlazingcorrection g;
    // The file itself does not exist. The load still succeeds, so the ending ".201912" is not
    // counted as a numbered copy, which would make it fail.
    EXPECT_TRUE(g.load(file));
    EXPECT_FALSE(QFile::exists(stale));
    // This name has the right form, but its age is zero: another program may still be writing it.
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_TRUE(QFile::exists(dated));
    EXPECT_TRUE(QFile::exists(notes));
    for (const QString &name : near)
        EXPECT_TRUE(QFile::exists(name)) << name.toStdString();
}
