// The order engine's user parameters: orders from order URLs and the scan inbox, thumbnails of
// traces, the query text rebuilt, and names from the parameters kept inside the trace folders.

#include "intakefixture.h"

#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/intake/scaninbox.h"
#include "orderengine/intake/userparamkeys.h"
#include "orderengine/intake/weborderintake.h"

#include "common/testsupport.h"
#include "foundation/fileroutines.h"
#include "labdata/tables/qvluserdefn.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <memory>

namespace
{

class EngineParams : public IntakeStore
{
protected:
    void SetUp() override
    {
        IntakeStore::SetUp();
        engine = std::make_unique<tQVLDatadefn>(tmp.path());
        tdataobj &d = *engine->dataobj;
        d.filesfolder = store.filesfolder;
        d.Userfilesfolder = store.Userfilesfolder;
        d.UserGroupfilesfolder = store.UserGroupfilesfolder;
        d.UserFrameGroupfilesfolder = store.UserFrameGroupfilesfolder;
        d.Loadlenslist();
        d.LoadTreatlist();
    }
    struct outs {
        bool rlens = false, llens = false, frame = false, coat = false, tint = false, uv = false;
        QString rcode, lcode, rdesc, ldesc;
    };
    outs extract(const QStringList &params)
    {
        *engine->Usersessiondata->UserParams = params;
        outs o;
        engine->extractuserparams(200, 100, QString(), o.rlens, o.llens, o.frame, o.coat, o.tint, o.uv,
                                  o.rcode, o.lcode, o.rdesc, o.ldesc, false);
        return o;
    }
    // The same list through the web intake: the order it read and its error.
    struct webouts {
        tInputdefn inp;
        QString error;
    };
    webouts webintake(const QStringList &params)
    {
        QStringList list = params, actions;
        usersessiondefn session;
        tradiilist shape;
        webouts o;
        tweborderintake intake(store);
        intake.filesfolder = tmp.path() + QLatin1Char('/');
        intake.createfromuserparams(list, actions, o.inp, session, shape, o.error, false);
        return o;
    }
    QString inbox() const { return main() + QStringLiteral("inbox/"); }
    QString customer(const QString &cusno) const
    {
        return tmp.path() + QStringLiteral("/trace_files/") + cusno;
    }
    std::unique_ptr<tQVLDatadefn> engine;
};

struct enginefixture {
    const char *name;
    const char *query;
    std::map<std::string, QString> expected;
};

TEST_F(EngineParams, OrderUrlsBecomeTheOrdersTheKeyListGives)
{
    const QString ellipse = QString::fromLatin1(ellipseradii().toLatin1().toPercentEncoding());
    const enginefixture fixtures[] = {
        {"header, axis rules and the drop-ship address",
         "user=ACC1&Refer=Job%2017&OT=51&sph=-1.00%3B~&cyl=-0.50%3B0&axis=0%3B90&Lens=SV15%3B~&Coat=HMC&Ship="
         "&Drop_ShipID=DS9",
         {{"jobreference", "Job 17"},
          {"ordertypecode", "51"},
          {"raxis", "180"},
          {"laxis", "0"},
          {"rlenscode", "SV15"},
          {"rcoatdescrip", "Hard multi coat"},
          {"lcoatdescrip", "Hard multi coat"},
          {"Shipto", "DS9"}}},
        {"a deleted left lens clears the left prescription",
         "sph=-1.00%3B-2.00&cyl=-1%3B-1&pd=32%3B31&Lens=SV15%3BSV15&Lensdesc=%3Bdeleted",
         {{"lsph", ""}, {"lcyl", ""}, {"lpd", ""}, {"rsph", "-1.00"}, {"rpd", "32"}}},
        {"an SKU orders a library frame",
         "SKU=OPC123",
         {{"ordertypecode", "21"},
          {"NoValidationOnLoad", "1"},
          {"shapesource", "3"},
          {"LibFrameOPC", "OPC123"}}},
        {"frame sizes in whole millimetres, halves to even",
         "FrameA=52.5&FrameB=35.5&FrameDBL=0.4",
         {{"framea", "52"}, {"frameb", "36"}, {"framedbl", ""}}},
        {"heights off the half millimetre snap above the rim",
         "Radii=@R@&sph=1&height=2.30&Htdir=1&FrameA=52&FrameB=36&Shapesource=1",
         {{"rht", "20.50"},
          {"rhtdircode", "3"},
          {"lht", "20.50"},
          {"Shapeselected", "99"},
          {"framea", "52"}}},
        {"a left height close to the right one measured as the right one is",
         "sph=1&height=20.00%3B2.20&Htdir=3%3B1&FrameB=36",
         {{"lht", "20.00"}, {"lhtdircode", "3"}, {"lboxht", "20.00"}}},
        {"a coat cut from the lens code stands without a coat parameter",
         "sph=1&Lens=SV15%2BHMC",
         {{"rlenscode", "SV15"},
          {"rcoatcode", "HMC"},
          {"rcoatdescrip", "Hard multi coat"},
          {"lcoatcode", "HMC"}}},
        {"an unknown lens keeps the given texts as its description",
         "sph=1&Lens=XYZ&Lensdesc=Mystery",
         {{"rlensdescrip", "XYZ Mystery"}}},
        {"the shape source 5 frame with an effective diameter",
         "Shapesource=5&ED=55.5&FrameA=52&FrameB=36",
         {{"frameed", "56"}, {"shapesource", "5"}}},
    };
    for (const enginefixture &f : fixtures) {
        SCOPED_TRACE(f.name);
        engine->clearinputrec();
        QString query = QString::fromUtf8(f.query);
        query.replace(QStringLiteral("@R@"), ellipse);
        extract(query.split(QLatin1Char('&')));
        for (const auto &[field, value] : f.expected) {
            ASSERT_TRUE(orderfields().count(field)) << field;
            EXPECT_EQ(orderfields().at(field)(engine->inp), value) << field;
        }
    }
}

// The found lenses bring their range lines and their decentration data (fitting point and inset).
TEST_F(EngineParams, FoundLensesBringTheirRangeAndDecentrationData)
{
    struct Case {
        const char *name, *query;
        int rfitth, rfittv, rdefinset, lfitth, lfittv, ldefinset;
        const char *rangecode;
    };
    const Case cases[] = {
        {"each eye its own lens", "sph=1%3B1&Lens=BIF15%3BPRG16", 200, 400, 250, 200, 400, 200, "BIF15"},
        {"the same lens in both eyes", "sph=1%3B1&Lens=PRG16%3BPRG16", 200, 400, 200, 200, 400, 200, "PRG16"},
        {"only the left lens", "sph=%3B1&Lens=%3BBIF15", 0, 0, 0, 200, 400, 250, "BIF15"},
        {"a lens without ranges", "sph=1%3B1&Lens=SV15%3BSV15", 0, 0, 0, 0, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine->clearinputrec();
        engine->inprangedatalist = QStringList({QStringLiteral("stale")});
        const outs o = extract(QString::fromLatin1(c.query).split(QLatin1Char('&')));
        ASSERT_TRUE(o.rlens || o.llens);
        const tInputdefn &inp = engine->inp;
        EXPECT_EQ(inp.rfitth, c.rfitth);
        EXPECT_EQ(inp.rfittv, c.rfittv);
        EXPECT_EQ(inp.rdefinset, c.rdefinset);
        EXPECT_EQ(inp.lfitth, c.lfitth);
        EXPECT_EQ(inp.lfittv, c.lfittv);
        EXPECT_EQ(inp.ldefinset, c.ldefinset);
        EXPECT_FALSE(inp.ravailableonlyinfinished);
        ASSERT_EQ(engine->inprangedatalist.size(), c.rangecode ? 1 : 0);
        if (c.rangecode) {
            rangesdetaildefn r;
            r.rangesdecode(engine->inprangedatalist.first());
            EXPECT_EQ(r.incode, QString::fromLatin1(c.rangecode));
        }
    }
}

TEST_F(EngineParams, TheOutFlagsTellWhatWasFound)
{
    outs o = extract({QStringLiteral("sph=1"), QStringLiteral("Lens=SV15"), QStringLiteral("Coat=QQ"),
                      QStringLiteral("Tint=BRN"), QStringLiteral("UV=1")});
    EXPECT_TRUE(o.rlens);
    EXPECT_TRUE(o.llens);
    EXPECT_FALSE(o.coat);
    EXPECT_TRUE(o.tint);
    EXPECT_TRUE(o.uv);
    EXPECT_EQ(o.rcode, QStringLiteral("SV15"));
    EXPECT_EQ(engine->inp.rcoatdescrip, QStringLiteral("QQ "));
    EXPECT_EQ(engine->inp.rtintdescrip, QStringLiteral("Brown tint"));

    engine->clearinputrec();
    o = extract({QStringLiteral("sph=1"), QStringLiteral("Lens=SV15%3BXYZ")});
    EXPECT_TRUE(o.rlens);
    EXPECT_FALSE(o.llens);
    EXPECT_EQ(engine->inp.llensdescrip, QStringLiteral("XYZ "));

    engine->clearinputrec();
    o = extract({QStringLiteral("sph=1"), QStringLiteral("Lens=NOAR"), QStringLiteral("Coat=HMC")});
    EXPECT_TRUE(o.rlens);
    EXPECT_FALSE(o.coat) << "the lens allows no coat";
}

// The two readers map "OT" differently; both mappings are kept as they are.
TEST_F(EngineParams, OrderTypesMapAsEachReaderDoes)
{
    struct {
        const char *ot, *web, *engine;
    } const cases[] = {{"", "0", "31"},    {"0", "0", "0"},    {"1", "1", "1"},    {"2", "11", "11"},
                       {"11", "11", "11"}, {"3", "21", "21"},  {"21", "21", "21"}, {"4", "41", "41"},
                       {"41", "41", "41"}, {"51", "51", "51"}, {"7", "7", "7"},    {"x", "0", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ot);
        const QStringList list{QStringLiteral("OT=") + QString::fromLatin1(c.ot)};
        EXPECT_EQ(webintake(list).inp.ordertypecode, QString::fromLatin1(c.web));
        engine->clearinputrec();
        engine->inp.ordertypecode = QStringLiteral("31");
        extract(list);
        EXPECT_EQ(engine->inp.ordertypecode, QString::fromLatin1(c.engine));
    }
}

TEST_F(EngineParams, TheScanInboxSplitsOrderFilesAndTakesTheFirstOrderByName)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    ASSERT_TRUE(writebytestofile("user=B1&Refer=second\r\nuser=B2&Refer=third\r\n", inbox() + "b.filesurl"));
    ASSERT_TRUE(writebytestofile("user=A1&Refer=first%20one&sph=1&Lens=SV15\r\n", inbox() + "a.FILESURL"));
    extract({QStringLiteral("scanfile=1")});

    QStringList names = QDir(inbox()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"a-1.url", "b-1.url", "b-2.url"}));
    EXPECT_EQ(loadfilebytes(inbox() + "b-2.url"), QByteArray("user=B2&Refer=third\r\n"));
    EXPECT_TRUE(engine->Autoflags.ScanMode);
    EXPECT_EQ(engine->Autoflags.ScanFilename, inbox() + "a-1.url");
    EXPECT_EQ(*engine->Usersessiondata->UserParams,
              (QStringList{"user=A1", "Refer=first%20one", "sph=1", "Lens=SV15"}));
    EXPECT_EQ(engine->inp.cusno, QStringLiteral("A1"));
    EXPECT_EQ(engine->inp.jobreference, QStringLiteral("first one"));
    EXPECT_EQ(engine->inp.rlenscode, QStringLiteral("SV15"));
    EXPECT_TRUE(
        engine->QVLLoglist.join('\n').contains(QStringLiteral("Decode URL:") + inbox() + "a.FILESURL"));

    // Order files are split once per engine; the caller removes the order it took.
    ASSERT_TRUE(writebytestofile("user=C1\r\n", inbox() + "c.filesurl"));
    ASSERT_TRUE(QFile::remove(inbox() + "a-1.url"));
    extract({});
    EXPECT_TRUE(QFile::exists(inbox() + "c.filesurl"));
    EXPECT_EQ(engine->inp.cusno, QStringLiteral("B1"));
}

TEST_F(EngineParams, AnOrderTakesTheNextFreeNumber)
{
    ASSERT_TRUE(QDir().mkpath(inbox() + "b-2.url")); // a folder in the way of the second order
    ASSERT_TRUE(writebytestofile("user=B1\r\nuser=B2\r\n", inbox() + "b.filesurl"));
    extract({QStringLiteral("scanfile=1")});
    EXPECT_FALSE(QFile::exists(inbox() + "b.filesurl"));
    EXPECT_EQ(loadfilebytes(inbox() + "b-3.url"), QByteArray("user=B2\r\n"));
    EXPECT_EQ(engine->inp.cusno, QStringLiteral("B1"));
}

// The files of a folder (hidden ones too) by name: the orders waiting in an inbox, the traces of a
// customer.
QMap<QString, QByteArray> waiting(const QString &inbox)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(inbox).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        out.insert(name, loadfilebytes(inbox + name));
    return out;
}

// Scans the inbox of the files folder as the order library does: each order offered (its "user"
// value) in turn, removed once offered; with takeone only the first, left in place. Printed to out
// when given, an order a line as it is offered.
QStringList scanorders(const QString &folder, bool takeone, FILE *out = nullptr)
{
    tQVLDatadefn engine(folder);
    engine.dataobj->filesfolder = folder;
    *engine.Usersessiondata->UserParams = {QStringLiteral("scanfile=1")};
    QStringList offered;
    for (;;) {
        bool rlens, llens, frame, coat, tint, uv;
        QString rcode, lcode, rdesc, ldesc;
        engine.extractuserparams(200, 100, QString(), rlens, llens, frame, coat, tint, uv, rcode, lcode,
                                 rdesc, ldesc, false);
        if (engine.Autoflags.CloseRequest)
            break;
        offered << engine.findvaluefromuserparams(QStringLiteral("user"));
        if (out) {
            std::fprintf(out, "%s\n", qPrintable(offered.last()));
            std::fflush(out);
        }
        if (takeone)
            break;
        QFile::remove(engine.Autoflags.ScanFilename);
    }
    return offered;
}

// A scanner in a process of its own: "<files folder>|one" or "|all".
const bool scannerchild = testsupport::registerChild("scanner", [](const QString &argument) {
    const QStringList parts = argument.split(QLatin1Char('|'));
    scanorders(parts.value(0), parts.value(1) == QLatin1String("one"), stdout);
    return 0;
});

// Laboratories export their lists under fixed names: a later list never replaces an order of an
// earlier one that is still waiting.
TEST_F(EngineParams, AWaitingOrderIsNeverReplaced)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    ASSERT_TRUE(writebytestofile("user=B1\r\nuser=B2\r\n", inbox() + "b.filesurl"));
    extract({QStringLiteral("scanfile=1")});
    ASSERT_EQ(engine->Autoflags.ScanFilename, inbox() + "b-1.url");
    ASSERT_TRUE(QFile::remove(engine->Autoflags.ScanFilename)); // the caller took the first order

    // The next session finds a new list of the same name.
    ASSERT_TRUE(writebytestofile("user=B3\r\nuser=B4\r\n", inbox() + "b.filesurl"));
    engine->Autoflags.URLScan = false;
    extract({QStringLiteral("scanfile=1")});
    const QMap<QString, QByteArray> expected{
        {"b-1.url", "user=B3\r\n"}, {"b-2.url", "user=B2\r\n"}, {"b-3.url", "user=B4\r\n"}};
    EXPECT_EQ(waiting(inbox()), expected);
}

// A list whose second order cannot be written stays whole and leaves no order file or temporary
// behind; the next scan splits it all and offers each order once.
TEST_F(EngineParams, AListThatCannotBeSplitStaysWhole)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    const QByteArray list("user=B1\r\nuser=B2\r\nuser=B3\r\n");
    ASSERT_TRUE(writebytestofile(list, inbox() + "b.filesurl"));
    int orderwrites = 0;
    platform::setOpenHook([&](const QString &path, QIODevice::OpenMode mode) {
        static const QRegularExpression ordertemporary(QStringLiteral("/split-\\d+\\.[^/]*\\$\\$\\$$"));
        const bool order = path.startsWith(inbox()) && ordertemporary.match(path).hasMatch() &&
                           (mode & QIODevice::WriteOnly);
        return order && ++orderwrites == 2 ? int(platform::ErrorDiskFull) : 0;
    });
    extract({QStringLiteral("scanfile=1")});
    platform::setOpenHook({});
    EXPECT_EQ(orderwrites, 2);
    EXPECT_TRUE(engine->Autoflags.CloseRequest);
    EXPECT_EQ(waiting(inbox()), (QMap<QString, QByteArray>{{"b.filesurl", list}}));

    engine->Autoflags = {};
    extract({QStringLiteral("scanfile=1")});
    EXPECT_EQ(engine->inp.cusno, QStringLiteral("B1"));
    const QMap<QString, QByteArray> expected{
        {"b-1.url", "user=B1\r\n"}, {"b-2.url", "user=B2\r\n"}, {"b-3.url", "user=B3\r\n"}};
    EXPECT_EQ(waiting(inbox()), expected);
}

// A list that cannot be committed after its orders got their files (here its journal's name is
// taken) takes those files out again: the orders stay in the list only.
TEST_F(EngineParams, AListThatCannotBeCommittedTakesItsOrderFilesOutAgain)
{
    ASSERT_TRUE(QDir().mkpath(inbox() + "aaaaaaaa.split/x"));
    const QByteArray list("user=B1\r\nuser=B2\r\n");
    ASSERT_TRUE(writebytestofile(list, inbox() + "b.filesurl"));
    platform::setRandomSource([](int) { return 0; });
    extract({QStringLiteral("scanfile=1")});
    platform::setRandomSource({});
    EXPECT_TRUE(
        engine->QVLLoglist.join('\n').contains(QStringLiteral("Cannot write ") + inbox() + "b.filesurl"));
    EXPECT_EQ(waiting(inbox()), (QMap<QString, QByteArray>{{"b.filesurl", list}}));

    ASSERT_TRUE(QDir(inbox() + "aaaaaaaa.split").removeRecursively());
    EXPECT_EQ(scanorders(main(), false), (QStringList{"B1", "B2"}));
}

// Two scans of one inbox in one process: the order one holds is not the other's.
TEST_F(EngineParams, AnOrderOneScanHoldsIsNotTakenByAnother)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    ASSERT_TRUE(writebytestofile("user=B1\r\nuser=B2\r\n", inbox() + "b.filesurl"));
    extract({QStringLiteral("scanfile=1")});
    ASSERT_EQ(engine->inp.cusno, QStringLiteral("B1"));
    EXPECT_EQ(scanorders(main(), true), QStringList{"B2"});
    EXPECT_EQ(engine->Autoflags.ScanFilename, inbox() + "b-1.url");
    ASSERT_TRUE(QFile::remove(engine->Autoflags.ScanFilename));
    extract({});
    EXPECT_EQ(engine->inp.cusno, QStringLiteral("B2"));
}

// The file operations that touch the inbox, from an strace log of a scan (-f -y): each as the call's
// name and its number among that process's calls of that name, as strace counts them for an injection.
QList<std::pair<QString, int>> inboxoperations(const QString &logfile, const QString &box)
{
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)$"));
    QMap<QString, int> counts;
    QList<std::pair<QString, int>> found;
    QString scanner;
    for (const QByteArray &raw : readfilebytes(logfile).split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        const QString pid = m.captured(1), call = m.captured(2);
        const int n = ++counts[pid + QLatin1Char(' ') + call];
        if (!m.captured(3).contains(box))
            continue;
        if (scanner.isEmpty())
            scanner = pid;
        if (pid == scanner)
            found.append({call, n});
    }
    return found;
}

// A scanner ("one": it takes the first order and leaves it in place) on the files folder, in a process
// of its own under strace with the arguments; false when it did not end normally.
bool tracedscan(const QString &folder, const QStringList &tracing)
{
    EXPECT_TRUE(QDir().mkpath(folder + "/tmp"));
    QProcess child;
    testsupport::startChild(
        child, "scanner", folder + QStringLiteral("|one"),
        QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("TMPDIR=") + folder + "/tmp",
                    // The leak check cannot run in a traced process.
                    QStringLiteral("ASAN_OPTIONS=detect_leaks=0"), QStringLiteral("/usr/bin/strace"),
                    QStringLiteral("-f"), QStringLiteral("-qq")} +
            tracing);
    EXPECT_TRUE(child.waitForFinished(60000));
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// The inbox of a split that may be cut: an order waiting, and a list of four orders with a blank line.
const QStringList splitorders{"A1", "B1", "B2", "B3", "B4"};
void writesplitinbox(const QString &folder)
{
    const QString box = folder + QStringLiteral("/inbox/");
    EXPECT_TRUE(QDir().mkpath(box));
    EXPECT_TRUE(writebytestofile("user=A1\r\n", box + "a-1.url"));
    EXPECT_TRUE(writebytestofile("user=B1\r\nuser=B2\r\n\r\nuser=B3\r\nuser=B4\r\n", box + "b.filesurl"));
}

// The next scan, an hour and more later, when what a cut split wrote counts as stale: every order is
// offered once, and nothing else is left in the inbox.
void rescanlater(const QString &folder, const QStringList &orders)
{
    platform::FakeClock later(QDateTime::currentDateTime().addSecs(2 * staletempage));
    const platform::ClockOverride clock(later);
    QStringList offered = scanorders(folder, false);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered.join(QLatin1Char(' ')).toStdString(), orders.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(QDir(folder + QStringLiteral("/inbox"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "");
}

// A list killed at every file operation of its split, in a process of its own (each order's temporary
// written, all synced, the commit, each order placed, the journal deleted), leaves each order in
// exactly one place: the next scan offers every order once and leaves nothing else in the inbox.
TEST_F(EngineParams, AListSplitKilledAtAnyStepOffersEachOrderOnce)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    const QString calls = QStringLiteral("write,syncfs,rename,renameat,renameat2,unlink,unlinkat");
    const QString record = tmp.path() + QStringLiteral("/record");
    writesplitinbox(record);
    ASSERT_TRUE(
        tracedscan(record, {QStringLiteral("-y"), QStringLiteral("-e"), QStringLiteral("trace=") + calls,
                            QStringLiteral("-o"), record + QStringLiteral(".log")}));
    rescanlater(record, splitorders);
    const QList<std::pair<QString, int>> operations =
        inboxoperations(record + QStringLiteral(".log"), record + QStringLiteral("/inbox"));
    // The list's name and at least four temporaries, the sync, the commit, four orders placed, the
    // journal deleted.
    ASSERT_GE(operations.size(), 12) << readfilebytes(record + QStringLiteral(".log")).toStdString();
    for (const auto &[call, n] : operations) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(call).arg(n).toStdString());
        const QString folder = tmp.path() + QStringLiteral("/kill-%1-%2").arg(call).arg(n);
        writesplitinbox(folder);
        EXPECT_FALSE(
            tracedscan(folder, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n)}));
        rescanlater(folder, splitorders);
    }
}

// The number strace gives the which-th rename into the inbox of a scan of folder, among that process's
// renames (what an injection counts); -1 when there are fewer.
int inboxrename(const QString &folder, int which)
{
    const QString log = folder + QStringLiteral(".log");
    EXPECT_TRUE(tracedscan(folder, {QStringLiteral("-y"), QStringLiteral("-e"),
                                    QStringLiteral("trace=renameat2"), QStringLiteral("-o"), log}));
    int seen = 0;
    for (const auto &[call, n] : inboxoperations(log, folder + QStringLiteral("/inbox")))
        if (call == QLatin1String("renameat2") && ++seen == which)
            return n;
    return -1;
}

// The files of an inbox whose names match the pattern.
QStringList inboxfiles(const QString &folder, const QString &pattern)
{
    const QRegularExpression match(pattern);
    return QDir(folder + QStringLiteral("/inbox"))
        .entryList(QDir::Files | QDir::Hidden, QDir::Name)
        .filter(match);
}

// Every file of the inbox last written two hours ago: what is left there counts as stale.
void ageinbox(const QString &folder)
{
    const QString box = folder + QStringLiteral("/inbox/");
    const QDateTime then = QDateTime::currentDateTime().addSecs(-2 * staletempage);
    for (const QString &name : QDir(box).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(box + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << name.toStdString();
        ASSERT_TRUE(file.setFileTime(then, QFileDevice::FileModificationTime)) << name.toStdString();
    }
}

// An order's place refused after its list was committed (a failed rename, not a kill) leaves the journal
// and the orders not yet placed; a later split that cannot place them either leaves them too, stale as
// they are (the sweep is not for committed orders); the split after that places each order once.
TEST_F(EngineParams, OrdersOfAnUnfinishedJournalWaitUntilTheyArePlaced)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    const QString record = tmp.path() + QStringLiteral("/record"), box = tmp.path() + QStringLiteral("/box");
    writesplitinbox(record);
    writesplitinbox(box);
    const QString journal = QStringLiteral("^[a-z0-9]{8}\\.split$");
    const QString orderswaiting = QStringLiteral("^split-\\d+\\.[a-z0-9]{8}\\.\\$\\$\\$$");
    auto refuse = [](int n) {
        return QStringList{QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                           QStringLiteral("inject=renameat2:error=EIO:when=%1").arg(n)};
    };

    // The commit, the first order placed, the second one's place refused.
    const int second = inboxrename(record, 3);
    ASSERT_GT(second, 0) << readfilebytes(record + QStringLiteral(".log")).toStdString();
    EXPECT_TRUE(tracedscan(box, refuse(second)));
    EXPECT_EQ(inboxfiles(box, journal).size(), 1);
    EXPECT_EQ(inboxfiles(box, orderswaiting).size(), 3);
    EXPECT_EQ(loadfilebytes(box + QStringLiteral("/inbox/b-1.url")), QByteArray("user=B1\r\n"));

    // Two hours later the first place the split tries is refused again.
    ASSERT_TRUE(QDir(record).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(record + QStringLiteral("/inbox")));
    for (const QString &name : QDir(box + QStringLiteral("/inbox")).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(
            QFile::copy(box + QStringLiteral("/inbox/") + name, record + QStringLiteral("/inbox/") + name));
    ageinbox(record);
    ageinbox(box);
    const int again = inboxrename(record, 1);
    ASSERT_GT(again, 0) << readfilebytes(record + QStringLiteral(".log")).toStdString();
    EXPECT_TRUE(tracedscan(box, refuse(again)));
    EXPECT_EQ(inboxfiles(box, journal).size(), 1);
    EXPECT_EQ(inboxfiles(box, orderswaiting).size(), 3);

    rescanlater(box, splitorders);
}

// Two scanners started at once on one inbox: one splits the list, both take orders, and each of the
// 300 orders is offered once.
TEST_F(EngineParams, TwoScannersOfferEachOrderOnce)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    QByteArray list;
    QStringList orders;
    for (int i = 1; i <= 300; ++i) {
        orders << QStringLiteral("O%1").arg(i, 3, 10, QLatin1Char('0'));
        list += "user=" + orders.last().toLatin1() + "\r\n";
    }
    ASSERT_TRUE(writebytestofile(list, inbox() + "b.filesurl"));
    QProcess first, second;
    testsupport::startChild(first, "scanner", main() + QStringLiteral("|all"));
    testsupport::startChild(second, "scanner", main() + QStringLiteral("|all"));
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    ASSERT_EQ(first.exitCode(), 0);
    ASSERT_EQ(second.exitCode(), 0);
    QStringList offered = QString::fromLatin1(first.readAllStandardOutput() + second.readAllStandardOutput())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered.join(QLatin1Char(' ')).toStdString(), orders.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(QDir(inbox()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A list may have any name the file system holds, up to its 255 bytes (in UTF-8): it is split, and each
// of its orders is offered once under the list's name.
TEST_F(EngineParams, AListOfAnyNameTheFileSystemHoldsIsSplit)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    const QString suffix = QStringLiteral(".filesurl");
    const QStringList bases{QString(232, QLatin1Char('a')), QString(240, QLatin1Char('b')),
                            QString(246, QLatin1Char('c')),
                            QString(122, QChar(0x00e9)) + QStringLiteral("dd")}; // two bytes a letter
    QStringList orders;
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < bases.size(); ++i) {
        const QString list = bases[i] + suffix;
        SCOPED_TRACE(QFile::encodeName(list).size());
        ASSERT_GE(QFile::encodeName(list).size(), 241);
        ASSERT_LE(QFile::encodeName(list).size(), 255);
        QByteArray lines;
        for (int n = 1; n <= 2; ++n) {
            const QString order = QStringLiteral("L%1O%2").arg(i).arg(n);
            orders << order;
            lines += "user=" + order.toLatin1() + "\r\n";
            expected.insert(bases[i] + QStringLiteral("-%1.url").arg(n), "user=" + order.toLatin1() + "\r\n");
        }
        ASSERT_TRUE(writebytestofile(lines, inbox() + list));
    }
    ASSERT_TRUE(QFile::exists(inbox() + bases.last() + suffix)) << "the file system takes the longest name";
    splitscanlists(inbox(), [](const QString &) {});
    EXPECT_EQ(waiting(inbox()), expected);
    QStringList offered = scanorders(main(), false);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, orders);
    EXPECT_EQ(QDir(inbox()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A split an earlier version committed and did not finish (its journal and temporaries named after the
// list) is finished by the next scan: its orders are offered once each.
TEST_F(EngineParams, ASplitAnEarlierVersionLeftIsFinished)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    ASSERT_TRUE(writebytestofile("user=B1\r\nuser=B2\r\nuser=B3\r\n", inbox() + "b.filesurl.abcdefgh.split"));
    ASSERT_TRUE(writebytestofile("user=B1\r\n", inbox() + "b-1.url"));
    ASSERT_TRUE(writebytestofile("user=B2\r\n", inbox() + "b.filesurl.2.abcdefgh.$$$"));
    ASSERT_TRUE(writebytestofile("user=B3\r\n", inbox() + "b.filesurl.3.abcdefgh.$$$"));
    splitscanlists(inbox(), [](const QString &) {});
    const QMap<QString, QByteArray> expected{
        {"b-1.url", "user=B1\r\n"}, {"b-2.url", "user=B2\r\n"}, {"b-3.url", "user=B3\r\n"}};
    EXPECT_EQ(waiting(inbox()), expected);
}

// The process strace stopped with SIGSTOP, from its log (a line "<pid> --- stopped by SIGSTOP ---");
// 0 when none stopped within a minute.
qint64 stoppedtracee(const QString &log)
{
    static const QRegularExpression stopped(QStringLiteral("^(\\d+) +--- stopped by SIGSTOP ---$"),
                                            QRegularExpression::MultilineOption);
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(10)) {
        const QRegularExpressionMatch match = stopped.match(QString::fromLatin1(readfilebytes(log)));
        if (match.hasMatch())
            return match.captured(1).toLongLong();
    }
    return 0;
}

// A scanner that locked an order file whose name went to another file meanwhile (its order taken and
// removed by another scanner, and a new order placed under the freed name) lets that lock go: the new
// order is offered once, by one scanner, and the taken one never again.
TEST_F(EngineParams, AnOrderPlacedUnderAFreedNameIsTakenOnce)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    ASSERT_TRUE(QDir().mkpath(inbox()));
    const QString first = inbox() + QStringLiteral("b-1.url");
    ASSERT_TRUE(writebytestofile("user=OLD\r\n", first));
    // The scanner stops once it holds the lock on the file, before it looks at the name again.
    const QString log = tmp.path() + QStringLiteral("/scanner.log");
    QProcess scanner;
    testsupport::startChild(scanner, "scanner", main() + QStringLiteral("|one"),
                            {QStringLiteral("/usr/bin/env"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
                             QStringLiteral("/usr/bin/strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                             QStringLiteral("-o"), log, QStringLiteral("-P"), first, QStringLiteral("-e"),
                             QStringLiteral("trace=flock"), QStringLiteral("-e"),
                             QStringLiteral("inject=flock:signal=STOP")});
    ASSERT_TRUE(scanner.waitForStarted(10000));
    const qint64 tracee = stoppedtracee(log);
    ASSERT_GT(tracee, 0) << scanner.readAllStandardError().toStdString();

    // Meanwhile another scanner took the order and a new list's order got the freed name.
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(writebytestofile("user=NEW\r\n", inbox() + QStringLiteral("b.filesurl")));
    splitscanlists(inbox(), [](const QString &) {});
    ASSERT_EQ(loadfilebytes(first), QByteArray("user=NEW\r\n"));
    ASSERT_EQ(::kill(pid_t(tracee), SIGCONT), 0);
    ASSERT_TRUE(scanner.waitForFinished(60000));
    EXPECT_EQ(scanner.exitCode(), 0) << scanner.readAllStandardError().toStdString();

    const QStringList held =
        QString::fromLatin1(scanner.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(held + scanorders(main(), false), QStringList{QStringLiteral("NEW")});
}

TEST_F(EngineParams, AnEmptyInboxEndsScanning)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    extract({QStringLiteral("scanfile=1"), QStringLiteral("user=X")});
    EXPECT_TRUE(engine->Usersessiondata->UserParams->isEmpty());
    EXPECT_FALSE(engine->Autoflags.ScanMode);
    EXPECT_TRUE(engine->Autoflags.CloseRequest);
    EXPECT_TRUE(engine->QVLLoglist.join('\n').contains(QStringLiteral("No files ")));
}

TEST_F(EngineParams, ATraceGivesA110By110ThumbnailAndIsWrittenForTheCustomer)
{
    const QString trace = QString::fromLatin1(vcatrace().toBase64().toPercentEncoding());
    extract({QStringLiteral("user=ACC1"), QStringLiteral("Refer=J7"), QStringLiteral("Tracedata=") + trace});
    const QString picture = engine->omafile->omajpegfilename;
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_TRUE(picture.startsWith(store.Userfilesfolder + QStringLiteral("__TMPSelected")));
    QImage image;
    ASSERT_TRUE(image.load(picture, "JPEG"));
    EXPECT_EQ(image.size(), QSize(110, 110));
    const QString written = customer(QStringLiteral("ACC1")) + QStringLiteral("/J7.oma");
    EXPECT_EQ(engine->inp.tracefilename, written);
    EXPECT_EQ(loadfilebytes(written), vcatrace());
    EXPECT_EQ(engine->inp.framea, QStringLiteral("52"));
    EXPECT_EQ(engine->inp.frameb, QStringLiteral("36"));
    EXPECT_EQ(engine->inp.framedbl, QStringLiteral("18"));
    EXPECT_EQ(engine->inp.shapesource, QStringLiteral("2"));
}

// An order's thumbnail that cannot be written under its name (something else holds the name) is not
// taken from another name: the order has no picture, the session log says so, and no picture is left
// in the user's folder under a name of its own. On each road that draws one: trace data, a trace id.
TEST_F(EngineParams, AThumbnailThatCannotBeWrittenIsNamedInTheLogAndTakenFromNowhereElse)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45)));
    platform::ClockOverride guard(clock);
    const QString selected = store.Userfilesfolder + QStringLiteral("__TMPSelected140709.jpg");
    ASSERT_TRUE(QDir().mkpath(customer(QStringLiteral("ACC1"))));
    ASSERT_TRUE(writebytestofile(vcatrace(), customer(QStringLiteral("ACC1")) + QStringLiteral("/T1.oma")));
    const struct {
        const char *name;
        QStringList params;
        QString picture;
    } roads[] = {
        {"trace data",
         {QStringLiteral("user=ACC1"), QStringLiteral("Refer=J7"),
          QStringLiteral("Tracedata=") + QString::fromLatin1(vcatrace().toBase64().toPercentEncoding())},
         selected},
        {"a trace id", {QStringLiteral("user=ACC1"), QStringLiteral("TraceID=T1")}, selected},
        {"a library frame",
         {QStringLiteral("user=ACC1"), QStringLiteral("Libframecode=FR1"), QStringLiteral("Eye=52"),
          QStringLiteral("DBL=18"), QStringLiteral("Colourcode=BLK")},
         store.Userfilesfolder + engine->Usersessiondata->UniqueWorkfileid + QStringLiteral("FR15218.jpg")},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(QDir().mkpath(road.picture));
        engine->clearinputrec();
        engine->QVLLoglist.clear();
        extract(road.params);
        EXPECT_EQ(engine->inp.framea, QStringLiteral("52"));
        EXPECT_EQ(engine->omafile->omajpegfilename.toStdString(), "");
        EXPECT_EQ(engine->QVLLoglist.filter(QStringLiteral("Not saved: ") + road.picture).size(), 1)
            << engine->QVLLoglist.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(QDir(store.Userfilesfolder).entryList({QStringLiteral("*.jpg")}, QDir::Files).join(' ').toStdString(),
                  "");
    }
}

TEST_F(EngineParams, ATraceIdIsLoadedFromTheCustomerOrTheDebugFolder)
{
    ASSERT_TRUE(QDir().mkpath(customer(QStringLiteral("ACC1"))));
    ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/debug")));
    ASSERT_TRUE(writebytestofile(vcatrace(), customer(QStringLiteral("ACC1")) + QStringLiteral("/T 1.oma")));
    extract({QStringLiteral("user=ACC1"), QStringLiteral("TraceID=T 1")});
    EXPECT_EQ(engine->inp.tracefilename, QStringLiteral("T 1.oma"));
    EXPECT_EQ(engine->inp.framea, QStringLiteral("52"));
    QImage image;
    ASSERT_TRUE(image.load(engine->omafile->omajpegfilename, "JPEG"));
    EXPECT_EQ(image.size(), QSize(110, 110));

    // Found only in the debug folder: copied into the customer's folder under its own name.
    engine->clearinputrec();
    engine->Tracedebugfolder = tmp.path() + QStringLiteral("/debug");
    ASSERT_TRUE(writebytestofile(vcatrace(QStringLiteral("17.00")), engine->Tracedebugfolder + "/T2.oma"));
    extract({QStringLiteral("user=ACC2"), QStringLiteral("TraceID=T2")});
    EXPECT_EQ(engine->inp.framedbl, QStringLiteral("17"));
    EXPECT_EQ(loadfilebytes(customer(QStringLiteral("ACC2")) + QStringLiteral("/T2.oma")),
              vcatrace(QStringLiteral("17.00")));
}

TEST_F(EngineParams, TraceNamesThatTryToLeaveTheirFolderAreRefused)
{
    // A trace the traversal would reach, outside every trace folder.
    ASSERT_TRUE(writebytestofile(vcatrace(), tmp.path() + QStringLiteral("/secret.oma")));
    ASSERT_TRUE(QDir().mkpath(customer(QStringLiteral("ACC1"))));
    const QString trace = QString::fromLatin1(vcatrace().toBase64());
    struct {
        const char *what;
        QStringList params;
    } const cases[] = {
        {"TraceID", {"user=ACC1", "TraceID=../../secret"}},
        {"Tracefilename", {"user=ACC1", "Tracefilename=.."}},
        {"customer number", {"user=../..", "TraceID=secret"}},
        {"customer number writing a trace", {"user=../x", "Refer=J1", "Tracedata=" + trace}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        engine->clearinputrec();
        engine->omafile->clear();
        extract(c.params);
        EXPECT_TRUE(engine->inp.Traceerrlab.startsWith(QStringLiteral("Invalid file name ")))
            << engine->inp.Traceerrlab.toStdString();
        EXPECT_NE(engine->inp.tracefilename, tmp.path() + QStringLiteral("/secret.oma"));
        EXPECT_FALSE(engine->omafile->omadatafilename.endsWith(QLatin1String("secret.oma")));
    }
    QDirIterator it(tmp.path(), {QStringLiteral("*.oma")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext())
        found << it.next();
    EXPECT_EQ(found, QStringList{tmp.path() + QStringLiteral("/secret.oma")});
}

// A trace file name with a folder part is looked for by its file name in the customer's folder, and
// nowhere else.
TEST_F(EngineParams, ATraceFileNameIsTakenFromTheCustomersFolder)
{
    ASSERT_TRUE(
        writebytestofile(vcatrace(QStringLiteral("17.00")), tmp.path() + QStringLiteral("/secret.oma")));
    ASSERT_TRUE(QDir().mkpath(customer(QStringLiteral("ACC1"))));
    ASSERT_TRUE(writebytestofile(vcatrace(), customer(QStringLiteral("ACC1")) + QStringLiteral("/T3.oma")));
    for (const char *name : {"T3.oma", "some/folder/T3.oma", "..\\..\\T3", "/T3.oma"}) {
        SCOPED_TRACE(name);
        engine->clearinputrec();
        engine->omafile->clear();
        extract({QStringLiteral("user=ACC1"), QStringLiteral("Tracefilename=") + QLatin1String(name)});
        EXPECT_EQ(engine->inp.Traceerrlab, QString());
        EXPECT_EQ(engine->inp.tracefilename, QStringLiteral("T3.oma"));
        EXPECT_EQ(engine->inp.framedbl, QStringLiteral("18"));
    }
    engine->clearinputrec();
    engine->omafile->clear();
    extract({QStringLiteral("user=ACC1"), QStringLiteral("Tracefilename=../../secret.oma")});
    EXPECT_EQ(engine->inp.Traceerrlab, QString());
    EXPECT_EQ(engine->inp.framedbl, QString()); // no such trace of the customer: nothing loaded
    EXPECT_TRUE(engine->omafile->omalist.isEmpty());
}

// Traces of orders without a job reference each get a file of their own, never a shared hidden one.
TEST_F(EngineParams, TracesWithoutAReferenceKeepBothShapes)
{
    const QByteArray first = vcatrace(), second = vcatrace(QStringLiteral("17.00"));
    QStringList names;
    for (const QByteArray &trace : {first, second}) {
        engine->clearinputrec();
        engine->omafile->clear();
        extract({QStringLiteral("user=ACC1"),
                 QStringLiteral("Tracedata=") + QString::fromLatin1(trace.toBase64())});
        EXPECT_EQ(engine->inp.Traceerrlab, QString());
        names << engine->inp.tracefilename;
    }
    ASSERT_EQ(names.size(), 2);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(loadfilebytes(names[0]), first);
    EXPECT_EQ(loadfilebytes(names[1]), second);
    const QStringList files = QDir(customer(QStringLiteral("ACC1"))).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, (QStringList{"noreference-1.oma", "noreference-2.oma"}));
}

// The web intake and the scan name an order's trace by one rule, so traces never meet: an order
// without a reference (or with a blank one) takes the next free "noreference-<n>", a reference that
// looks like such a name, or that a file name must change, takes a tagged name of its own, and only
// the same reference sent again replaces its own trace.
TEST_F(EngineParams, TraceNamesOfWebAndScannedOrdersNeverMeet)
{
    const QString folder = customer(QStringLiteral("ACC1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A hidden trace that earlier versions wrote for an order without a reference.
    ASSERT_TRUE(writebytestofile(vcatrace(QStringLiteral("17.00")), folder + QStringLiteral("/.oma")));
    const QByteArray traces[] = {vcatrace(), vcatrace(QStringLiteral("31.00")),
                                 vcatrace(QStringLiteral("25.00"))};
    const struct {
        bool web;
        const char *reference; // nullptr: no "Refer" at all
        int trace;
        const char *name; // the file expected, or nullptr for a name of its own
    } orders[] = {
        {true, nullptr, 0, "noreference-1.oma"},
        {false, "noreference-1", 1, nullptr},
        {false, " ", 2, "noreference-2.oma"},
        {true, " ", 1, "noreference-3.oma"},
        {false, nullptr, 0, "noreference-4.oma"},
        {true, "J/..*,-.~-/,*~~,*", 0, nullptr},
        {false, "J*/../*/,.,~.*-,*", 1, nullptr},
        {false, "../../J1", 2, nullptr},
        {true, "J7", 2, "J7.oma"},
        {false, "J7", 1, "J7.oma"}, // the same reference again: its own trace replaced
    };
    QMap<QString, QByteArray> expected{{".oma", vcatrace(QStringLiteral("17.00"))}};
    for (const auto &o : orders) {
        SCOPED_TRACE((o.web ? "web " : "scan ") +
                     QString::fromLatin1(o.reference ? o.reference : "(none)").toStdString());
        QStringList list{QStringLiteral("user=ACC1"), QStringLiteral("OT=2"),
                         QStringLiteral("Tracedata=") +
                             QString::fromLatin1(traces[o.trace].toBase64().toPercentEncoding())};
        if (o.reference)
            list << QStringLiteral("Refer=") + QString::fromLatin1(o.reference);
        QString path;
        if (o.web) {
            const webouts w = webintake(list);
            EXPECT_EQ(w.error, QString());
            path = w.inp.tracefilename;
        } else {
            engine->clearinputrec();
            engine->omafile->clear();
            extract(list);
            EXPECT_EQ(engine->inp.Traceerrlab, QString());
            path = engine->inp.tracefilename;
        }
        ASSERT_EQ(QFileInfo(path).absolutePath(), folder);
        const QString name = QFileInfo(path).fileName();
        if (o.name)
            EXPECT_EQ(name, QLatin1String(o.name));
        else
            EXPECT_FALSE(expected.contains(name)) << name.toStdString();
        expected.insert(name, traces[o.trace]);
        EXPECT_EQ(waiting(folder + QLatin1Char('/')), expected);
    }

    // An order without a reference has no trace of its own name to read: never the hidden one.
    for (const char *reference : {"", " "}) {
        SCOPED_TRACE(reference);
        engine->clearinputrec();
        engine->omafile->clear();
        extract({QStringLiteral("user=ACC1"), QStringLiteral("OT=2"),
                 QStringLiteral("Refer=") + QLatin1String(reference)});
        EXPECT_EQ(engine->inp.tracefilename, QString());
        EXPECT_TRUE(engine->omafile->omalist.isEmpty());
        EXPECT_EQ(engine->inp.framedbl, QString());
    }
}

// An order without a trace reads the trace its own reference sent before, and never another
// reference's whose file name would read the same once made safe ("A/1" and "A_1").
TEST_F(EngineParams, AnOrderReadsOnlyTheTraceOfItsOwnReference)
{
    const struct {
        const char *reference;
        const char *sends; // the trace's DBL sent with the order, or nullptr for none
        const char *reads; // the DBL of the trace the order then holds, or "" for none
    } orders[] = {
        {"A_1", "17.00", "17"}, {"A/1", nullptr, ""},   {"A.1", nullptr, ""}, {"A/1", "25.00", "25"},
        {"A/1", nullptr, "25"}, {"A_1", nullptr, "17"}, {"A.1", nullptr, ""}, {"A 1", nullptr, ""},
    };
    for (const auto &o : orders) {
        SCOPED_TRACE(std::string(o.reference) + (o.sends ? " sends a trace" : ""));
        engine->clearinputrec();
        engine->omafile->clear();
        QStringList list{QStringLiteral("user=ACC1"), QStringLiteral("OT=2"),
                         QStringLiteral("Refer=") + QLatin1String(o.reference)};
        if (o.sends)
            list << QStringLiteral("Tracedata=") +
                        QString::fromLatin1(vcatrace(QLatin1String(o.sends)).toBase64().toPercentEncoding());
        extract(list);
        EXPECT_EQ(engine->inp.Traceerrlab, QString());
        EXPECT_EQ(engine->inp.framedbl, QLatin1String(o.reads));
        EXPECT_EQ(engine->omafile->omalist.isEmpty(), !*o.reads);
    }
}

TEST_F(EngineParams, TheQueryTextLeavesOutPasswords)
{
    *engine->Usersessiondata->UserParams = {QStringLiteral("user=A B"), QStringLiteral("password=x"),
                                            QStringLiteral("Refer=a&b=c;d"), QStringLiteral("XPass2=y")};
    EXPECT_EQ(engine->UserParamsAsString(), QStringLiteral("?user=A%20B&Refer=a%26b%3Dc%3Bd"));
    *engine->Usersessiondata->UserParams = {QStringLiteral("Password=secret")};
    EXPECT_EQ(engine->UserParamsAsString(), QString());
    EXPECT_EQ(engine->findvaluefromuserparams(QStringLiteral("PASSWORD")), QStringLiteral("secret"));
}

} // namespace
