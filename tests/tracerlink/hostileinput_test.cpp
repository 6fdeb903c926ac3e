// What a device may send besides well-formed sessions: several messages in one read, line noise before
// a message, messages that never end, floods. Each valid job must come out whole and on its own, and
// the memory the session keeps must stay bounded.

#include "tracerlink/vcaobj.h"

#include "nativesim.h"
#include "scriptedstream.h"
#include "tracersim.h"

#include "tracerlink/hoyaobj.h"

#include "platform/clock.h"
#include "platform/serialports.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcamessages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace
{

// The session's bounds written out, so that a bound raised in the program does not move the test with it.
constexpr qsizetype pollbytes = 65536;          // the most one poll reads
constexpr qsizetype messagebytes = 1024 * 1024; // the most of an unfinished message kept
constexpr qsizetype linebytes = 4096;           // the longest line of the session log

// ---------------------------------------------------------------------------------------------------------
// Cutting the input into messages

TEST(VcaMessages, InputIsCutIntoWholeMessagesOneAtATime)
{
    const QByteArray fs(1, vcafs);
    const QByteArray gs(1, vcags);
    const QByteArray ack(1, vcaack);
    const QByteArray nak(1, vcanak);
    const QByteArray a = fs + "A=1\r\n" + gs;
    const QByteArray b = fs + "B=2\r\n" + gs;
    struct cutcase {
        const char *name;
        QByteArray input;
        QList<QByteArray> units; // in order; a lone NAK as itself
        QByteArray left;         // what stays after the last unit
        qsizetype noise;
        int truncated;
    };
    const cutcase cases[] = {
        {"two messages in one read", a + b, {a, b}, {}, 0, 0},
        {"noise before, between and after", "xyz" + a + "R=1\r\n" + b + "junk", {a, b}, {}, 12, 0},
        {"ACK and NAK in front are separators", ack + nak + a, {a}, {}, 0, 0},
        {"a lone NAK last", a + nak, {a, nak}, {}, 0, 0},
        {"a GS without an FS is noise", "R=1" + gs + a, {a}, {}, 4, 0},
        {"a message cut short by a new FS", fs + "A=" + b, {b}, {}, 0, 1},
        {"an unfinished message stays", a + fs + "B=", {a}, fs + "B=", 0, 0},
    };
    for (const cutcase &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer = c.input;
        QList<QByteArray> units;
        qsizetype noise = 0;
        int truncated = 0;
        for (int guard = 0; guard < 10; ++guard) {
            const vcainputcut cut = takevcaunit(buffer, 1000);
            noise += cut.noise;
            truncated += cut.truncated;
            EXPECT_EQ(cut.overlong, 0);
            if (cut.what == vcainputcut::kind::none) {
                break;
            }
            EXPECT_EQ(cut.what == vcainputcut::kind::nak, cut.unit == nak);
            units << cut.unit;
        }
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(buffer, c.left);
        EXPECT_EQ(noise, c.noise);
        EXPECT_EQ(truncated, c.truncated);
    }

    // An unfinished message over the limit is dropped whole.
    QByteArray endless = "xx" + fs + QByteArray(1001, 'R');
    const vcainputcut cut = takevcaunit(endless, 1000);
    EXPECT_EQ(cut.what, vcainputcut::kind::none);
    EXPECT_EQ(cut.noise, 2);
    EXPECT_EQ(cut.overlong, 1002);
    EXPECT_TRUE(endless.isEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// The session over a scripted link

class HostileSession : public ::testing::Test
{
protected:
    HostileSession() : session(&clock)
    {
        auto s = std::make_unique<scriptedstream>();
        stream = s.get();
        session.setstream(std::move(s));
        session.portsettings.vcaport = 1;
    }

    // Polls as the main window does, taking every found job; gives the jobs in order.
    QList<QStringList> pollall(const QList<QByteArray> &chunks, int polls)
    {
        stream->chunks << chunks;
        QList<QStringList> found;
        for (int i = 0; i < polls; ++i) {
            session.process();
            if (session.tracefound) {
                found << session.dataobj->jobdatalist;
                session.tracefound = false;
            }
        }
        return found;
    }

    platform::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))};
    tvcaobj session;
    scriptedstream *stream = nullptr;
};

TEST_F(HostileSession, AnsweredJobsInOneReadAreEachDeliveredInOrder)
{
    // A limited initialisation, then two answered jobs back to back in one read.
    const QStringList first{"ANS=TRC", "JOB=1001", "TRCFMT=1;4;E;R;F", "R=1;2;3;4"};
    const QStringList second{"ANS=TRC", "JOB=1002", "TRCFMT=1;4;E;R;F", "R=5;6;7;8"};
    const QList<QStringList> jobs =
        pollall({vcamessage({"REQ=TRC"}) + vcamessage(first) + vcamessage(second)}, 3);
    ASSERT_EQ(jobs.size(), 2) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(jobs.at(0), first.mid(1));
    EXPECT_EQ(jobs.at(1), second.mid(1));
    // Every message got its own ACK.
    EXPECT_EQ(stream->take().count(vcaack), 3);
}

TEST_F(HostileSession, NoiseBeforeAMessageNeverBecomesJobRecords)
{
    const QStringList job{"JOB=2001", "TRCFMT=1;4;E;R;F", "R=1;2;3;4"};
    QByteArray junk;
    for (int i = 0; i < 2000; ++i) {
        junk += "R=9999;9999\r\nHBOX=1\r\n";
    }
    EXPECT_TRUE(pollall({junk.left(5000)}, 1).isEmpty());
    const QList<QStringList> jobs = pollall({junk.mid(5000) + vcamessage(job)}, 3);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first(), job);
    const QString dropped = QStringLiteral("%1 bytes before a message dropped");
    EXPECT_TRUE(session.loggingtext.contains(QStringLiteral("09:05:07 M ") + dropped.arg(5000)));
    EXPECT_TRUE(
        session.loggingtext.contains(QStringLiteral("09:05:07 M ") + dropped.arg(junk.size() - 5000)));
    EXPECT_TRUE(session.lostlog.contains(QStringLiteral("2024-03-01 09:05:07 ") + dropped.arg(5000)));
}

// A flood of bytes that start no message, a read's worth each poll, is said in the logs as one line
// per flood with its whole count (and one more for each noiselinemsecs it lasts), not one per read.
TEST_F(HostileSession, AFloodBeforeAMessageIsSaidOncePerFloodWithItsCount)
{
    const QString dropped = QStringLiteral(" bytes before a message dropped");
    const auto droppedlines = [&] {
        QList<qsizetype> counts;
        for (const QString &line : std::as_const(session.lostlog)) {
            if (line.endsWith(dropped))
                counts << line.mid(20, line.size() - 20 - dropped.size()).toLongLong();
        }
        return counts;
    };
    const QByteArray piece(4096, 'x');
    constexpr int polls = 60;
    // The first bytes after a quiet spell are said at once; the rest of the flood waits for its end.
    for (int i = 0; i < polls; ++i) {
        EXPECT_TRUE(pollall({piece}, 1).isEmpty());
        clock.advance(50);
    }
    EXPECT_EQ(droppedlines(), (QList<qsizetype>{piece.size()}));
    // Lasting past noiselinemsecs, the count so far is said once.
    clock.advance(tvcaobj::noiselinemsecs);
    EXPECT_TRUE(pollall({piece}, 1).isEmpty());
    EXPECT_EQ(droppedlines(), (QList<qsizetype>{piece.size(), polls * piece.size()}));
    // A quiet spell ends it: what it dropped since is said on the next poll after the spell.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(pollall({piece}, 1).isEmpty());
        clock.advance(50);
    }
    EXPECT_TRUE(pollall({}, 1).isEmpty());
    EXPECT_EQ(droppedlines().size(), 2) << "a short pause is no end of the flood";
    clock.advance(tvcaobj::noisequietmsecs);
    EXPECT_TRUE(pollall({}, 1).isEmpty());
    EXPECT_EQ(droppedlines(), (QList<qsizetype>{piece.size(), polls * piece.size(), 5 * piece.size()}));
    // A flood that ends in a message is said as the message is found.
    const QStringList job{"JOB=2002", "TRCFMT=1;4;E;R;F", "R=1;2;3;4"};
    clock.advance(tvcaobj::noiselinemsecs);
    EXPECT_TRUE(pollall({piece}, 1).isEmpty());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(pollall({piece}, 1).isEmpty());
    EXPECT_EQ(pollall({piece + vcamessage(job)}, 1).size(), 1);
    EXPECT_EQ(droppedlines(), (QList<qsizetype>{piece.size(), polls * piece.size(), 5 * piece.size(),
                                                piece.size(), 11 * piece.size()}));
}

// A device that sends its definitions without end (ANS=INI again and again) keeps the configuration
// within its bound: the records past it are dropped, said at once and then at most every
// noiselinemsecs with their count, and the rest once the device goes quiet, asks to be initialised
// again (which starts its configuration anew, its first drop said at once) or the session ends. Its
// jobs still arrive.
TEST_F(HostileSession, DefinitionsWithoutEndAreBoundedAndSaid)
{
    const QString full = QStringLiteral("Device configuration full: ");
    const auto said = [&] {
        QList<qsizetype> counts;
        for (const QString &line : std::as_const(session.lostlog)) {
            const qsizetype at = line.indexOf(full);
            if (at >= 0)
                counts << line.mid(at + full.size()).section(QLatin1Char(' '), 0, 0).toLongLong();
        }
        return counts;
    };
    const QStringList identity{"REQ=INI", "DEV=TRC", "VEN=SIM", "MODEL=TS-1", "SN=0001", "OMAV=3.10"};
    QStringList definitions{"ANS=INI", "DEV=TRC", "VEN=SIM", "MODEL=TS-1", "SN=0001", "DEF=SIMDEF"};
    for (int i = 0; i < 20; ++i)
        definitions << QStringLiteral("D=JOB;DBL;HBOX;VBOX;CIRC");
    definitions << "TRCFMT=1;400;E;B;F"
                << "DRLFMT=C"
                << "ENDDEF";
    const qsizetype k = definitions.size();

    pollall({vcamessage(identity)}, 1);
    constexpr int messages = 200;
    for (int i = 0; i < messages; ++i) {
        pollall({vcamessage(definitions)}, 1);
        clock.advance(100);
        ASSERT_LE(session.dataobj->configlist.size(), tvcadataobj::maxconfigrecords);
    }
    const qsizetype kept = session.dataobj->configlist.size();
    const qsizetype dropped = messages * k - kept;
    ASSERT_GT(dropped, 0);
    // 200 messages over 20 seconds: the first drop at once, then every ten seconds.
    const QList<qsizetype> during = said();
    EXPECT_GE(during.size(), 2);
    EXPECT_LE(during.size(), 3);
    const auto total = [&] {
        qsizetype n = 0;
        for (const qsizetype each : said())
            n += each;
        return n;
    };
    // The device goes quiet: a short pause holds the rest back, a quiet spell says it.
    pollall({}, 1);
    EXPECT_LT(total(), dropped);
    clock.advance(tvcaobj::noisequietmsecs);
    pollall({}, 1);
    EXPECT_EQ(total(), dropped) << "the rest was not said when the device went quiet";
    // Its jobs still arrive, the configuration of the first messages answering for them.
    stream->take();
    const QList<QStringList> jobs =
        pollall({vcamessage({"REQ=1101", "JOB=3001"}),
                 vcamessage({"ANS=1101", "JOB=3001", "TRCFMT=1;4;E;R;F", "R=1;2;3;4"})},
                3);
    ASSERT_EQ(jobs.size(), 1) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(jobs.first(), (QStringList{"JOB=3001", "TRCFMT=1;4;E;R;F", "R=1;2;3;4"}));
    // Asked to initialise again, the device starts anew; every dropped record has been said.
    pollall({vcamessage(identity)}, 1);
    EXPECT_TRUE(session.dataobj->configlist.isEmpty());
    EXPECT_EQ(total(), dropped);
    pollall({vcamessage(definitions)}, 1);
    EXPECT_EQ(session.dataobj->configlist.size(), k);
    EXPECT_EQ(session.dataobj->multidefnnamelist[1], QString());
    // The new configuration's first drop is said at once, however soon after the last line.
    const qsizetype lines = said().size();
    qsizetype again = k;
    while (again + k <= tvcadataobj::maxconfigrecords) {
        pollall({vcamessage(definitions)}, 1);
        again += k;
    }
    EXPECT_EQ(said().size(), lines);
    pollall({vcamessage(definitions)}, 1);
    ASSERT_EQ(said().size(), lines + 1) << "the first drop of a new configuration was held back";
    EXPECT_EQ(said().last(), again + k - tvcadataobj::maxconfigrecords);
    // More drops within noiselinemsecs are held back, and said when the session ends.
    pollall({vcamessage(definitions)}, 1);
    EXPECT_EQ(said().size(), lines + 1);
    session.saylost();
    ASSERT_EQ(said().size(), lines + 2);
    EXPECT_EQ(said().last(), k);
}

TEST_F(HostileSession, EndlessMessageIsDroppedAndTheNextJobArrivesWhole)
{
    const QStringList job{"JOB=3001", "TRCFMT=1;4;E;R;F", "R=1;2;3;4"};
    // An FS and then far more than any job holds, without an end, in pieces of one read each.
    const QByteArray piece = QByteArray("R=1;2;3;4;5;6;7;8;9\r\n").repeated(3000);
    QList<QByteArray> chunks{QByteArray(1, vcafs)};
    for (qsizetype sent = 0; sent <= 3 * messagebytes; sent += piece.size()) {
        chunks << piece;
    }
    chunks << vcamessage(job);
    stream->chunks << chunks;
    QList<QStringList> jobs;
    qsizetype largest = 0;
    for (int i = 0; i < 200 && jobs.isEmpty(); ++i) {
        session.process();
        largest = std::max(largest, session.inputbuf.size());
        if (session.tracefound) {
            jobs << session.dataobj->jobdatalist;
            session.tracefound = false;
        }
    }
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first(), job);
    EXPECT_LE(largest, messagebytes + pollbytes);
    EXPECT_TRUE(session.lostlog.join(QLatin1Char('\n')).contains(QLatin1String("Unfinished message of ")));
    EXPECT_LE(session.inpstr.size(), linebytes);
}

TEST_F(HostileSession, LegacyInputThatNeverCompletesIsBounded)
{
    session.SetLoh(true);
    for (int i = 0; i < 40; ++i) {
        stream->chunks << QByteArray(pollbytes, 'x');
        session.process();
        ASSERT_LE(session.inputbuf.size(), messagebytes + pollbytes);
    }
    EXPECT_TRUE(session.lostlog.join(QLatin1Char('\n')).contains(QLatin1String("Unfinished input of ")));
}

// A Hoya tracer that floods: before its ACK, and then a header of 3.2 MB. What the session keeps, logs
// and dumps stays bounded, the bytes dropped are said, and the record that follows is still taken.
TEST_F(HostileSession, HoyaFloodsAreBoundedAndSaidAndTheTraceStillArrives)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    session.SetHoya(true);
    session.Hoya->logfolder = logs.path();
    nativesimoptions sim;
    sim.protocol = QStringLiteral("hoya");
    const QByteArray record = nativesim::hoyarecord(sim);

    const QByteArray piece(pollbytes, 'h');
    const int pieces = 50;                  // 3.2 MB
    QList<QByteArray> chunks{QByteArray()}; // the first poll sends "C"
    for (int i = 0; i < 5; ++i)
        chunks << QByteArray(pollbytes, 'j');
    chunks << QByteArray(1, 6); // ACK: the header follows
    for (int i = 0; i < pieces; ++i)
        chunks << piece;
    chunks << QByteArray("GT HEADER END") << QByteArray("RT") << QByteArray("T") + record;

    qsizetype largestheader = 0;
    qsizetype largestinput = 0;
    qsizetype longestline = 0;
    QList<QStringList> jobs;
    for (const QByteArray &chunk : chunks) {
        if (!chunk.isEmpty())
            stream->chunks << chunk;
        session.process();
        largestheader = std::max(largestheader, session.Hoya->HoyaHeaderstr.size());
        largestinput = std::max(largestinput, session.Hoya->InputBufferString.size());
        for (const QString &line : std::as_const(session.loggingtext))
            if (line.mid(9, 2) == QLatin1String("H "))
                longestline = std::max(longestline, line.size());
        session.loggingtext.clear();
        if (session.tracefound) {
            jobs << session.dataobj->jobdatalist;
            session.tracefound = false;
        }
    }
    ASSERT_EQ(jobs.size(), 1) << session.lostlog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(jobs.first().contains(QStringLiteral("TRCFMT=1;1500;E;R;F")))
        << jobs.first().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(jobs.first().join(QLatin1Char('\n')).contains(QLatin1String("BAD=")));
    EXPECT_LE(largestheader, tHoyaObj::maxheaderbytes);
    EXPECT_LE(largestinput, tHoyaObj::maxstraybytes);
    // The Hoya step logs a read up to the line bound, and names what it left out.
    EXPECT_LE(longestline, 5 * linebytes);

    // Every byte dropped is counted in the lost log, one line per poll.
    qsizetype dropped = 0;
    const QRegularExpression said(QStringLiteral("Hoya input over its bound: (\\d+) bytes dropped$"));
    for (const QString &line : std::as_const(session.lostlog)) {
        const QRegularExpressionMatch m = said.match(line);
        if (m.hasMatch())
            dropped += m.captured(1).toLongLong();
    }
    const qsizetype header = pieces * piece.size() + QByteArray("GT HEADER END").size();
    const qsizetype stray = 5 * pollbytes;
    EXPECT_EQ(dropped, (header - tHoyaObj::maxheaderbytes) + (stray - tHoyaObj::maxstraybytes));

    // The debug file holds the kept header (its end) and the record, and says what it lacks.
    QFile dump(logs.filePath(QStringLiteral("hoyadebug.txt")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_LT(text.size(), 1024 * 1024);
    EXPECT_TRUE(text.contains(QByteArray::number(header - tHoyaObj::maxheaderbytes) +
                              " header bytes dropped before these"))
        << text.left(300).toStdString();
}

// A Nidek tracer that floods: one block is taken a poll, so what is held waiting is kept to twice the
// longest block the exchange awaits (the newest bytes), and what is dropped is said with its count.
TEST_F(HostileSession, NidekInputHeldBetweenBlocksIsBoundedAndSaid)
{
    constexpr qsizetype held = 2 * 9999; // twice the longest block awaited, written out
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    session.SetNidek(true);
    session.Nidek->logfolder = logs.path();
    session.Nidek->writelogs = false;
    session.Nidek->NidekStatus = tNidekObj::start;
    const int pieces = 40;
    qsizetype largest = 0;
    QList<QByteArray> chunks{QByteArray()};
    for (int i = 0; i < pieces; ++i)
        chunks << QByteArray(pollbytes, 'x');
    for (const QByteArray &chunk : chunks) {
        if (!chunk.isEmpty())
            stream->chunks << chunk;
        session.process();
        largest = std::max(largest, session.Nidek->InputBufferString.size());
    }
    EXPECT_LE(largest, held);
    qsizetype dropped = 0;
    const QRegularExpression said(QStringLiteral("Nidek input over its bound: (\\d+) bytes dropped$"));
    for (const QString &line : std::as_const(session.lostlog)) {
        const QRegularExpressionMatch m = said.match(line);
        if (m.hasMatch())
            dropped += m.captured(1).toLongLong();
    }
    // The exchange takes a block a poll until its record is in: the first polls of the flood each drop
    // what passed the bound.
    EXPECT_GT(dropped, 10 * (pollbytes - 9999) - held);
    EXPECT_LE(session.lostlog.size(), pieces + 2);
}

// ---------------------------------------------------------------------------------------------------------
// Over a pseudo-terminal: what the device writes in one go

constexpr int testport = 12;

class PtyFlood : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        platform::setPortDevice(testport, QString::fromLocal8Bit(name));
        ASSERT_TRUE(dir.isValid());
        session.tracefolder = dir.path();
        session.portsettings.setportsettings(testport, 9600, 8, 0, 1, 0);
        session.openport();
        ASSERT_TRUE(session.vcacom->Opened()) << session.vcacom->Errormessage().toStdString();
        // The host's answers are read and thrown away, so its writes never wait.
        drain = std::thread([this] {
            char buf[4096];
            while (!stopping) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::read(master, buf, sizeof buf) == 0) {
                    return;
                }
            }
        });
    }

    void TearDown() override
    {
        stopping = true;
        if (drain.joinable()) {
            drain.join();
        }
        if (writer.joinable()) {
            writer.join();
        }
        session.closeport();
        platform::setPortDevice(testport, {});
        ::close(slave);
        ::close(master);
    }

    // The device writes all of it back to back: one write call for the whole, continued where the
    // pseudo-terminal took only part of it.
    void devicewrites(const QByteArray &bytes)
    {
        if (writer.joinable()) {
            writer.join();
        }
        writer = std::thread([this, bytes] {
            qsizetype done = 0;
            while (done < bytes.size() && !stopping) {
                const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
                if (n > 0) {
                    done += n;
                } else if (errno == EAGAIN) {
                    pollfd p{master, POLLOUT, 0};
                    ::poll(&p, 1, 20);
                } else {
                    return;
                }
            }
        });
    }

    // Polls until the folder holds count job files (or a minute passed); the largest input kept.
    qsizetype polluntil(int count)
    {
        qsizetype largest = 0;
        QDeadlineTimer deadline(60000);
        while (files().size() < count && !deadline.hasExpired()) {
            session.process();
            largest = std::max(largest, session.inputbuf.size());
            // Until the device writes more, wait for it.
            pollfd p{slave, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return largest;
    }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QByteArray filebytes(const QString &name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Radii sent without a request: the device's jobs need no answer before the next one.
    static QStringList jobrecords(int number)
    {
        const QList<int> radii = tracersim::shaperadii(400, 4800 + number % 100, 3300, false);
        return QStringList{QStringLiteral("JOB=%1").arg(number)} +
               tracersim::tracerecords("1;400;E;R;F", radii, false);
    }
    static QByteArray jobfilebytes(const QStringList &records)
    {
        return vcatobytes(records.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    int master = -1;
    int slave = -1;
    QTemporaryDir dir;
    tvcaobj session;
    std::thread drain;
    std::thread writer;
    std::atomic<bool> stopping{false};
};

TEST_F(PtyFlood, JobsWrittenInOneGoAreEachSavedOnTheirOwn)
{
    for (const int count : {2, 200}) {
        SCOPED_TRACE(count);
        const int base = count == 2 ? 10000 : 20000;
        QByteArray all;
        for (int i = 1; i <= count; ++i) {
            all += vcamessage(jobrecords(base + i));
        }
        const int before = int(files().size());
        devicewrites(all);
        polluntil(before + count);
        ASSERT_EQ(files().size(), before + count) << session.loggingtext.mid(0, 40).join('\n').toStdString();
        for (int i = 1; i <= count; ++i) {
            const QString name = QString::number(base + i) + QStringLiteral(".oma");
            ASSERT_EQ(filebytes(name), jobfilebytes(jobrecords(base + i))) << name.toStdString();
        }
    }
}

TEST_F(PtyFlood, JunkAndEndlessMessagesLeaveTheValidJobIntactAndMemoryBounded)
{
    // Megabytes of record-like junk, an FS followed by twice the most a message may hold without an
    // end, then a job.
    QByteArray junk;
    const QByteArray line("R=2500;2510;2520;2530;2540;2550\r\nZFMT=1;400;E;R;F\r\n");
    junk.reserve(6 * 1024 * 1024);
    while (junk.size() < 4 * 1024 * 1024) {
        junk += line;
    }
    const qsizetype junkbytes = junk.size();
    junk += vcafs;
    while (junk.size() < junkbytes + 2 * messagebytes) {
        junk += line;
    }
    const QStringList job = jobrecords(30001);
    devicewrites(junk + vcamessage(job));
    const qsizetype largest = polluntil(1);
    ASSERT_EQ(files(), QStringList{QStringLiteral("30001.oma")});
    EXPECT_EQ(filebytes(QStringLiteral("30001.oma")), jobfilebytes(job));
    EXPECT_LE(largest, messagebytes + pollbytes);

    const QString lost = session.lostlog.join(QLatin1Char('\n'));
    EXPECT_TRUE(lost.contains(QLatin1String("Unfinished message of "))) << lost.left(2000).toStdString();
    qsizetype noise = 0;
    for (const QString &lostline : std::as_const(session.lostlog)) {
        const qsizetype at = lostline.indexOf(QLatin1String(" bytes before a message dropped"));
        if (at > 0) {
            noise += lostline.mid(20, at - 20).toLongLong();
        }
    }
    // Every junk byte before the FS was counted (what followed the dropped unfinished message too).
    EXPECT_GE(noise, junkbytes);
}

} // namespace
