// The web order intake over the laboratory's product files: web orders as a browser sends them,
// each compared with the fields, action codes and error text the key list gives for it.

#include "intakefixture.h"

#include "orderengine/intake/userparamkeys.h"
#include "orderengine/intake/weborderintake.h"

#include "foundation/fileroutines.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/order/inputdefn.h"
#include "tracedata/omafile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <string>

namespace
{

// One request and what the intake must make of it. Rows are filled by position, so one that needs
// a late member such as session has to spell out error, result and decoded before it. Keys in
// expected must exist in orderfields(); a field not listed is not compared, while actions, error
// and result are checked for every row.
struct webfixture {
    const char *name;
    const char *query; // as a browser sends it
    std::map<std::string, QString> expected;
    QStringList actions;
    QString error = {};
    bool result = true;
    // Handed to createfromuserparams as its last argument. When false, the values in the list
    // still carry their percent escapes, which is why some expected texts contain sequences such
    // as %20.
    bool decoded = false;
    // Changes the default session before the intake sees it. Left empty, the row runs with the
    // session as constructed.
    std::function<void(usersessiondefn &)> session = {};
};

// Base64 can contain '+', '/' and '='. Percent-encoding turns them into %2B, %2F and %3D, so the
// trace travels as one parameter value.
QString tracebase64()
{
    return QString::fromLatin1(vcatrace().toBase64().toPercentEncoding());
}

// Runs one request through a new intake and keeps what came out in the last... members, so that a
// test can look at files, parameters or shape after run() returns. The next run() overwrites them.
class WebIntake : public IntakeStore
{
protected:
    // Fills in the trace placeholders, splits the query into key=value strings, runs the intake
    // and compares the outcome. Order, session and intake are new for each call, but tmp is not,
    // so files written by one call are still there for the next one in the same test.
    void run(const webfixture &f)
    {
        SCOPED_TRACE(f.name);
        QString query = QString::fromUtf8(f.query);
        // This cannot damage the other placeholder, because "@TRACE@" does not occur inside
        // "@TRACE31@". It has to happen before the split, since the intake gets only the list.
        query.replace(QStringLiteral("@TRACE@"), tracebase64());
        query.replace(QStringLiteral("@TRACE31@"),
                      QString::fromLatin1(vcatrace(QStringLiteral("31.00")).toBase64().toPercentEncoding()));
        QStringList list = query.split(QLatin1Char('&'));
        QStringList actions;
        tInputdefn inp;
        usersessiondefn session;
        // Calling an empty std::function would throw, and most rows have none.
        if (f.session)
            f.session(session);
        tradiilist shape;
        QString error;
        tweborderintake intake(store);
        // Saved traces are later looked for in trace_files below this folder.
        intake.filesfolder = tmp.path() + QLatin1Char('/');
        const bool result = intake.createfromuserparams(list, actions, inp, session, shape, error, f.decoded);
        EXPECT_EQ(result, f.result);
        EXPECT_EQ(error, f.error);
        // Codes and their texts share one flat list, compared in order: "4" followed by "Invalid
        // Lens" is one event, and it appears twice when both eyes fail.
        EXPECT_EQ(actions, f.actions);
        for (const auto &[field, value] : f.expected) {
            // A misspelt field name ends this run here instead of letting at() throw. The last...
            // members then keep the values of an earlier run.
            ASSERT_TRUE(orderfields().count(field)) << field;
            EXPECT_EQ(orderfields().at(field)(inp), value) << field;
        }
        // Copied after the call because the intake writes to the list it is given; the Coat test
        // depends on seeing that change.
        lastlist = list;
        lastshape = shape;
        lastpath = inp.tracefilename;
    }
    // The order's trace file name after the last run: a full path when a trace was saved or found,
    // otherwise the name as the order holds it.
    QString lastpath;
    QStringList lastlist;
    tradiilist lastshape;
};

// The action list with code 1 alone. It does not mean success: a stock shape without its number
// gives the same list with a false result.
const QStringList one{QStringLiteral("1")};

// In a paired value ';' separates right from left and '~' repeats the right one: sph "-2.00;~"
// gives -2.00 for both eyes, and axis "90;80" gives 80 for the left. Result, error and actions
// vary independently: an unknown coat adds action 5 but leaves error empty and result true, while
// a coat the lens does not allow sets error, adds no action and also stays true.
TEST_F(WebIntake, BrowserOrdersBecomeTheOrdersTheKeyListGives)
{
    // The action list and the error carry this bare text; the order's own error fields add the
    // eye, and the code and description where given, as in "Right Invalid Lens XYZ Mystery".
    const QString invalidlens = QStringLiteral("Invalid Lens");
    // Some numbers worked through: near viewing adds -1.00 and 2.00 into a sphere of 1.00, empties
    // the add and takes the near PD of 30 as the PD. For the bifocal, inset 250 goes with near PDs
    // of 59.00 from 64, which is 5.00 less, and 29.50 from 32, which is 2.50 less. Order types are
    // translated as well: 2 becomes 11, 4 becomes 41 and an empty one becomes 0.
    const std::vector<webfixture> fixtures{
        {"a plain single-vision pair",
         "user=ACC1&Refer=JOB-1&OT=0&sph=-2.00%3B~&cyl=-0.50%3B-0.75&axis=90%3B80&Lens=SV15%3B~&Coat=HMC%3B~"
         "&pd=32%3B31.5&height=20%3B~",
         {{"cusno", "ACC1"},
          {"jobreference", "JOB-1"},
          {"ordertypecode", "0"},
          {"rsph", "-2.00"},
          {"lsph", "-2.00"},
          {"laxis", "80"},
          {"rlenscode", "SV15"},
          {"llenscode", "SV15"},
          {"rlensdescrip", "Single Vision 1.5"},
          {"rlensform", "1"},
          {"rrefindex", "1500"},
          {"rlensmat", "O"},
          {"rcoatdescrip", "Hard multi coat"},
          {"lcoatdescrip", "Hard multi coat"},
          {"rcoatform", "0"},
          {"lpd", "31.5"}},
         one},
        {"decimal commas stay as typed; a zero fraction leaves the diameter",
         "Lens=SV15&sph=-2%2C25%3B%2B1%2C50&dia=70%2C0%3B65%2C5&pd=32%2C5",
         {{"rsph", "-2,25"},
          {"lsph", "+1,50"},
          {"rphysicaldia", "70"},
          {"lphysicaldia", "65,5"},
          {"rpd", "32,5"}},
         one},
        {"dia 70.00 for both eyes",
         "Lens=SV15&sph=1.00&dia=70.00",
         {{"rphysicaldia", "70"}, {"lphysicaldia", "70"}},
         one},
        {"single keys are never decoded and keep the part before ;",
         "Lens=SV15&sph=1&Comment=Rush+order%3Bnot",
         {{"specins", "Rush+order%3Bnot"}},
         one},
        {"an already decoded list: a comment's second part after a blank first",
         "Lens=SV15&sph=1&Comment= ;second&Notes=call first",
         {{"specins", "second call first"}},
         one,
         {},
         true,
         true},
        {"order type 2 is remote edging", "OT=2", {{"ordertypecode", "11"}}, one},
        {"order type 3 is a library frame order, 7 stays 7", "OT=7", {{"ordertypecode", "7"}}, one},
        {"no order type is uncut", "OT=", {{"ordertypecode", "0"}}, one},
        {"a library frame of the catalogue with its shape",
         "Libframecode=FR1&Eye=52&DBL=18&Colourcode=BLK&Lens=SV15&sph=1",
         {{"shapesource", "3"},
          {"libframedescrip", "Aviator Black"},
          {"framea", "52"},
          {"frameb", "36"},
          {"framedbl", "18"},
          {"frametype", "Metal"},
          {"frametypecode", "1"}},
         {QStringLiteral("1"), QStringLiteral("2")}},
        {"a library frame that is not glazeable",
         "Libframecode=FR2&Eye=50&DBL=20&Colourcode=TOR",
         {{"libframedescrip", "Round Tortoise"}, {"framea", "50"}, {"frameb", "34"}},
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8")}},
        {"a library frame missing from the catalogue",
         "Libframecode=NOPE&Eye=50&DBL=20&Colourcode=X",
         {{"Frameerrlab", "Invalid Frame Frame not found NOPE 50 20 X"}, {"libframedescrip", "NOPE"}},
         {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("Invalid Frame not found NOPE 50 20 X"),
          QStringLiteral("2")},
         QStringLiteral("Invalid Frame Frame not found NOPE 50 20 X"),
         false},
        {"a library frame in a size the catalogue lacks",
         "Libframecode=FR1&Eye=60&DBL=18&Colourcode=BLK",
         {},
         {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("Invalid Not Matching Eye/DBL60 18 BLK "),
          QStringLiteral("2")},
         QStringLiteral("Invalid Frame Not Matching Eye/DBL60 18 BLK "),
         false},
        {"the practice's own frame is not looked up",
         "Libframecode=own-frame&FrameA=50&FrameB=30",
         {{"libframeeye", "50"}},
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8")}},
        {"a lens the catalogue lacks, both eyes",
         "sph=-1.00&Lens=XYZ&Lensdesc=Mystery",
         {{"rlenserrlab", "Right Invalid Lens XYZ Mystery"},
          {"llenserrlab", "Left Invalid Lens XYZ Mystery"},
          {"rlensdescrip", "XYZ Mystery"}},
         {QStringLiteral("1"), QStringLiteral("4"), invalidlens, QStringLiteral("4"), invalidlens},
         invalidlens,
         false},
        {"a coat the catalogue lacks leaves the result true",
         "sph=1&Lens=SV15&Coat=ZZZ",
         {{"coaterrlab", "Invalid Coat"}, {"rcoatcode", "ZZZ"}},
         {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("Invalid Coat")}},
        {"a tint the catalogue lacks",
         "sph=1&Lens=SV15&tint=PINK",
         {{"tinterrlab", "Invalid Tint PINK"}},
         {QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("Invalid Tint PINK")},
         QStringLiteral("Invalid Tint PINK"),
         false},
        {"a known tint keeps the typed description as the requested one",
         "sph=1&Lens=SV15&tint=BRN&tintdesc=Dark%20brown",
         {{"rtintdescrip", "Brown tint"}, {"rusertintdescrip", "Dark%20brown"}},
         one},
        {"a UV code the catalogue lacks",
         "sph=1&Lens=SV15&UV=UVX",
         {{"uverrlab", "Invalid UV"}},
         {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("Invalid UV")},
         QStringLiteral("Invalid UV UVX"),
         false},
        {"order type 41 raises nothing and takes the lens data given",
         "OT=4&sph=1&Lens=XYZ&tint=PINK&UV=UVX&Coat=ZZZ&Lensform=4&LensIndex=1670&LensMat=Glass",
         {{"ordertypecode", "41"},
          {"rlensform", "4"},
          {"llensform", "4"},
          {"rrefindex", "1670"},
          {"rlensmat", "G"}},
         one},
        {"a coat written into the lens code",
         "sph=1&Lens=SV15%2BHMC%3B~",
         {{"rlenscode", "SV15"},
          {"rcoatcode", "HMC"},
          {"lcoatcode", "HMC"},
          {"rcoatdescrip", "Hard multi coat"}},
         one},
        {"INCL in any case keeps the lens code whole",
         "sph=1&Lens=SV15%2BHMC&Coat=incl",
         {{"rlenscode", "SV15+HMC"}},
         {QStringLiteral("1"), QStringLiteral("4"), invalidlens, QStringLiteral("4"), invalidlens,
          QStringLiteral("5"), QStringLiteral("Invalid Coat")},
         invalidlens,
         false},
        {"a lens that allows no coat",
         "sph=1&Lens=NOAR&Coat=HMC",
         {{"rcoatdescrip", "Hard multi coat"}},
         one,
         QStringLiteral("Treatment not allowed")},
        {"a lens's required coat is taken when none is ordered",
         "sph=1&add=2.00&Lens=PRG16",
         {{"rcoatcode", "HMC"}, {"rcoatdescrip", "Hard multi coat"}},
         one},
        {"a bifocal's near PD from the range inset",
         "sph=1&add=2.00&Lens=BIF15&pd=64%3B32",
         {{"rdefinset", "250"}, {"rnearpd", "59.00"}, {"lnearpd", "29.50"}},
         one},
        {"near viewing on a single-vision lens",
         "sph=-1.00&add=2.00&pd=32&Nearpd=30&Lens=SV15&LensDistance=N",
         {{"rsph", "1.00"}, {"radd", ""}, {"rpd", "30.00"}, {"rnearpd", ""}},
         one},
        {"an add on a single-vision lens goes into the sphere",
         "sph=-1.00&add=1.00&pd=64&Lens=SV15",
         {{"rsph", "0.00"}, {"radd", "0.00"}, {"rpd", "30.00"}},
         one},
        {"no height and no add: height on the centre line",
         "sph=1&Lens=SV15&Htdir=2",
         {{"rht", "0"}, {"rboxht", "0"}, {"rhtdircode", "0"}},
         one},
        {"a right sphere without its own lens is dropped",
         "sph=-1.00%3B-2.00&axis=90&Lens=%3BSV15",
         {{"rsph", ""}, {"raxis", ""}, {"lsph", "-2.00"}, {"llenscode", "SV15"}},
         one,
         {},
         true,
         false,
         [](usersessiondefn &s) { s.Sphmeanslens = false; }},
        {"a right sphere without its own lens is an invalid lens when a sphere means a lens",
         "sph=-1.00%3B-2.00&Lens=%3BSV15",
         {{"rsph", "-1.00"}, {"rlenserrlab", "Right Invalid Lens "}},
         {QStringLiteral("1"), QStringLiteral("4"), invalidlens},
         invalidlens,
         false},
        {"a stock shape without its number",
         "Shapesource=1",
         {},
         one,
         QStringLiteral("Missing Shape number"),
         false},
        {"frame sizes with shape 0 select the own shape named after the frame",
         "Shapesource=1&Shapeno=0&FrameA=52&FrameB=36&Frame=Client%27s",
         {{"Shapeselected", "0"}, {"framename", "Client%27s"}, {"framea", "52"}, {"frameb", "36"}},
         one},
        {"bevel from the product's bevel code; express code 0 is no express delivery",
         "BZ=3&BM=1.5&XP=0&URG=1&BI=13",
         {{"bevelcode", "5"},
          {"bevelmm", "1.5"},
          {"ExpressDeliverycode", "0"},
          {"ExpressDelivery", "0"},
          {"urgentrequest", "1"},
          {"bevelincline", "1"}},
         one},
        {"free-form measurements join when no answer is given",
         "Panto=8&WKD=12&BVD=13%3B~&Mark=+",
         {{"freeformanswerstr", "Panto=8|WKD=12|BVD=13%3B~"}, {"Markingstr", "+"}},
         one},
        {"prism directions in capitals", "vprismdir=down%3Bup&vprism=1", {{"rvprismdir", "DOWN"}}, one},
        {"authorisation from the user when the lab needs one",
         "Auth=",
         {{"Authorisation", "PMS42"}},
         one,
         {},
         true,
         false,
         [](usersessiondefn &s) {
             // The row sends Auth empty, so the expected PMS42 can only come from the user id set
             // below.
             s.LabPMSIdRequired = true;
             s.UserPMSId = QStringLiteral("PMS42");
         }},
    };
    // Stops the test if the table has been cut down, since an empty or very short table would
    // otherwise pass unnoticed.
    ASSERT_GE(fixtures.size(), 20u);
    // A failed ASSERT inside run() leaves only that call, so the remaining rows are still tried.
    for (const webfixture &f : fixtures)
        run(f);
}

// The lens value decodes to "SV15+HMC;SV15": the right lens brings the coat HMC, the left brings
// none, and the Coat parameter itself is sent empty.
TEST_F(WebIntake, TheCoatCutFromTheLensIsWrittenBackToTheParameters)
{
    run({"coat in the lens code", "sph=1&Lens=SV15%2BHMC%3BSV15&Coat=", {{"rcoatcode", "HMC"}}, one});
    // "HMC;" is the pair with HMC for the right eye and nothing for the left, so the left eye does
    // not inherit the right one's coat.
    EXPECT_EQ(userparamvalue(lastlist, QStringLiteral("Coat")), QStringLiteral("HMC;"));
}

// Order type 2 saves the trace as a file, while the OT=0 runs here check only the fields read from
// it. All runs share one folder, so the checks on the first file come before later orders are
// sent.
TEST_F(WebIntake, ARemoteEdgingTraceIsWrittenToTheCustomersTraceFolder)
{
    // The query gives no frame sizes, so 52, 36 and 18.00 have to come from the trace.
    run({"a Base64 trace with order type 2",
         "user=ACC1&Refer=Job%2F7+A&OT=2&Tracedata=@TRACE@&Lens=SV15&sph=1",
         {{"framea", "52"},
          {"frameb", "36"},
          {"framedbl", "18.00"},
          {"ordertypecode", "11"},
          {"shapesource", "1"},
          {"Shapeselected", "99"}},
         one});
    // The reference "Job%2F7+A" (never decoded) becomes a safe file name, tagged as its own since
    // characters were replaced.
    const QStringList names = QDir(tmp.path() + QStringLiteral("/trace_files/ACC1")).entryList(QDir::Files);
    // Must be fatal, because names[0] below would be out of range on an empty list.
    ASSERT_EQ(names.size(), 1);
    // '%' and '+' each become '_', while the "2F" between them stays: "Job%2F7+A" turns into
    // "Job_2F7_A", followed by a dash and forty hex digits.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Job_2F7_A-[0-9a-f]{40}\\.oma$")).match(names[0]).hasMatch())
        << names[0].toStdString();
    const QString written = tmp.path() + QStringLiteral("/trace_files/ACC1/") + names.value(0);
    // Byte for byte, so the trace has survived percent-decoding and Base64 unchanged.
    EXPECT_EQ(loadfilebytes(written), vcatrace());
    // Has to be read before the next run() replaces lastshape.
    EXPECT_EQ(lastshape.readcount(), 36);

    // Only the bridge is dropped: 31.00 is over the limit and leaves framedbl empty, while the
    // width of 52 from the same trace is kept. The next run shows 18.00 getting through.
    run({"a trace's bridge beyond 30 mm counts as none",
         "OT=0&Tracedata=@TRACE31@",
         {{"framedbl", ""}, {"framea", "52"}},
         one});
    run({"a trace's bridge", "OT=0&Tracedata=@TRACE@", {{"framedbl", "18.00"}}, one});
    // Without a customer number there is no subfolder, so the file lies directly in trace_files.
    // "J9" needs no replaced characters and therefore gets no tag.
    run({"a trace without a customer number",
         "Refer=J9&OT=2&Tracedata=@TRACE@",
         {{"ordertypecode", "11"}},
         one});
    EXPECT_EQ(loadfilebytes(tmp.path() + QStringLiteral("/trace_files/J9.oma")), vcatrace());
}

// Each order's trace keeps its own file: orders without a reference, and references that differ only
// in characters a file name cannot hold. The same reference sent again replaces its own trace.
TEST_F(WebIntake, EveryRemoteEdgingTraceKeepsItsOwnShape)
{
    const QString folder = tmp.path() + QStringLiteral("/trace_files/ACC1/");
    struct sent {
        const char *reference;
        const char *trace;
    };
    // Neighbours mostly carry different traces, so an overwritten file shows up in its content.
    // "A.1" and "A_1" share the same trace; a clash between those two is caught only by the name
    // and count checks below.
    const sent orders[] = {{"", "@TRACE@"},      {"", "@TRACE31@"},    {"A/1", "@TRACE@"},
                           {"A.1", "@TRACE31@"}, {"A_1", "@TRACE31@"}, {"A1", "@TRACE@"}};
    QStringList paths;
    for (const sent &o : orders) {
        // The fixture stores a bare pointer into this array, so it must stay alive until run() has
        // returned.
        const QByteArray query = QByteArray("user=ACC1&OT=2&Refer=") + o.reference + "&Tracedata=" + o.trace;
        run({o.reference, query.constData(), {{"ordertypecode", "11"}}, one});
        // Names are collected in the order of the requests, so paths[i] belongs to orders[i].
        paths << QFileInfo(lastpath).fileName();
        EXPECT_EQ(loadfilebytes(lastpath),
                  QByteArray(o.trace) == "@TRACE@" ? vcatrace() : vcatrace(QStringLiteral("31.00")))
            << o.reference;
    }
    // Without a reference the files are numbered, so the second order does not replace the first.
    EXPECT_EQ(paths.mid(0, 2), (QStringList{"noreference-1.oma", "noreference-2.oma"}));
    // References made only of permitted characters keep their plain name, without a tag.
    EXPECT_EQ(paths.mid(4), (QStringList{"A_1.oma", "A1.oma"}));
    QStringList distinct = paths;
    // removeDuplicates() returns how many entries it removed, so 0 means all names differ. It
    // works on a copy because paths is still indexed below.
    EXPECT_EQ(distinct.removeDuplicates(), 0);
    // Hidden files are counted too, so a leftover whose name starts with a dot would also break
    // the six.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 6);
    // Every trace still holds the shape of its own order.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(loadfilebytes(folder + paths[i]),
                  QByteArray(orders[i].trace) == "@TRACE@" ? vcatrace() : vcatrace(QStringLiteral("31.00")))
            << paths[i].toStdString();

    // "A/1" again: its own file is replaced, no other.
    run({"A/1 again", "user=ACC1&OT=2&Refer=A/1&Tracedata=@TRACE31@", {{"ordertypecode", "11"}}, one});
    // The trace sent now differs from the first one for "A/1", yet the name is the same: it
    // follows from the reference, not from the content.
    EXPECT_EQ(QFileInfo(lastpath).fileName(), paths[2]);
    EXPECT_EQ(loadfilebytes(lastpath), vcatrace(QStringLiteral("31.00")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

// A refused name makes the result false and is quoted in the error exactly as received, still
// encoded in the first case and decoded in the second. For TraceID and Tracefilename the order's
// trace name also stays empty.
TEST_F(WebIntake, TraceNamesThatTryToLeaveTheirFolderAreRefused)
{
    run({"a customer number that climbs out of the trace folder",
         "user=..%2F..%2Fevil&Refer=J1&OT=2&Tracedata=@TRACE@&Lens=SV15&sph=1",
         {{"Traceerrlab", "Invalid file name ..%2F..%2Fevil"}},
         one,
         QStringLiteral("Invalid file name ..%2F..%2Fevil"),
         false});
    run({"a decoded customer number with separators",
         "user=../../evil&Refer=J1&OT=2&Tracedata=@TRACE@",
         {{"Traceerrlab", "Invalid file name ../../evil"}},
         one,
         QStringLiteral("Invalid file name ../../evil"),
         false,
         true});
    run({"a trace name with a folder",
         "TraceID=../../etc/passwd",
         {{"tracefilename", ""}},
         one,
         QStringLiteral("Invalid file name ../../etc/passwd"),
         false});
    run({"an absolute trace file name",
         "Tracefilename=/etc/passwd",
         {{"tracefilename", ""}},
         one,
         QStringLiteral("Invalid file name /etc/passwd"),
         false});
    // Nothing was written anywhere but the trace folder.
    QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories);
    // Goes through everything under tmp, the trace folder included: these orders must leave no
    // .oma file at all, while files of other kinds may exist.
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(file.endsWith(QLatin1String(".oma"))) << file.toStdString();
    }
    // From tmp/trace_files, "../../evil" would end up beside tmp itself, outside the tree searched
    // above, so that place is checked separately.
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/../evil")));
}

TEST_F(WebIntake, ATraceNameIsFoundInTheLibraryTraces)
{
    const QString path = tmp.path() + QStringLiteral("/user_files/acme/library_traces/LIBT1.oma");
    // Must succeed before the first order runs, otherwise the name could not be found and would
    // merely be kept, as in the second order.
    ASSERT_TRUE(writebytestofile(vcatrace(), path));
    // The bare name, without folder or extension, is replaced by the full path of the library
    // file.
    run({"a library trace by name", "TraceID=LIBT1", {{"tracefilename", path}}, one});
    // A name that matches no file is no error: the result stays true and the order keeps the name
    // as typed.
    run({"a name found nowhere is kept", "Tracefilename=OTHER", {{"tracefilename", "OTHER"}}, one});
}

} // namespace
