// The EDI file maker: the names of every format, the copies and mails to the laboratory's other
// folders and addresses (a real SMTP server on loopback), and the wholesale files against hand-made
// golden files.

#include "orderfiles/edi/qvledi.h"

#include "edifixture.h"
#include "foundation/conversions.h"
#include "foundation/smtpserver.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

using edifixture::enginefixture;
using edifixture::golden;
using edifixture::readbytes;

TEST(EdiNames, EveryFormatHasItsExtension)
{
    struct row {
        int format;
        const char *labname;
        const char *username;
        const char *extension;
    };
    // Some formats depend on a name as well: 4 becomes .pentax when the laboratory name holds
    // PENTAX, and 5 takes .T12 from the end of the user name.
    for (const row &r :
         {row{0, "", "", ".ediorder"}, row{1, "", "", ".xfr"},         row{2, "", "", ".rx"},
          row{3, "", "", ".xfr"},      row{4, "", "", ".hoya"},        row{4, "my PENTAX lab", "", ".pentax"},
          row{5, "", "", ".xml"},      row{5, "", "user T12", ".T12"}, row{6, "", "", ".RXE"},
          row{7, "", "B2B", ".xml"},   row{8, "", "", ".OPS"},         row{9, "", "", ".xml"},
          row{10, "", "", ".csv"},     row{11, "", "", ".xml"},        row{12, "", "", ".ou1"},
          row{14, "", "", ".edi"},     row{15, "", "", ".olo"},        row{17, "", "", ".csv"},
          row{21, "", "", ".txt"},     row{22, "", "", ".t12"},        row{23, "", "", ".boss"},
          row{25, "", "", ".vca"},     row{26, "", "", ".xml"},        row{27, "", "", ".hkoorder"},
          row{28, "", "", ".xml"},     row{29, "", "", ".xfr"},        row{51, "", "", ".json"},
          row{52, "", "", ".json"},    row{60, "", "", ".xfr"}}) {
        // All rows share one expectation, so the format number is what tells a failing row apart.
        SCOPED_TRACE(r.format);
        EXPECT_EQ(ediextension(r.format, QString::fromLatin1(r.labname), QString::fromLatin1(r.username)),
                  QString::fromLatin1(r.extension));
    }
}

// The steps share one fixture and one maker and build on each other: the job number set halfway
// stays and turns up in the second supplier's name.
TEST(EdiNames, NameRulesFoldersAndSuppliers)
{
    enginefixture f;
    f.svorder();
    usersessiondefn &us = *f.engine->Usersessiondata;
    TEDIobj edi;
    // With -1 the maker takes the format from the session data, here 1. The name is the account
    // A100 followed by the reference JOB/7, whose slash would start a folder and becomes an
    // underscore.
    EXPECT_EQ(edi.GetEDIFilename(-1), f.edifolder + QStringLiteral("A100JOB_7.xfr"));
    EXPECT_EQ(edi.edifilename, f.edifolder + QStringLiteral("A100JOB_7.xfr"));
    // Format 5 uses a folder for each account, and asking for the name already creates it, as the
    // next line checks.
    EXPECT_EQ(edi.GetEDIFilename(5), f.edifolder + QStringLiteral("A100/JOB_7.xml"));
    EXPECT_TRUE(QFileInfo(f.edifolder + QStringLiteral("A100")).isDir());
    EXPECT_EQ(edi.GetEDIFilename(9), f.edifolder + QStringLiteral("A100-JOB_7.xml"));
    // No job number is set yet, so the name comes from the clock: day 09, time 10:11:12. Once
    // there is a job number, it is used instead.
    EXPECT_EQ(edi.GetEDIFilename(15), f.edifolder + QStringLiteral("09101112.olo"));
    f.inp().jobnum = QStringLiteral("1234");
    EXPECT_EQ(edi.GetEDIFilename(15), f.edifolder + QStringLiteral("1234.olo"));

    // The laboratory's reference for the practice takes the place of the account number and has
    // its slash replaced too.
    us.UserLabreference = QStringLiteral("LAB/9");
    EXPECT_EQ(edi.GetEDIFilename(-1), f.edifolder + QStringLiteral("LAB_9JOB_7.xfr"));
    us.UserLabreference.clear();

    // Held orders go to a waiting folder, which naming also creates.
    us.LabEDIholdorders = true;
    EXPECT_EQ(edi.GetEDIFilename(-1), f.edifolder + QStringLiteral("waiting/A100JOB_7.xfr"));
    EXPECT_TRUE(QFileInfo(f.edifolder + QStringLiteral("waiting")).isDir());
    us.LabEDIholdorders = false;

    // A second supplier: its own format and name; the flag goes with each naming.
    f.inp().SecondSupplier = true;
    // The second format replaces the first, so the extension is .ou1. The job number 1234 and _2nd
    // are added to the name, which keeps it apart from the first supplier's file.
    us.LabEDIFileFormat2 = 12;
    EXPECT_EQ(edi.GetEDIFilename(-1), f.edifolder + QStringLiteral("A100JOB_7_1234_2nd.ou1"));
    EXPECT_TRUE(edi.MakeLocalfile);
    EXPECT_EQ(edi.Usefileformat, 12);
    f.inp().SecondSupplier = false;
    // Called for its effect on the maker: naming an ordinary order must take back the flag set by
    // the one before.
    edi.GetEDIFilename(-1);
    EXPECT_FALSE(edi.MakeLocalfile);

    // A local manufacturer's lens on the only entered eye: the local folder, format 26.
    const QString local = f.dir.filePath(QStringLiteral("local")) + QLatin1Char('/');
    us.LabLocalEdiFolder = local;
    f.inp().rmanuf = QStringLiteral("LOCAL");
    // Without sphere, cylinder and lens code the left eye counts as not entered, although its
    // axis, distance and height are still filled. That leaves the right eye, whose manufacturer is
    // the local one.
    f.inp().lsph.clear(), f.inp().lcyl.clear(), f.inp().llenscode.clear();
    EXPECT_EQ(edi.GetEDIFilename(-1), local + QStringLiteral("A100JOB_7.xml"));
    // Naming also leaves a mark in the session data, not just in the maker.
    EXPECT_TRUE(us.LocalEDIfile);
    EXPECT_EQ(edi.Usefileformat, 26);
    us.LabLocalEdiFolder.clear();

    // Order type 31 is named after the account and the clock, 260309 and 101112, and ignores the
    // job reference.
    f.inp().ordertypecode = QStringLiteral("31");
    EXPECT_EQ(edi.GetEDIFilename(-1), f.edifolder + QStringLiteral("A100260309101112.cse"));
}

// The body text of a received message part: the text after the part's headers, base64 decoded
// when the part says so.
QList<QByteArray> mailparts(const QByteArray &raw)
{
    // The boundary is read from the message itself; in the body each boundary line starts with two
    // more hyphens.
    const QRegularExpression boundaryre(QStringLiteral("boundary=\"([^\"]+)\""));
    const QByteArray boundary = "--" + boundaryre.match(QString::fromLatin1(raw)).captured(1).toLatin1();
    QList<QByteArray> parts;
    qsizetype at = raw.indexOf(boundary);
    // A part is what lies between two boundaries. The closing one has no successor and ends the
    // loop, so a mail with three boundary lines gives two parts.
    while (at >= 0) {
        const qsizetype next = raw.indexOf(boundary, at + boundary.size());
        if (next < 0)
            break;
        const QByteArray part = raw.mid(at + boundary.size(), next - at - boundary.size());
        const qsizetype body = part.indexOf("\r\n\r\n");
        QByteArray data = part.mid(body + 4);
        // Line breaks within the base64 text are removed before decoding, which gives back the
        // exact bytes. A part not so marked keeps the line break before the next boundary, so
        // tests compare only the start of texts.
        if (part.left(body).contains("base64"))
            data = QByteArray::fromBase64(data.replace("\r\n", ""));
        parts << data;
        at = next;
    }
    return parts;
}

// A single call of makeedifile writes the file, copies it and sends the mail. The list of other
// destinations mixes folders and mail addresses.
TEST(EdiFile, CopiesAndMailsGoToTheLaboratorysOtherFoldersAndAddresses)
{
    testsupport::SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    enginefixture f;
    f.svorder();
    usersessiondefn &us = *f.engine->Usersessiondata;
    // Neither level of this folder exists yet; the maker has to create both.
    const QString alt = f.dir.filePath(QStringLiteral("alt/orders"));
    us.LabAltEDIFolders = {alt, QStringLiteral("lab@example.test")};
    us.Labsmtp = server.server();
    us.LabFromMail = QStringLiteral("orders@practice.test");
    TEDIobj edi;
    ASSERT_TRUE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us))
        << edi.errormessage.toStdString();
    const QByteArray file = readbytes(edi.edifilename);
    // Needed before the comparisons below: a missing file also reads as empty, and two missing
    // files would be equal.
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(readbytes(alt + QStringLiteral("/A100JOB_7.xfr")), file);
    const QList<QByteArray> mails = server.messages();
    // Two destinations but one mail, since the folder gets a copy instead.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails.at(0).contains("lab@example.test"));
    const QList<QByteArray> parts = mailparts(mails.at(0));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts.at(0).startsWith("Please find order attached."));
    EXPECT_EQ(parts.at(1), file) << "the EDI file arrives whole";
    EXPECT_TRUE(mails.at(0).contains("filename=\"A100JOB_7.xfr\""));

    // The P&A notice goes only for glazed orders, its lines ending in CR LF.
    us.LabSendPandANotification = true;
    f.inp().jobnum = QStringLiteral("J7");
    f.inp().CustReference = QStringLiteral("CR1");
    // The order type is still 0. With the notice switched on, the EDI file is not mailed either,
    // so the count stays at 1.
    ASSERT_TRUE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    EXPECT_EQ(server.messages().size(), 1);
    // Order type 1 is a glazed order, so the notice goes out as the second message.
    f.inp().ordertypecode = QStringLiteral("1");
    ASSERT_TRUE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    ASSERT_EQ(server.messages().size(), 2);
    const QByteArray notice = server.messages().at(1);
    EXPECT_TRUE(notice.contains("Subject: P&A - A100 - J7 - CR1"));
    const QList<QByteArray> noticeparts = mailparts(notice);
    ASSERT_FALSE(noticeparts.isEmpty());
    EXPECT_TRUE(noticeparts.at(0).startsWith("P&A - A100 - J7 - CR1\r\nA100JOB_7.xfr"));
    // Guards against line ends written the wrong way round. A blank line would also contain this
    // pair, so the notice may not hold one.
    EXPECT_FALSE(noticeparts.at(0).contains("\n\r"));

    // A mail that cannot go out, and a folder that cannot be made, are failures.
    server.stop();
    // The server is gone but its address is still set, so the mail fails and makeedifile reports
    // the failure as its own.
    ASSERT_FALSE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    EXPECT_TRUE(edi.errormessage.contains(QStringLiteral("mail to lab@example.test failed")));
    us.LabSendPandANotification = false;
    // A plain file stands where the parent folder should be, so creating a folder below it fails
    // whatever the permissions are.
    ASSERT_TRUE(writebytestofile("a file", f.dir.filePath(QStringLiteral("blocker"))));
    us.LabAltEDIFolders = {f.dir.filePath(QStringLiteral("blocker/sub"))};
    EXPECT_FALSE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    EXPECT_TRUE(edi.errormessage.contains(QStringLiteral("copy to"))) << edi.errormessage.toStdString();
}

TEST(EdiFile, CopyAndMailFailuresSayWhy)
{
    testsupport::SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    enginefixture f;
    f.svorder();
    usersessiondefn &us = *f.engine->Usersessiondata;
    us.LabAltEDIFolders = {QStringLiteral("lab@example.test")};
    us.LabFromMail = QStringLiteral("orders@practice.test");
    const QString failed = QStringLiteral("mail to lab@example.test failed: ");
    TEDIobj edi;
    // Makes the file, expects failure and returns the text after the prefix up to the next
    // semicolon, as the message can list several failures. EXPECT is used because ASSERT returns
    // without a value and does not compile in a lambda that returns one.
    const auto reason = [&]() {
        EXPECT_FALSE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
        const qsizetype at = edi.errormessage.indexOf(failed);
        EXPECT_GE(at, 0) << edi.errormessage.toStdString();
        return at < 0 ? QString() : edi.errormessage.mid(at + failed.size()).section(QLatin1Char(';'), 0, 0);
    };
    // The file mailed, and the P&A notice of a glazed order, each without a server and to a server
    // that refuses the connection: four reasons, the two kinds told apart.
    for (const bool notice : {false, true}) {
        SCOPED_TRACE(notice);
        us.LabSendPandANotification = notice;
        f.inp().ordertypecode = notice ? QStringLiteral("1") : QStringLiteral("0");
        // An empty server name must be reported as a missing setting, without an attempt to
        // connect.
        us.Labsmtp.clear();
        const QString noserver = reason();
        EXPECT_EQ(noserver, QStringLiteral("Mail not sent: no mail server set"));
        // Once stopped, the server still gives its address, but nothing listens there, so the
        // connection is refused. The second pass stops it again.
        server.stop();
        us.Labsmtp = server.server();
        const QString refused = reason();
        EXPECT_TRUE(refused.startsWith(QStringLiteral("Mail not sent: "))) << refused.toStdString();
        // The rest of the text can differ between systems, so the test asks only that there is
        // some.
        EXPECT_GT(refused.size(), QStringLiteral("Mail not sent: ").size());
        EXPECT_NE(refused, noserver);
    }

    // A folder that cannot be made: the copy's own reason.
    us.LabSendPandANotification = false;
    ASSERT_TRUE(writebytestofile("a file", f.dir.filePath(QStringLiteral("blocker"))));
    us.LabAltEDIFolders = {f.dir.filePath(QStringLiteral("blocker/sub"))};
    EXPECT_FALSE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    // The message names the full path of the copy and then the copy's own reason; only the end of
    // the path is compared, as the temporary folder differs from run to run.
    EXPECT_TRUE(edi.errormessage.contains(QStringLiteral("/blocker/sub/A100JOB_7.xfr failed: Copy file ")))
        << edi.errormessage.toStdString();
}

// Format 6 puts a frame around the trace text while writing. These checks hold the maker to
// framing for the file alone, leaving the engine's trace as it was.
TEST(EdiFile, FormatSixFramesTheTraceForTheFileOnly)
{
    enginefixture f;
    f.progorder();
    usersessiondefn &us = *f.engine->Usersessiondata;
    us.LabEDIFileFormat = 6;
    const QStringList before = f.orderstate();
    TEDIobj edi;
    ASSERT_TRUE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us))
        << edi.errormessage.toStdString();
    EXPECT_TRUE(edi.edifilename.endsWith(QStringLiteral(".RXE")));
    const QByteArray first = readbytes(edi.edifilename);
    // The number 42 is padded to six digits in front of the framed trace.
    EXPECT_TRUE(first.contains("000042ZOMA "));
    EXPECT_EQ(f.orderstate(), before);
    // Had the first call left its frame in the engine, this one would frame the text again and the
    // two files would differ.
    ASSERT_TRUE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    EXPECT_EQ(readbytes(edi.edifilename), first) << "the framing does not pile up";
    EXPECT_EQ(f.orderstate(), before);

    // A user name holding edi:12 picks format 12; edi:x keeps the laboratory's.
    us.UserName = QStringLiteral("Practice edi:12");
    // The session format is still 6, so .ou1 can come only from the user name.
    ASSERT_TRUE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    EXPECT_TRUE(edi.edifilename.endsWith(QStringLiteral(".ou1")));
    us.UserName = QStringLiteral("Practice edi:x");
    // No number follows edi: here, so format 6 applies again.
    ASSERT_TRUE(edi.makeedifile(QStringLiteral("42"), QStringLiteral("2603091011"), us));
    EXPECT_TRUE(edi.edifilename.endsWith(QStringLiteral(".RXE")));
}

// Adds a wholesale list to the single vision order. The scope member is built before the
// constructor body changes the global list separator, and it is destroyed with the fixture.
struct wholesalefixture : enginefixture {
    FormatGlobalsScope formats;
    wholesalefixture()
    {
        // The wholesale lines below are separated by commas, so the separator must be a comma
        // whatever the machine's settings are.
        listseparatorcopy = QLatin1Char(',');
        svorder();
        inp().jobreference = QStringLiteral("WH-1");
        // The lines differ where writers must choose: the second has no name and the third no OPC
        // code.
        engine->wholesalelist = {QStringLiteral("P1,Smith,2,-2.00,0.50,70,F,Lens SV,OPC111,"),
                                 QStringLiteral("P2,,1,1.25,-0.25,65,R,Blank 1.5,OPC222,"),
                                 QStringLiteral("P3,Jones,1,-2.00,0.50,70,A,Lens A,,")};
    }
    // A starting name: the writers take the name by reference and may replace its extension or the
    // whole of it.
    QString given() const { return edifolder + QStringLiteral("order.cse"); }
};

// The last flag chooses the final name here; with false, as other tests show, the writers make
// hold files such as .holdcse. After each call the name holds what was written, so it is set
// afresh where the writer starts from it.
TEST(WholesaleFiles, FilesEqualTheirGoldenFilesAndReportTheirOutcome)
{
    wholesalefixture f;
    usersessiondefn &us = *f.engine->Usersessiondata;
    TEDIobj edi;
    QString name = f.given();
    ASSERT_TRUE(edi.makecsefile(QStringLiteral("42"), QStringLiteral("2603091011"), us, true, name));
    EXPECT_EQ(readbytes(name), golden(QStringLiteral("order.cse")));

    name = f.given();
    // Only the extension changes, from order.cse to order.checktxt.
    ASSERT_TRUE(edi.makelucasfile(QStringLiteral("42"), QStringLiteral("260309"), us, true, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("order.checktxt"));
    EXPECT_EQ(readbytes(name), golden(QStringLiteral("order.checktxt")));

    // The name is not set afresh because this writer builds its own from the account A100 and the
    // reference WH-1, with the hyphen replaced.
    ASSERT_TRUE(edi.makeopcfile(QStringLiteral("42"), QString(), QStringLiteral("A100"), us, true, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("A100WH_1.opc"));
    EXPECT_EQ(readbytes(name), golden(QStringLiteral("order.opc")));

    // One call writes four files, an F and an S pair of .csv and .body, and returns the name of
    // the F list. 0903 is the day and month, 42 the order number.
    ASSERT_TRUE(edi.makeczvwholesalefile(QStringLiteral("42"), QString(), us, true, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("F090342.csv"));
    for (const char *file : {"F090342.csv", "F090342.body", "S090342.csv", "S090342.body"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(readbytes(f.edifolder + QString::fromLatin1(file)), golden(QString::fromLatin1(file)));
    }
    // The same order again keeps its names; another order with the same number gets names of its own.
    ASSERT_TRUE(edi.makeczvwholesalefile(QStringLiteral("42"), QString(), us, true, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("F090342.csv"));
    // Changes the third field of the first line from 2 to 3. The content then differs from the
    // file already there, so the new one gets _2 and the old one must stay as it was.
    f.engine->wholesalelist[0].replace(QStringLiteral(",2,"), QStringLiteral(",3,"));
    ASSERT_TRUE(edi.makeczvwholesalefile(QStringLiteral("42"), QString(), us, true, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("F090342_2.csv"));
    EXPECT_EQ(readbytes(f.edifolder + QStringLiteral("F090342.csv")), golden(QStringLiteral("F090342.csv")));

    // This writer reads another layout: the line starts with L or F and the OPC code is the
    // seventh field, 111222 in the first line and empty in the second.
    f.engine->wholesalelist = {QStringLiteral("L,P1,Lens SV,70 -2.00,,2,111222,A1"),
                               QStringLiteral("F,P9,Frame,,,1,,B2")};
    name = f.given();
    ASSERT_TRUE(edi.makemaxfile(QStringLiteral("42"), QStringLiteral("260309"), us, true, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("order.ang"));
    EXPECT_EQ(readbytes(name), golden(QStringLiteral("order.ang")));
    // Without a numeric OPC code there is nothing to order: no file, and false.
    f.engine->wholesalelist = {QStringLiteral("F,P9,Frame,,,1,,B2")};
    name = f.edifolder + QStringLiteral("none.cse");
    EXPECT_FALSE(edi.makemaxfile(QStringLiteral("42"), QStringLiteral("260309"), us, true, name));
    EXPECT_FALSE(QFileInfo::exists(f.edifolder + QStringLiteral("none.ang")));
    // A folder that does not exist: false.
    name = f.dir.filePath(QStringLiteral("missing/x.cse"));
    // The writer does not create the folder, unlike the copies of makeedifile.
    EXPECT_FALSE(edi.makelucasfile(QStringLiteral("42"), QStringLiteral("260309"), us, true, name));
}

// Without an order number the writer draws one from a counter kept in the engine's files folder;
// without an account number the CSE writer asks for it.
TEST(WholesaleFiles, RecordCounterGivesOrderNumbersAndCseAccountPromptCanBeCancelled)
{
    wholesalefixture f;
    usersessiondefn &us = *f.engine->Usersessiondata;
    f.engine->wholesalelist = {QStringLiteral("L,P1,Lens SV,70 -2.00,,2,111222,A1")};
    TEDIobj edi;
    // Two calls with an empty number must draw 1 and then 2. Each number appears both in the file
    // name and at the start of the file.
    for (const char *expected : {"A1000001", "A1000002"}) {
        QString name = f.given();
        ASSERT_TRUE(edi.makemaxfile(QString(), QStringLiteral("260309"), us, false, name));
        // With the flag false the given name serves only for its folder; the rest is account,
        // order number and .holdang.
        EXPECT_EQ(name, f.edifolder + QStringLiteral("A100") + QString::fromLatin1(expected) +
                            QStringLiteral(".holdang"));
        EXPECT_TRUE(readbytes(name).startsWith(QByteArray(expected) + ','));
    }
    // Read back from disk to show that the counter outlives the call that raised it.
    EXPECT_EQ(platform::IniFile(f.dir.filePath(QStringLiteral("files/recno.txt")))
                  .readInteger(QStringLiteral("Data"), QStringLiteral("Recordid"), 0),
              2);

    f.inp().cusno.clear();
    int asked = 0;
    // Returning false means the user cancelled: the writer must give up after one question and
    // leave no file.
    edi.accountprompt = [&](QString &) {
        ++asked;
        return false;
    };
    QString name = f.given();
    EXPECT_FALSE(edi.makecsefile(QStringLiteral("42"), QStringLiteral("2603091011"), us, true, name));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(name));
    // A blank answer is not accepted, so the prompt comes back and gets B200. The empty list
    // afterwards proves that both answers were asked for.
    QStringList answers{QStringLiteral("  "), QStringLiteral("B200")};
    edi.accountprompt = [&](QString &answer) {
        answer = answers.takeFirst();
        return true;
    };
    ASSERT_TRUE(edi.makecsefile(QStringLiteral("42"), QStringLiteral("2603091011"), us, true, name));
    EXPECT_TRUE(answers.isEmpty());
    // The answer stands where the order's own account number would.
    EXPECT_TRUE(readbytes(name).startsWith("0,B200,42 WH-1,"));
}

TEST(WholesaleFiles, BulkSalesOrderOfTheCurrentOrderAndTheRoutesWithoutAFile)
{
    wholesalefixture f;
    usersessiondefn &us = *f.engine->Usersessiondata;
    f.inp().cusno = QStringLiteral("C100");
    f.inp().jobreference = QStringLiteral("J55");
    // The lines are uneven on purpose: two end after the seventh field, and the last has no name,
    // a quantity that is not a number, a signed power and a small r.
    f.engine->wholesalelist = {QStringLiteral("AB_CD,Smith,2,-2.25,-0.5,65,B,Stock lens"),
                               QStringLiteral("AB_CD,Smith,1,-2.25,0.75,65,R"),
                               QStringLiteral("XY,,x,+1,,70,r")};
    TEDIobj edi;
    const QString bulk = f.edifolder + QStringLiteral("bulk.xml");
    QString error;
    ASSERT_TRUE(edi.makeRhein_Bulkfile(QStringLiteral("42"), bulk, QStringLiteral("240315"), error, true));
    // The golden file is stored with LF, while the writer ends its lines with CR LF, so the
    // expected text is converted first.
    EXPECT_EQ(readbytes(bulk), golden(QStringLiteral("xml/rhein_bulk.xml")).replace("\n", "\r\n"));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(edi.makeRhein_Bulkfile(QStringLiteral("42"),
                                        f.edifolder + QStringLiteral("missing/bulk.xml"),
                                        QStringLiteral("240315"), error, true));

    // Taken after the bulk file is written, so any file added by the two routes below shows up as
    // a difference.
    const QStringList before = QDir(f.edifolder).entryList(QDir::Files);
    QString name = f.given();
    // This route reports false and leaves the name as it was given.
    EXPECT_FALSE(edi.makevisionwebfile(QStringLiteral("42"), QStringLiteral("260309"), us, true, name));
    EXPECT_EQ(name, f.given());
    QStringList urls{QStringLiteral("https://lab.example/order")}, names;
    // This one reports true although it writes nothing, so callers must look at the names to learn
    // whether there is a file.
    EXPECT_TRUE(edi.makedirectedifile(urls, us, names));
    EXPECT_EQ(urls, QStringList({"https://lab.example/order"}));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(QDir(f.edifolder).entryList(QDir::Files), before);
}

// Account, job and order numbers become parts of file names, so a path in them must not lead out
// of the EDI folder.
TEST(EdiNames, NamesFromOrderDataStayInTheirFolder)
{
    wholesalefixture f;
    usersessiondefn &us = *f.engine->Usersessiondata;
    // Each dot and slash becomes an underscore: the six characters of ../../ give six underscores
    // before ACC.
    f.inp().cusno = QStringLiteral("../../ACC");
    f.inp().jobnum = QStringLiteral("../J");
    TEDIobj edi;
    EXPECT_EQ(edi.GetEDIFilename(-1), f.edifolder + QStringLiteral("______ACCWH_1.xfr"));
    f.inp().SecondSupplier = true;
    us.LabEDIFileFormat2 = 1;
    // Four underscores stand before the J: one separates the job number, three replace its ../
    // characters.
    EXPECT_EQ(edi.GetEDIFilename(-1), f.edifolder + QStringLiteral("______ACCWH_1____J_2nd.xfr"));
    f.inp().SecondSupplier = false;

    // The hold files of the wholesale writers.
    QString name = f.given();
    // The order number passed as an argument is treated in the same way: ../42 becomes ___42.
    ASSERT_TRUE(edi.makecsefile(QStringLiteral("../42"), QStringLiteral("2603091011"), us, false, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("______ACC___42.holdcse"));
    f.engine->wholesalelist = {QStringLiteral("L,P1,Lens SV,70 -2.00,,2,111222,A1")};
    name = f.given();
    ASSERT_TRUE(edi.makemaxfile(QStringLiteral("../42"), QStringLiteral("260309"), us, false, name));
    EXPECT_EQ(name, f.edifolder + QStringLiteral("______ACC___42.holdang"));
}

TEST(WholesaleFiles, OrderTextsNeitherBreakLinesNorShiftFixedFields)
{
    wholesalefixture f;
    usersessiondefn &us = *f.engine->Usersessiondata;
    // CR and LF each become a space. The last character takes two UTF-16 units but must come out
    // as a single question mark, giving WH, two spaces, 1 and ?.
    f.inp().jobreference = QStringLiteral("WH\r\n1") + QString::fromUcs4(U"\U0001F600");
    f.engine->wholesalelist[0] = QStringLiteral("P1,Sm\nith,2,-2.00,0.50,70,F,Lens SV,OPC111,");
    TEDIobj edi;
    QString name = f.given();
    ASSERT_TRUE(edi.makecsefile(QStringLiteral("42"), QStringLiteral("2603091011"), us, true, name));
    const QList<QByteArray> cse = readbytes(name).split('\n');
    const QList<QByteArray> expected = golden(QStringLiteral("order.cse")).split('\n');
    // An equal number of lines shows that the line break in the name did not split a record.
    ASSERT_EQ(cse.size(), expected.size());
    EXPECT_TRUE(cse.at(0).startsWith("0,A100,42 WH  1?,")) << cse.at(0).toStdString();
    EXPECT_TRUE(cse.at(1).startsWith("5,1,Sm ith,2,")) << cse.at(1).toStdString();

    name = f.given();
    ASSERT_TRUE(edi.makelucasfile(QStringLiteral("42"), QStringLiteral("260309"), us, true, name));
    const QByteArray header = readbytes(name).split('\r').at(0);
    // The header has a fixed length, which the replaced characters must not change.
    EXPECT_EQ(header.size(), 274);
    // The reference fills 20 columns from 32: six characters and 14 spaces. The account must then
    // start at 52; a character counted twice would move it.
    EXPECT_EQ(header.mid(32, 20), QByteArray("WH  1?").leftJustified(20, ' '));
    EXPECT_EQ(header.mid(52, 4), QByteArray("A100"));
}

TEST(EdiMaker, TheEngineMakesItsMakerThroughTheOrderFilesLayer)
{
    // Must come before the engine is constructed, as the engine is expected to have its maker
    // straight after.
    installediobjmaker();
    QTemporaryDir dir;
    tQVLDatadefn engine(dir.path());
    ASSERT_TRUE(engine.ediobj);
    // Until a name has been asked for, the maker holds no format, which -1 stands for, and no file
    // name.
    EXPECT_EQ(engine.ediobj->Usefileformat, -1);
    EXPECT_FALSE(engine.ediobj->MakeLocalfile);
    EXPECT_TRUE(engine.ediobj->edifilename.isEmpty());
}

} // namespace
