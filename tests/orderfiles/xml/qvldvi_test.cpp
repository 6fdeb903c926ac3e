/*
 * Checks how product codes are looked up in a CSV mapping through a saved index of row numbers.
 * Constructing a tQVLDVIObj loads DVI.CSV and either reuses the DVIhash.txt beside it or rebuilds
 * and saves it, depending on the modification times of the two, so both files must be in place
 * beforehand. getDVICodes then takes the rows listed for a code, decodes them one after another
 * into the shared record d, and hands out the fields of a row whose code and type match. Since d
 * is overwritten by each decoded line, it need not hold the row that was handed out.
 */
#include "orderfiles/xml/qvldvi.h"

#include "common/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Rows count from the header as 0, so the SV15 lines are rows 1 and 2 and RIM is row 6. The data
// covers two types under one code, two lines with the same code and type, a code with a comma
// inside quotes, and a last line one field short.
const char *const mapping = "Code,Type,Mat,Style,Color,Treatment,Descrip\r\n"
                            "SV15,L,PLAS,SV,CLR,,Plastic single vision\r\n"
                            "SV15,T,,,,HC,Hard coat\r\n"
                            "PRG,L,POLY,PAL,GRY,,First\r\n"
                            "PRG,L,POLY,PAL2,BRN,,Second\r\n"
                            "\"FR,1\",F,ACE,SKU-9,BLK,,\"Frame, black\"\r\n"
                            "RIM,Z,,,,GRV\r\n";

class DVIMapping : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // Writes a file and then sets its modification time. The file is closed first so that no late
    // flush moves the time again, and reopened in a mode that keeps the content, since setFileTime
    // needs an open file. A failed ASSERT here leaves only this helper, not the calling test.
    void write(const QString &name, const QByteArray &bytes, const QDateTime &when)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // A missing file and an empty one both give empty bytes; a test that must tell them apart also
    // has to check that the file exists.
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Both times lie in the past and almost an hour apart, so their order does not hang on file
    // system precision, and an index saved during the test is newer than either.
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime later = QDateTime::currentDateTime().addSecs(-60);
};

} // namespace

TEST_F(DVIMapping, LooksUpCodesThroughTheIndex)
{
    write(QStringLiteral("DVI.CSV"), mapping, later);
    tQVLDVIObj dvi(dir.path(), dir.path() + QStringLiteral("/out"));
    EXPECT_TRUE(dvi.DVICSVFolder.endsWith(QLatin1Char('/')));
    EXPECT_EQ(dvi.DVIXMLFolder, dir.path() + QStringLiteral("/out/"));
    // The index is built and saved beside the mapping: one line per code, rows counted from the header.
    EXPECT_EQ(read(QStringLiteral("DVIhash.txt")), QByteArray("SV15=1:2\r\nPRG=3:4\r\nFR,1=5\r\nRIM=6\r\n"));

    struct row {
        const char *code;
        char type;
        bool found;
        const char *mat, *style, *color, *treatment, *descrip;
    };
    // The return value and the outputs are separate results: SV15 with T returns false because it
    // has no style, yet still delivers "HC".
    const row rows[] = {
        {"SV15", 'L', true, "PLAS", "SV", "CLR", "", "Plastic single vision"},
        {"SV15", 'T', false, "", "", "", "HC", "Hard coat"}, // a treatment has no style
        {"SV15", 'l', false, "", "", "", "", ""},            // the type's letter case counts
        {"sv15", 'L', true, "PLAS", "SV", "CLR", "", "Plastic single vision"}, // the code's does not
        {"PRG", 'L', true, "POLY", "PAL2", "BRN", "", "Second"},               // the later line wins
        {"FR,1", 'F', true, "ACE", "SKU-9", "BLK", "", "Frame, black"},        // quoted fields
        {"RIM", 'Z', false, "", "", "", "GRV", ""},                            // short line
        {"NONE", 'L', false, "", "", "", "", ""},
        {"", 'L', false, "", "", "", "", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.code) + "/" + r.type);
        // Preset to "x" so that a lookup which finds nothing is seen to clear all five outputs,
        // not merely leave them alone.
        QString mat = "x", style = "x", color = "x", treatment = "x", descrip = "x";
        EXPECT_EQ(dvi.getDVICodes(QString::fromLatin1(r.code), QLatin1Char(r.type), mat, style, color,
                                  treatment, descrip),
                  r.found);
        EXPECT_EQ(mat, QString::fromLatin1(r.mat));
        EXPECT_EQ(style, QString::fromLatin1(r.style));
        EXPECT_EQ(color, QString::fromLatin1(r.color));
        EXPECT_EQ(treatment, QString::fromLatin1(r.treatment));
        EXPECT_EQ(descrip, QString::fromLatin1(r.descrip));
    }
    // The line decoded last stays, whatever its type.
    QString a, b, c, e, f;
    // Row 1 supplies the outputs, but the lookup goes on to row 2, so d ends up holding the
    // treatment line.
    dvi.getDVICodes(QStringLiteral("SV15"), QLatin1Char('L'), a, b, c, e, f);
    EXPECT_EQ(dvi.d.Tellavartype, QLatin1Char('T'));
    EXPECT_EQ(dvi.d.DVITreatment, QStringLiteral("HC"));
}

TEST_F(DVIMapping, DecodesEmptyAndMissingFields)
{
    tQVLDVIObj dvi(dir.path(), dir.path());
    // Fields beyond the end of a line come back as a null character or an empty string, so a short
    // line needs no check by the caller.
    dvi.decodedviline(QStringLiteral("CODE"));
    EXPECT_EQ(dvi.d.Tellavarcode, QStringLiteral("CODE"));
    EXPECT_TRUE(dvi.d.Tellavartype.isNull());
    EXPECT_TRUE(dvi.d.DVIDescrip.isEmpty());
    // Only the first letter of the type field is kept, and an eighth field is ignored.
    dvi.decodedviline(QStringLiteral("C,Lens,M,S,K,T,D,extra"));
    EXPECT_EQ(dvi.d.Tellavartype, QLatin1Char('L'));
    EXPECT_EQ(dvi.d.DVIDescrip, QStringLiteral("D"));
}

TEST_F(DVIMapping, MissingMappingFindsNothingAndWritesAnEmptyIndex)
{
    tQVLDVIObj dvi(dir.path(), dir.path());
    EXPECT_TRUE(dvi.DVICSVList.isEmpty());
    // Needed beside the next check, because read() gives the same empty result when no file was
    // written.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("DVIhash.txt"))));
    EXPECT_TRUE(read(QStringLiteral("DVIhash.txt")).isEmpty());
    QString a, b, c, d, e;
    EXPECT_FALSE(dvi.getDVICodes(QStringLiteral("SV15"), QLatin1Char('L'), a, b, c, d, e));
}

TEST_F(DVIMapping, IndexIsRebuiltOnlyWhenTheMappingIsAtLeastAsNew)
{
    // An index from an older mapping: SV15 pointed at rows 1 and 2, and a row past the end.
    const QByteArray stale("SV15=6:2:99\r\nOLD=1\r\n");
    QString mat, style, color, treatment, descrip;

    // Index newer than the mapping: read back unchanged, even though it no longer fits.
    write(QStringLiteral("DVI.CSV"), mapping, earlier);
    write(QStringLiteral("DVIhash.txt"), stale, later);
    {
        tQVLDVIObj dvi(dir.path(), dir.path());
        // The list holds the file's lines as they stand: nothing checks row numbers on loading, so
        // the lookup itself has to cope with bad ones.
        EXPECT_EQ(dvi.DVIHashlist.strings(), (QStringList{"SV15=6:2:99", "OLD=1"}));
        EXPECT_EQ(read(QStringLiteral("DVIhash.txt")), stale);
        // Row 99 is skipped; row 6 belongs to RIM and lends SV15 nothing; row 2 is SV15's treatment.
        EXPECT_FALSE(
            dvi.getDVICodes(QStringLiteral("SV15"), QLatin1Char('Z'), mat, style, color, treatment, descrip));
        EXPECT_TRUE(treatment.isEmpty());
        // Only the output is checked here; the return value would be false, as a treatment line
        // has no style.
        dvi.getDVICodes(QStringLiteral("SV15"), QLatin1Char('T'), mat, style, color, treatment, descrip);
        EXPECT_EQ(treatment, QStringLiteral("HC"));
        // OLD points at SV15's lens line: not OLD's.
        EXPECT_FALSE(
            dvi.getDVICodes(QStringLiteral("OLD"), QLatin1Char('L'), mat, style, color, treatment, descrip));
        EXPECT_TRUE(mat.isEmpty());
    }

    // Mapping touched after the index: rebuilt and rewritten.
    write(QStringLiteral("DVIhash.txt"), stale, earlier);
    write(QStringLiteral("DVI.CSV"), mapping, later);
    {
        tQVLDVIObj dvi(dir.path(), dir.path());
        EXPECT_EQ(dvi.DVIHashlist.valueofname(QStringLiteral("SV15")), QStringLiteral("1:2"));
        // The rebuild starts from nothing: names found only in the old index do not survive it.
        EXPECT_EQ(dvi.DVIHashlist.indexofname(QStringLiteral("OLD")), -1);
        EXPECT_TRUE(read(QStringLiteral("DVIhash.txt")).startsWith("SV15=1:2\r\n"));
        EXPECT_TRUE(
            dvi.getDVICodes(QStringLiteral("SV15"), QLatin1Char('L'), mat, style, color, treatment, descrip));
    }

    // The same date-time counts as newer mapping.
    write(QStringLiteral("DVIhash.txt"), stale, later);
    {
        // The mapping still carries the time "later" from the step above, and the stale index has
        // just been given the same one, so a tie leads to a rebuild.
        tQVLDVIObj dvi(dir.path(), dir.path());
        EXPECT_EQ(dvi.DVIHashlist.valueofname(QStringLiteral("SV15")), QStringLiteral("1:2"));
    }
}
