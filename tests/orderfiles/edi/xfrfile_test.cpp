// The XFR order file, written through the EDI file maker, against hand-made golden files, and the
// rules that keep it sound: a second call gives the same file and leaves the order as it was, the
// laboratory variants match whole words, names never overwrite another order's file.

#include "orderfiles/edi/xfrfile.h"

#include "edifixture.h"
#include "foundation/conversions.h"
#include "orderfiles/edi/qvledi.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFileInfo>

namespace
{

using edifixture::enginefixture;
using edifixture::golden;
using edifixture::readbytes;

// Copies of what the call left in its TEDIobj, which is local to makeedi and gone when it returns.
struct madefile {
    bool ok = false;
    QString name;
    QString error;
};

// Each call builds a new TEDIobj, so nothing is carried from one call to the next inside that
// object. When a test gets the same name twice, the name comes from the order, the settings and
// the files already in the folder. Tests vary the outcome by changing the fixture's session data
// or order before they call this.
madefile makeedi(enginefixture &f, const QString &ordno = QStringLiteral("42"))
{
    TEDIobj edi;
    edi.aversionstr = QStringLiteral("4521");
    madefile m;
    m.ok = edi.makeedifile(ordno, QStringLiteral("2603091011"), *f.engine->Usersessiondata);
    m.name = edi.edifilename;
    m.error = edi.errormessage;
    return m;
}

TEST(XfrFile, OrdersGiveTheirGoldenFilesAndASecondCallTheSameFileAndOrder)
{
    struct row {
        const char *golden;
        void (enginefixture::*order)();
    };
    for (const row &r : {row{"sv.xfr", &enginefixture::svorder}, row{"prog.xfr", &enginefixture::progorder},
                         row{"libframe.xfr", &enginefixture::libframeorder}}) {
        SCOPED_TRACE(r.golden);
        // A new fixture for each row, made inside the loop, so the order and session settings of
        // one row can't affect the next.
        enginefixture f;
        (f.*r.order)();
        // Taken before the first call and compared after both: mapping and formatting values for
        // the file must not write them back into the order.
        const QStringList before = f.orderstate();
        const madefile first = makeedi(f);
        ASSERT_TRUE(first.ok) << first.error.toStdString();
        // Without a name template the name is the customer number followed by the reference, with
        // the slash replaced: A100 and JOB/7 give A100JOB_7.xfr.
        EXPECT_EQ(first.name, f.edifolder + QStringLiteral("A100") +
                                  (QString::fromLatin1(r.golden) == QLatin1String("libframe.xfr")
                                       ? QStringLiteral("LIB_1.xfr")
                                       : QStringLiteral("JOB_7.xfr")));
        const QByteArray bytes = readbytes(first.name);
        EXPECT_EQ(bytes, golden(QString::fromLatin1(r.golden)));
        // The writer leaves a second copy beside the file, with the same base name and the
        // extension .savedxfr. It must match byte for byte.
        EXPECT_EQ(
            readbytes(f.edifolder + QFileInfo(first.name).completeBaseName() + QStringLiteral(".savedxfr")),
            bytes);
        EXPECT_EQ(f.orderstate(), before);
        // The file of the first call is still in the folder. Since the order is unchanged, its
        // name has to be used again instead of a new one being chosen.
        const madefile second = makeedi(f);
        ASSERT_TRUE(second.ok);
        EXPECT_EQ(second.name, first.name);
        EXPECT_EQ(readbytes(second.name), bytes);
        EXPECT_EQ(f.orderstate(), before);
    }
}

TEST(XfrFile, OrderNumbersAndGroupReferences)
{
    struct row {
        const char *ordno;
        const char *group;
        const char *prefix; // the first characters of each line
        const char *refer;  // the reference in the S record
    };
    // The line prefix has six characters. A short number is filled with zeros (42 gives 000042), a
    // longer one of digits keeps its last six (1234567 gives 234567), and one with a letter keeps
    // its first six (A1234567 gives A12345). The user group decides only how reference and order
    // number are joined in the S record.
    for (const row &r : {row{"1234567", "", "234567", "JOB/7"}, row{"A1234567", "", "A12345", "JOB/7"},
                         row{"42", "SIGHTCARE", "000042", "S000JOB/7;000042"},
                         row{"42", "SEIKO_D28", "000042", "JOB/7:000042"}}) {
        SCOPED_TRACE(r.ordno);
        enginefixture f;
        f.svorder();
        f.engine->Usersessiondata->Usergroup = QString::fromLatin1(r.group);
        const madefile m = makeedi(f, QString::fromLatin1(r.ordno));
        ASSERT_TRUE(m.ok);
        const QList<QByteArray> lines = readbytes(m.name).split('\n');
        EXPECT_TRUE(lines.at(0).startsWith(QByteArray(r.prefix) + "S"));
        EXPECT_TRUE(lines.at(1).startsWith(QByteArray(r.prefix) + "C"));
        // The reference takes 20 columns from offset 29 and is padded with blanks, hence the trim.
        // The special instructions follow at offset 49.
        EXPECT_EQ(lines.at(0).mid(29, 20).trimmed(), QByteArray(r.refer));
    }
}

TEST(XfrFile, LaboratoryVariantsMatchWholeWordsOfTheName)
{
    struct row {
        const char *labname;
        bool qrecords; // description records (not for GKB or ASDA laboratories)
        bool asda;     // "B" in the lens lines
        bool seiko;    // stock lenses go without their shape, at their catalogue diameter
    };
    // Two rows are near misses: "DA Optics" has only the end of ASDA, and "Seikoplex" only begins
    // with Seiko. Both must get the same records as the plain "Test Lab". Case doesn't matter, as
    // "Asda Opticians" shows.
    for (const row &r : {row{"Test Lab", true, false, false}, row{"Seiko UK", true, false, true},
                         row{"DA Optics", true, false, false}, row{"Asda Opticians", false, true, false},
                         row{"GKB", false, false, false}, row{"Seikoplex", true, false, false}}) {
        SCOPED_TRACE(r.labname);
        enginefixture f;
        f.progorder();
        // The catalogue diameter of 65 differs from the 70 written for the other laboratories, so
        // the diameter column shows which of the two was used.
        f.inp().rlensdescrip = f.inp().llensdescrip = QStringLiteral("PAL Stock");
        f.inp().rcatdia = f.inp().lcatdia = 65;
        f.engine->Usersessiondata->Labname = QString::fromLatin1(r.labname);
        const madefile m = makeedi(f);
        ASSERT_TRUE(m.ok);
        const QByteArray bytes = readbytes(m.name);
        EXPECT_EQ(bytes.contains("\r\n000042Q"), r.qrecords);
        // Adding 2 steps over the line break to the first digit of the record. If there is no R
        // record, indexOf gives -1 and the sum is 1, which the next check rejects before any
        // column is read.
        const qsizetype rline = bytes.indexOf("\r\n000042R") + 2;
        ASSERT_GT(rline, 1);
        // The sum adds up the widths of the fields in front, beginning with 7 for the order number
        // and record letter, and comes to column 179. The first four widths alone give 35, where
        // the two-digit diameter stands.
        EXPECT_EQ(bytes.at(rline + 7 + 3 + 5 + 20 + 2 + 70 + 6 + 1 + 6 * 2 + 3 + 14 + 6 * 6),
                  r.asda ? 'B' : ' ');
        EXPECT_EQ(bytes.contains("\r\n000042T"), !r.seiko);
        EXPECT_EQ(f.engine->inpshapelist->readcount(), 128) << "the engine keeps its shape";
        EXPECT_EQ(bytes.mid(rline + 7 + 3 + 5 + 20, 2), r.seiko ? QByteArray("65") : QByteArray("70"));
    }
}

TEST(XfrFile, TraceRecordTextGoesByteForByteWithoutNul)
{
    enginefixture f;
    f.progorder();
    // A character outside the 8-bit range must not become a NUL and a byte.
    f.engine->omafile->omastr =
        QStringLiteral("JOB=J7\r\nNAME=A") + QChar(0x0100) + QStringLiteral("\xE9\r\n");
    const madefile m = makeedi(f);
    ASSERT_TRUE(m.ok);
    const QByteArray bytes = readbytes(m.name);
    EXPECT_FALSE(bytes.contains('\0'));
    // The 18 is the length of the trace text with its own line breaks: 8 for "JOB=J7" and its
    // break, 6 for "NAME=A", one each for the replaced character and \xE9, and 2 for the last
    // break. The record then adds a break of its own, so two stand at the end.
    EXPECT_TRUE(bytes.contains("OMA     18JOB=J7\r\nNAME=A?\xE9\r\n\r\n"));
}

TEST(XfrFile, TimedNamesWaitASecondAndUntimedNamesKeepOtherOrdersFiles)
{
    enginefixture f;
    f.svorder();
    usersessiondefn &us = *f.engine->Usersessiondata;
    // Placeholders are read in either case: {cust} here, {CUST} further down. {REF6} takes the
    // last six characters of the reference, so JOB-4567890 gives 567890.
    us.LabEDIFileName = QStringLiteral("{cust}_{REF6}_{TIME}");
    f.inp().jobreference = QStringLiteral("JOB-4567890");
    // The name of this second is taken: the writer waits one second on the clock.
    const QString taken = f.edifolder + QStringLiteral("A100_567890_101112.xfr");
    ASSERT_TRUE(writebytestofile("other order", taken));
    madefile m = makeedi(f);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.name, f.edifolder + QStringLiteral("A100_567890_101113.xfr"));
    // Exactly one wait: the fixture's clock goes from 101112 to 101113, and that name is free.
    EXPECT_EQ(f.clock.sleepCalls(), 1);
    EXPECT_EQ(readbytes(taken), QByteArray("other order"));

    // Without a time: the same order again reuses its name, another order's file is kept.
    us.LabEDIFileName = QStringLiteral("{CUST}");
    m = makeedi(f);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.name, f.edifolder + QStringLiteral("A100.xfr"));
    EXPECT_EQ(makeedi(f).name, m.name);
    const QByteArray firstorder = readbytes(m.name);
    // A changed sphere gives other contents under the same template, so the existing A100.xfr
    // counts as another order's file and a different name must be found.
    f.inp().rsph = QStringLiteral("-4.00");
    const madefile other = makeedi(f);
    ASSERT_TRUE(other.ok);
    EXPECT_NE(other.name, m.name);
    EXPECT_EQ(readbytes(m.name), firstorder);

    // The reference as order number.
    us.LabEDIFileName = QStringLiteral("{REF6}");
    // The line prefix now comes from the end of the reference (567890). An order number with
    // letters would have kept its first six characters instead.
    us.LabEDIUseRefAsOrdNo = true;
    const madefile ref = makeedi(f);
    ASSERT_TRUE(ref.ok);
    EXPECT_TRUE(readbytes(ref.name).startsWith("567890S"));
}

TEST(XfrFile, HostileOrderTextsGiveTheGoldenFileWithoutControlCharactersOrShortRecords)
{
    enginefixture f;
    f.svorder();
    const QString grin = QString::fromUcs4(U"\U0001F600"); // outside the basic plane
    f.inp().jobreference = QStringLiteral("JOB\r\n7") + grin + QChar(0) + QStringLiteral("X");
    f.inp().specins = QStringLiteral("Line1\nLine2");
    f.inp().rlensdescrip += grin;
    const madefile m = makeedi(f);
    ASSERT_TRUE(m.ok) << m.error.toStdString();
    const QByteArray bytes = readbytes(m.name);
    EXPECT_EQ(bytes, golden(QStringLiteral("hostile.xfr")));
    EXPECT_FALSE(bytes.contains('\0'));
    // A break let through from the reference or the special instructions would split a record and
    // raise this count.
    EXPECT_EQ(bytes.count('\n'), 7) << "one line per record";
    // Only the end of each log line is compared, so whatever the log puts in front of the message
    // doesn't matter.
    EXPECT_TRUE(std::any_of(f.engine->QVLLoglist.cbegin(), f.engine->QVLLoglist.cend(), [](const QString &l) {
        return l.endsWith(QStringLiteral("XFR file: characters outside Windows-1252 written as ?"));
    }));
}

TEST(XfrFile, NamesFromOrderDataStayInTheirFolder)
{
    enginefixture f;
    f.svorder();
    usersessiondefn &us = *f.engine->Usersessiondata;
    // The EDI folder lies two levels down, at a/b/edi, so that "../../ACC" taken literally would
    // end up in a, still inside the fixture's own directory, where the last check would find it.
    const QString deep = f.dir.filePath(QStringLiteral("a/b")) + QLatin1Char('/');
    const QString folder = deep + QStringLiteral("edi/");
    QDir().mkpath(folder);
    us.LabEDIFolder = folder;
    struct row {
        const char *cusno;
        const char *nametemplate;
        const char *ordno;
        const char *name; // the file written in the folder, without its extension
    };
    // Each dot and slash becomes an underscore, so "../../" turns into six of them. An order
    // number is filled with zeros in the name as well (000042), but the seven characters of
    // "../../9" are all kept, not cut to six as in the line prefix.
    for (const row &r :
         {row{"../../ACC", "", "42", "______ACCJOB_7"}, row{"A100", "{ORDNO}", "../../9", "______9"},
          row{"../../ACC", "{CUST}_{ORDNO}", "42", "______ACC_000042"}}) {
        SCOPED_TRACE(r.name);
        f.inp().cusno = QString::fromLatin1(r.cusno);
        us.LabEDIFileName = QString::fromLatin1(r.nametemplate);
        const madefile m = makeedi(f, QString::fromLatin1(r.ordno));
        ASSERT_TRUE(m.ok) << m.error.toStdString();
        EXPECT_EQ(m.name, folder + QString::fromLatin1(r.name) + QStringLiteral(".xfr"));
        EXPECT_TRUE(QFileInfo::exists(folder + QString::fromLatin1(r.name) + QStringLiteral(".savedxfr")));
    }
    // Nothing was written above the folder.
    EXPECT_EQ(QDir(deep).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(f.dir.filePath(QStringLiteral("a"))).entryList(QDir::Files), QStringList());
}

TEST(XfrFile, ATimedNameThatAnotherProcessTakesMeanwhileIsNotReplaced)
{
    enginefixture f;
    f.svorder();
    f.engine->Usersessiondata->LabEDIFileName = QStringLiteral("{CUST}_{TIME}");
    const QString taken = f.edifolder + QStringLiteral("A100_101112.xfr");
    // Another process writes its order under this second's name while this one writes its file (the
    // first temporary file of that name opened).
    platform::setOpenHook([&](const QString &path, QIODevice::OpenMode mode) {
        // The exists test makes the other process write once only. The match needs the full name
        // with .xfr and a further dot, so opening the .savedxfr copy doesn't set it off.
        if ((mode & QIODevice::WriteOnly) && path.startsWith(taken + QLatin1Char('.')) &&
            path.endsWith(tempfilesuffix) && !QFileInfo::exists(taken)) {
            QFile other(taken);
            if (other.open(QIODevice::WriteOnly))
                other.write("other order");
        }
        return 0;
    });
    const madefile m = makeedi(f);
    // This stands before the ASSERT, which leaves the test on failure: the hook holds the local
    // name by reference and must not outlive it.
    platform::clearOpenFailures();
    ASSERT_TRUE(m.ok) << m.error.toStdString();
    EXPECT_EQ(readbytes(taken), QByteArray("other order"));
    EXPECT_EQ(m.name, f.edifolder + QStringLiteral("A100_101113.xfr"));
    EXPECT_TRUE(readbytes(m.name).startsWith("000042S"));
    // The attempt that lost its name must remove its temporary file too. Hidden files are listed
    // so that one starting with a dot would also be found.
    EXPECT_EQ(QDir(f.edifolder).entryList({QStringLiteral("*") + tempfilesuffix}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST(XfrFile, FailuresAreReported)
{
    enginefixture f;
    f.svorder();
    f.inp().cusno.clear();
    madefile m = makeedi(f);
    EXPECT_FALSE(m.ok);
    EXPECT_TRUE(m.error.startsWith(QStringLiteral("xfr file not created "))) << m.error.toStdString();

    // Loading the order again puts the customer number back, so that the second failure comes from
    // the folder alone. The writer reports a missing folder and doesn't create it.
    f.svorder();
    f.engine->Usersessiondata->LabEDIFolder = f.dir.filePath(QStringLiteral("missing/folder"));
    m = makeedi(f);
    EXPECT_FALSE(m.ok);
    EXPECT_TRUE(m.error.contains(QStringLiteral("xfr open failed"))) << m.error.toStdString();
}

TEST(XfrFile, CodeMappingTranslatesIntoTheFileOnly)
{
    enginefixture f;
    f.svorder();
    tdataobj &data = *f.engine->dataobj;
    data.Mappingnv = std::make_unique<tnamevaluelist>();
    // The key is lens:coating:diameter and the value is the laboratory's lens and coating codes.
    // With diameter 0 in the key the lens is still translated, though its record shows 65. The
    // descriptions "SV 1.50 HC" and "Hard coat" stay as ordered.
    data.Mappingnv->setnamevalue(QStringLiteral("SV1:HC:0"), QStringLiteral("LABSV:LHC"));
    data.Mappingloaded = true;
    const QStringList before = f.orderstate();
    const madefile m = makeedi(f);
    ASSERT_TRUE(m.ok);
    const QByteArray bytes = readbytes(m.name);
    // Right found by lens:coating:diameter, passed on to the left eye with the same codes.
    EXPECT_TRUE(bytes.contains("000042R  1LABSVSV 1.50 HC          65LHC   Hard coat"));
    EXPECT_TRUE(bytes.contains("000042L  1LABSVSV 1.50 HC          65LHC   Hard coat"));
    EXPECT_EQ(f.orderstate(), before);
}

TEST(XfrFile, CombinationFileTranslatesTheLensAndTintWithoutChangingTheOrder)
{
    enginefixture f;
    f.libframeorder();
    f.engine->Usersessiondata->LabIntegratedcoating = false;
    const QString combi = f.dir.filePath(QStringLiteral("files/combi.csv"));
    // Each row holds the laboratory's code, the order's code or codes joined by "+", and the text
    // to print. ABC+XYZ1 becomes the single lens code C77, which leaves the coating column free
    // for the tint, where BR is written as T9.
    savelisttofile({QStringLiteral("C77,ABC+XYZ1,ABC with Super AR"), QStringLiteral("T9,BR,Brown tint")},
                   combi);
    const QStringList before = f.orderstate();
    QString name = f.edifolder + QStringLiteral("x.xfr");
    QString error;
    // Calls the writer directly, without the EDI file maker, to hand it the combination file. The
    // caller therefore supplies the complete file name and the order number already filled to six
    // digits.
    ASSERT_TRUE(makexfrfile(QStringLiteral("000042"), name, *f.engine, combi, error, QStringLiteral("4521")));
    const QByteArray bytes = readbytes(name);
    EXPECT_TRUE(bytes.contains("000042L  1C77  ABC with Super AR   60T9    Brown")) << bytes.toStdString();
    EXPECT_EQ(f.orderstate(), before);
    EXPECT_EQ(f.inp().ltintcode, QStringLiteral("BR"));
}

} // namespace

namespace
{

TEST(XfrFile, SpecialInstructionsAndTheLaboratoryRecords)
{
    enginefixture f;
    f.svorder();
    tInputdefn &o = f.inp();
    o.redge = QStringLiteral("2.50");
    o.rcent = o.lcent = QStringLiteral("3.00");
    o.labsupplyformcode = QStringLiteral("1");
    o.withoutprismthinning = true;
    o.Knifeedge = true;
    o.Markingstr = QStringLiteral("MK1");
    madefile m = makeedi(f);
    ASSERT_TRUE(m.ok);
    QByteArray bytes = readbytes(m.name);
    // Only the right edge value is set, so nothing follows the slash after 2.50, while equal
    // centre values for both eyes are written once. The bar separates these instructions from the
    // marking.
    EXPECT_EQ(bytes.mid(49, 60).trimmed(),
              QByteArray("EDGE=2.50/ CENT=3.00 USEFIN:Y THIN=0 THINNER EDGE|Mk:MK1"));
    EXPECT_FALSE(bytes.contains("000042E"));

    // A GKB laboratory: the care-card record, the bracketed lens description and the free-form mark;
    // no description records.
    f.engine->Usersessiondata->Labname = QStringLiteral("GKB Lab");
    // The same order is used again, so the instructions of the first part have to be emptied. The
    // marking is kept on purpose: with nothing in front of it, it appears without the bar,
    // directly followed by the lens description and FF.
    o.redge.clear(), o.rcent.clear(), o.lcent.clear(), o.labsupplyformcode.clear();
    o.withoutprismthinning = o.Knifeedge = false;
    o.Carecard = QStringLiteral("CC1");
    o.rlensdescrip = QStringLiteral("SV (1.5)");
    o.freeformanswerstr = QStringLiteral("A=1;1");
    m = makeedi(f);
    ASSERT_TRUE(m.ok);
    bytes = readbytes(m.name);
    EXPECT_EQ(bytes.mid(49, 60).trimmed(), QByteArray("Mk:MK1SV (1.5) FF"));
    // The E record has fixed widths, 50 for the care card and 30 for the marking, and keeps its
    // blanks up to the line break. The free-form answer in the A record below is written as it
    // stands, without padding.
    EXPECT_TRUE(bytes.contains("\r\n000042E" + QByteArray("CC1").leftJustified(50, ' ') +
                               QByteArray("MK1").leftJustified(30, ' ') + "\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n000042AA=1;1\r\n"));
    EXPECT_FALSE(bytes.contains("000042Q"));
}

} // namespace
