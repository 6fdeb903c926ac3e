// The VCA session's handshake driven through a scripted link: initialisation (VCA 3 and VCA 1/2),
// definitions, job requests, jobs, limited initialisation, unknown devices, NAKs, garbage, split and
// truncated messages, job numbers, saving a job, and replay of a recorded session.

#include "tracerlink/vcaobj.h"

#include "scriptedstream.h"

#include "platform/clock.h"
#include "platform/qtprint.h"
#include "tracedata/omafile.h"
#include "tracerlink/crccalc.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

const QStringList reqini{"REQ=INI",   "DEV=TRC", "VEN=VIS",  "MODEL=T1", "MNAME=\"Tracer One\"",
                         "SN=  123 ", "MID=M1",  "OMAV=3.10"};
const QStringList ansini{"ANS=INI",
                         "DEV=TRC",
                         "VEN=VIS",
                         "SN=123",
                         "DEF=ORBI",
                         "D=JOB;TRCFMT;R*",
                         "TRCFMT=1;400;E;B;F",
                         "TRCFMT=3;400;E;B;F",
                         "ZFMT=1;400;E;B;F",
                         "DRLFMT=B",
                         "ENDDEF"};
const QStringList configuration{"ANS=INI",          "STATUS=0", "DEF=ORBI;1101",      "TRCFMT=1;400;E;B;F",
                                "ZFMT=1;400;E;B;F", "DRLFMT=B", "TIMEOUT=012;005;006"};
const QStringList jobrecords{"JOB=4711", "TRCFMT=1;4;E;R;F", "R=2500;2510;2520;2530", "TRCFMT=1;4;E;L;F",
                             "R=2501;2511;2521;2531"};

// The CRC record a host message carries must be the CRC of its bytes from the first record to RS.
void expectcrc(const hostmessage &m)
{
    QByteArray covered;
    for (const QString &r : m.records) {
        covered += vcatobytes(r) + "\r\n";
    }
    covered += vcars;
    EXPECT_EQ(m.crc, QString::number(calccrc(covered))) << m.records.join(QLatin1Char('|')).toStdString();
}

class VcaSession : public ::testing::Test
{
protected:
    VcaSession() : session(&clock)
    {
        auto s = std::make_unique<scriptedstream>();
        stream = s.get();
        session.setstream(std::move(s));
        session.dataobj->sendcrc = true;
        session.portsettings.vcaport = 1;
    }

    // One poll with what the device sends in this poll (chunks, one per read); the host's messages.
    QList<hostmessage> poll(const QList<QByteArray> &device = {})
    {
        stream->chunks << device;
        session.process();
        const QList<hostmessage> out = hostmessages(stream->take(), &acks);
        for (const hostmessage &m : out) {
            EXPECT_TRUE(m.framed);
            if (session.dataobj->sendcrc) {
                expectcrc(m);
            }
        }
        return out;
    }
    QList<hostmessage> poll(const QByteArray &device) { return poll(QList<QByteArray>{device}); }

    static QList<QStringList> records(const QList<hostmessage> &messages)
    {
        QList<QStringList> out;
        for (const hostmessage &m : messages) {
            out << m.records;
        }
        return out;
    }

    bool logged(const QString &text) const
    {
        return session.loggingtext.contains(QStringLiteral("09:05:07 M ") + text);
    }

    // VCA 3 initialisation up to the host's configuration.
    void initialise()
    {
        ASSERT_EQ(records(poll(vcamessage(reqini, 100))), QList<QStringList>({{"ANS=INI", "STATUS=0"}}));
        ASSERT_EQ(records(poll(vcamessage(ansini, 200))), QList<QStringList>({configuration}));
        ASSERT_TRUE(session.vcainitialised);
    }

    platform::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))};
    tvcaobj session;
    scriptedstream *stream = nullptr;
    int acks = 0;
};

TEST_F(VcaSession, InitialisationDefinitionsJobRequestAndJob)
{
    // The device's identity and the acknowledgement, with the CRC of the worked example.
    auto answer = poll(vcamessage(reqini, 100));
    EXPECT_EQ(acks, 1);
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(answer[0].records, QStringList({"ANS=INI", "STATUS=0"}));
    EXPECT_EQ(answer[0].crc, QStringLiteral("57654"));
    EXPECT_TRUE(logged(QStringLiteral("Response to initialise received")));
    const defnstrings &d = session.dataobj->d;
    EXPECT_EQ(d.Modelname, QStringLiteral("Tracer One"));
    EXPECT_EQ(d.serialno, QStringLiteral("123"));
    EXPECT_EQ(d.OmaVersion, QStringLiteral("3.10"));
    EXPECT_FALSE(session.vcainitialised);

    // Definitions: stored in slot 1 and answered with its request number and the chosen formats.
    EXPECT_EQ(records(poll(vcamessage(ansini, 200))), QList<QStringList>({configuration}));
    EXPECT_EQ(acks, 1);
    EXPECT_TRUE(logged(QStringLiteral("Configuration sent")));
    EXPECT_TRUE(session.vcainitialised);
    EXPECT_EQ(session.dataobj->multidefnnamelist[0], QStringLiteral("ORBI"));

    // A job request is acknowledged with the request number and the job as sent.
    EXPECT_EQ(records(poll(vcamessage({"REQ=1101", "JOB=4711"}))),
              QList<QStringList>({{"ANS=1101", "JOB=4711", "STATUS=0"}}));
    EXPECT_TRUE(logged(QStringLiteral("Send acknowledgement")));
    EXPECT_FALSE(session.tracefound);

    // The job: every record but ANS, the device's CRC record included, then the confirmation.
    EXPECT_EQ(records(poll(vcamessage(QStringList{"ANS=1101"} + jobrecords, 4242))),
              QList<QStringList>({{"ANS=1101", "JOB=4711", "STATUS=0"}}));
    EXPECT_TRUE(session.tracefound);
    EXPECT_TRUE(session.jobrequirestrace);
    EXPECT_EQ(session.dataobj->jobdatalist, jobrecords + QStringList{"CRC=4242"});
    EXPECT_TRUE(logged(QStringLiteral("Confirm Job details received")));
    EXPECT_TRUE(session.inputbuf.isEmpty());
}

TEST_F(VcaSession, OldDeviceGetsTheConfigurationWithoutAnAcknowledgement)
{
    const auto answer = poll(vcamessage(
        {"REQ=INI", "DEV=TRC", "OMAV=2.00", "DEF=OLD", "D=JOB;R", "TRCFMT=1;400;E;B;F", "ENDDEF"}));
    EXPECT_EQ(records(answer), QList<QStringList>({{"ANS=INI", "STATUS=0", "DEF=OLD;1101",
                                                    "TRCFMT=1;400;E;B;F", "TIMEOUT=012;005;006"}}));
    EXPECT_TRUE(session.vcainitialised);
    EXPECT_EQ(session.dataobj->multidefnlist[0], QStringList({"JOB;R"}));
}

// What of a VCA 2 device's identity its jobs carry: the records it sends after its first DEF record
// are configuration records, those in front of it (its request to be initialised) are not.
TEST_F(VcaSession, AnOldDevicesIdentityCountsOnlyWithinItsDefinitions)
{
    const struct {
        const char *name;
        QStringList message;
        QStringList identity; // the identity records among the configuration records
    } rows[] = {
        {"in front of the definition",
         {"REQ=INI", "DEV=TRC", "SN=111", "VEN=VIS", "OMAV=2.00", "DEF=OLD", "D=JOB;R", "TRCFMT=1;400;E;B;F",
          "ENDDEF"},
         {}},
        {"within the definition",
         {"REQ=INI", "OMAV=2.00", "DEF=OLD", "DEV=TRC", "SN=222", "VEN=VIS", "D=JOB;R", "TRCFMT=1;400;E;B;F",
          "ENDDEF"},
         {"DEV=TRC", "SN=222", "VEN=VIS"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        tvcaobj s(&clock);
        auto owned = std::make_unique<scriptedstream>();
        scriptedstream *raw = owned.get();
        s.setstream(std::move(owned));
        s.portsettings.vcaport = 1;
        raw->chunks << vcamessage(row.message);
        s.process();
        ASSERT_TRUE(s.vcainitialised);
        EXPECT_EQ(s.dataobj->configlist.filter(QRegularExpression(QStringLiteral("^(DEV|SN|VEN)="))),
                  row.identity);
    }
}

TEST_F(VcaSession, IdentityCountsOnlyAfterTheInitialiseRequest)
{
    session.inputbuf = vcamessage({"SN=111", "REQ=INI", "MID=9"});
    session.scaninput();
    EXPECT_TRUE(session.dataobj->d.serialno.isEmpty());
    EXPECT_EQ(session.dataobj->d.MachineID, QStringLiteral("9"));
    EXPECT_TRUE(session.inputbuf.isEmpty());
}

TEST_F(VcaSession, UsbAndServerConfigurationsCarryNoTimeout)
{
    for (bool tvcaobj::*mode : {&tvcaobj::USBMode, &tvcaobj::IPSvrMode}) {
        tvcaobj s(&clock);
        auto st = std::make_unique<scriptedstream>();
        scriptedstream *raw = st.get();
        s.setstream(std::move(st));
        s.*mode = true;
        s.portsettings.vcaport = 1;
        raw->chunks << vcamessage(reqini);
        s.process();
        raw->take();
        raw->chunks << vcamessage(ansini);
        s.process();
        const auto out = hostmessages(raw->take());
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].records, configuration.mid(0, 6));
    }
}

TEST_F(VcaSession, NetworkWritesAndReadsAreLoggedWithTheirCounts)
{
    session.NetMode = true;
    session.dataobj->sendcrc = false;
    poll(vcamessage({"REQ=1101", "JOB=5"}));
    EXPECT_TRUE(session.loggingtext.contains(
        QStringLiteral("09:05:07 U      0 <fs>REQ=1101<cr><lf>JOB=5<cr><lf><rs><gs>")));
    EXPECT_TRUE(logged(QStringLiteral("1 chars")));  // the ACK
    EXPECT_TRUE(logged(QStringLiteral("41 chars"))); // the initialise request
}

TEST_F(VcaSession, JobMessageForAnotherRequestIsTakenByItsRadii)
{
    initialise();
    poll(vcamessage({"REQ=1102", "JOB=4711"}));
    EXPECT_EQ(session.dataobj->d.requestid, QStringLiteral("1102"));
    poll(vcamessage(QStringList{"ANS=1101"} + jobrecords));
    EXPECT_TRUE(session.tracefound);
    EXPECT_EQ(session.dataobj->jobdatalist, jobrecords.mid(0, 3) + jobrecords.mid(3));
}

TEST_F(VcaSession, SlotIdentityReplacesJobFieldsBeforeTheRequestOnly)
{
    initialise();
    poll(vcamessage({"JOB=1", "REQ=1101"}));
    EXPECT_TRUE(session.dataobj->d.jobno.isEmpty());
    poll(vcamessage({"REQ=1101", "JOB=2"}));
    EXPECT_EQ(session.dataobj->d.jobno, QStringLiteral("2"));
}

TEST_F(VcaSession, LimitedInitialisation)
{
    // A tracer that starts with its job: taken at once, confirmed and acknowledged with the formats
    // it can get when nothing is defined.
    const auto out = poll(vcamessage({"REQ=TRC", "JOB=12", "R=2500;2510;2520"}));
    EXPECT_EQ(records(out),
              QList<QStringList>({{"ANS=TRC", "JOB=12", "STATUS=0"},
                                  {"ANS=TRC", "JOB=12", "STATUS=0", "TRCFMT=0", "ZFMT=0", "DRLFMT=C"}}));
    EXPECT_TRUE(logged(QStringLiteral("Limited initialisation with job request")));
    EXPECT_TRUE(session.tracefound);
    EXPECT_EQ(session.dataobj->jobdatalist, QStringList({"REQ=TRC", "JOB=12", "R=2500;2510;2520"}));

    tvcaobj general(&clock);
    auto st = std::make_unique<scriptedstream>();
    scriptedstream *raw = st.get();
    general.setstream(std::move(st));
    raw->chunks << vcamessage({"REQ=GEN"});
    general.process();
    EXPECT_EQ(records(hostmessages(raw->take())), QList<QStringList>({{"ANS=GEN", "STATUS=0"}}));
    EXPECT_TRUE(general.loggingtext.last().endsWith(QStringLiteral("M Limited initialisation responded")));
}

// Tracers one after another on the line of a session whose job acknowledgements carry the chosen
// formats (the first one started with its job): each is answered with the formats of its own
// definition. A tracer that offers no Z format is never answered with the one the tracer before it
// offered under the same request number.
TEST_F(VcaSession, EachTracerIsAnsweredWithTheZFormatsItOffered)
{
    poll(vcamessage({"REQ=TRC", "JOB=12", "R=2500;2510;2520"}));
    ASSERT_TRUE(session.dataobj->respondwithtrcfmt);
    struct tracer {
        const char *name;
        const char *sn;
        const char *zfmt; // the Z format its definition offers; null for none
        const char *answered;
    };
    const tracer tracers[] = {{"offers a Z format", "0001", "1;400;E;B;F", "ZFMT=1;400;E;B;F"},
                              {"offers none", "0002", nullptr, "ZFMT=0"},
                              {"offers another", "0003", "1;200;E;B;F", "ZFMT=1;200;E;B;F"},
                              {"offers none again", "0004", nullptr, "ZFMT=0"}};
    int job = 100;
    for (const tracer &t : tracers) {
        SCOPED_TRACE(t.name);
        QStringList identity = reqini;
        identity[5] = QStringLiteral("SN=") + QLatin1String(t.sn);
        ASSERT_EQ(records(poll(vcamessage(identity))), QList<QStringList>({{"ANS=INI", "STATUS=0"}}));
        QStringList definitions = ansini;
        definitions[3] = QStringLiteral("SN=") + QLatin1String(t.sn);
        definitions.removeAll(QStringLiteral("ZFMT=1;400;E;B;F"));
        if (t.zfmt)
            definitions.insert(definitions.indexOf(QStringLiteral("DRLFMT=B")),
                               QStringLiteral("ZFMT=") + QLatin1String(t.zfmt));
        const QList<QStringList> configured = records(poll(vcamessage(definitions)));
        ASSERT_EQ(configured.size(), 1);
        EXPECT_EQ(configured[0].filter(QStringLiteral("ZFMT=")).join(' '),
                  t.zfmt ? QStringLiteral("ZFMT=") + QLatin1String(t.zfmt) : QString());
        const QString jobno = QString::number(++job);
        const QList<QStringList> acknowledged =
            records(poll(vcamessage({QStringLiteral("REQ=1101"), QStringLiteral("JOB=") + jobno})));
        ASSERT_EQ(acknowledged.size(), 1);
        EXPECT_EQ(acknowledged[0].filter(QStringLiteral("ZFMT=")).join(' '), QLatin1String(t.answered))
            << acknowledged[0].join(' ').toStdString();
        poll(vcamessage(QStringList{"ANS=1101", QStringLiteral("JOB=") + jobno} + jobrecords.mid(1)));
        EXPECT_TRUE(session.tracefound);
        session.tracefound = false;
    }
}

TEST_F(VcaSession, UnknownDeviceIsAskedToInitialise)
{
    EXPECT_EQ(records(poll(vcamessage({"REQ=1101", "JOB=5"}))),
              QList<QStringList>({{"ANS=1101", "JOB=5", "STATUS=5;INITIALIZE"}}));
    EXPECT_TRUE(logged(QStringLiteral("Initialise requested")));
    EXPECT_TRUE(session.initialiserequested);
    EXPECT_FALSE(session.vcainitialised);
}

TEST_F(VcaSession, NakRepeatsTheAcknowledgementOnceThenStopsAfterABoundedNumberOfAnswers)
{
    poll(vcamessage(reqini));
    const QByteArray nak(1, vcanak);

    // The first NAK after the acknowledgement of an initialisation gets it once more; no ACK for a NAK.
    EXPECT_EQ(records(poll(nak)), QList<QStringList>({{"ANS=INI", "STATUS=0"}}));
    EXPECT_EQ(acks, 0);
    EXPECT_TRUE(session.inputbuf.isEmpty());

    // The second does not: the uninitialised session asks to initialise, on this and the following polls
    // while the NAK stands, and then gives up on it.
    const QList<QStringList> request{{"ANS=INI", "STATUS=5;INITIALIZE"}};
    for (int i = 0; i < tvcaobj::maxnakresends; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records(poll(i == 0 ? QList<QByteArray>{nak} : QList<QByteArray>{})), request);
    }
    EXPECT_TRUE(poll().isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("NAK not resolved after 3 answers, input dropped")));
    EXPECT_TRUE(session.inputbuf.isEmpty());
    EXPECT_TRUE(poll().isEmpty());
}

TEST_F(VcaSession, NakAfterAJobRepeatsTheConfirmationBoundedly)
{
    initialise();
    poll(vcamessage({"REQ=1101", "JOB=4711"}));
    poll(vcamessage(QStringList{"ANS=1101"} + jobrecords));
    const QStringList confirmation{"ANS=1101", "JOB=4711", "STATUS=0"};
    const QByteArray nak(1, vcanak);

    // The acknowledgement of the initialisation was sent once since REQ=INI, so the first NAK gets it
    // again (which takes the NAK in) along with the job confirmation.
    EXPECT_EQ(records(poll(nak)), QList<QStringList>({{"ANS=INI", "STATUS=0"}, confirmation}));

    // Later NAKs get the confirmation on a bounded number of polls.
    QList<QList<QStringList>> answers;
    stream->chunks << nak;
    for (int i = 0; i < tvcaobj::maxnakresends + 3; ++i) {
        answers << records(poll());
    }
    QList<QList<QStringList>> expected(tvcaobj::maxnakresends, {confirmation});
    expected.resize(tvcaobj::maxnakresends + 3);
    EXPECT_EQ(answers, expected);

    // A new message after a NAK is read normally; the NAK falls away as a separator.
    stream->chunks << nak;
    poll();
    EXPECT_EQ(records(poll(vcamessage({"REQ=1101", "JOB=4712"}))),
              QList<QStringList>({{"ANS=1101", "JOB=4712", "STATUS=0"}}));
    EXPECT_EQ(acks, 1);
}

TEST_F(VcaSession, GarbageAckAndSplitReadsGiveTheSameJob)
{
    initialise();
    poll(vcamessage({"REQ=1101", "JOB=4711"}));
    const QByteArray job = vcamessage(QStringList{"ANS=1101"} + jobrecords, 7);
    // Line noise and an ACK in front, the message cut at arbitrary places over four polls.
    const QByteArray noisy = QByteArray("\x00\xff\x7fzz\x06", 6) + job;
    const QList<qsizetype> cuts{0, 3, 17, 40, noisy.size()};
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        const auto out = poll(noisy.mid(cuts[i], cuts[i + 1] - cuts[i]));
        if (i + 2 < cuts.size()) {
            EXPECT_TRUE(out.isEmpty()) << i;
            EXPECT_FALSE(session.inputcomplete) << i;
        }
    }
    EXPECT_TRUE(session.tracefound);
    EXPECT_EQ(session.dataobj->jobdatalist, jobrecords + QStringList{"CRC=7"});
}

TEST_F(VcaSession, TruncatedMessageIsNeverDeliveredAsAJob)
{
    initialise();
    poll(vcamessage({"REQ=1101", "JOB=4711"}));
    const QByteArray job = vcamessage(QStringList{"ANS=1101"} + jobrecords);
    const QByteArray half = job.left(job.indexOf("R=2501"));

    // Half a job and nothing more: no answer, no trace.
    EXPECT_TRUE(poll(half).isEmpty());
    EXPECT_TRUE(poll().isEmpty());
    EXPECT_FALSE(session.tracefound);

    // The device starts over with a request: the half job is dropped, not taken with it.
    EXPECT_EQ(records(poll(vcamessage({"REQ=1101", "JOB=4711"}))),
              QList<QStringList>({{"ANS=1101", "JOB=4711", "STATUS=0"}}));
    EXPECT_FALSE(session.tracefound);
    EXPECT_TRUE(session.dataobj->jobdatalist.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("Incomplete message dropped")));

    // Half a job, then the whole job sent again: only the whole one counts.
    poll(half);
    poll(job);
    EXPECT_TRUE(session.tracefound);
    EXPECT_EQ(session.dataobj->jobdatalist, jobrecords);
}

TEST_F(VcaSession, AJobHoldsATraceByItsFormatRecordNotByItsRadii)
{
    initialise();
    // Radii without a format record in an answered job: no trace.
    poll(vcamessage({"REQ=1101", "JOB=4711"}));
    poll(vcamessage({"ANS=1101", "JOB=4711", "R=2500;2510;2520;2530", "R=2501;2511;2521;2531"}));
    EXPECT_FALSE(session.tracefound);
    // A format record alone is one.
    poll(vcamessage({"REQ=1101", "JOB=4712"}));
    poll(vcamessage({"ANS=1101", "JOB=4712", "TRCFMT=1;4;E;R;F", "DBL=18.00"}));
    EXPECT_TRUE(session.tracefound);
}

TEST_F(VcaSession, JobNumbers)
{
    struct Case {
        QString value;
        QString jobno;
        bool right;
        bool left;
    };
    const Case cases[] = {
        {"4711", "4711", false, false},
        {"4711+", "4711", true, false},
        {"4711-", "4711", false, true},
        {" \"4711-\" ", "4711", false, true},
        {"0", "", false, false},
        {"00", "", false, false},
        {"", "", false, false},
        // The fixed-width form: "00", blanks, the number. No digit is lost however many blanks stand.
        {"00      123456", "123456", false, false},
        {"00    1234", "1234", false, false},
        {"00    1234+", "1234", true, false},
        {"001234", "001234", false, false},
        {"00  12", "00  12", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        session.inputbuf = vcamessage({"JOB=" + c.value});
        session.scaninput();
        const tvcadataobj &data = *session.dataobj;
        EXPECT_EQ(data.d.jobno, c.jobno);
        EXPECT_EQ(data.d.origjobno, c.value);
        EXPECT_EQ(data.d.nulljob, c.jobno.isEmpty());
        EXPECT_EQ(data.righteyeonly, c.right);
        EXPECT_EQ(data.lefteyeonly, c.left);
    }

    // An empty job number is still echoed as the device sent it.
    session.inputbuf = vcamessage({"JOB=0"});
    session.scaninput();
    session.sendjobconfirmation();
    EXPECT_EQ(hostmessages(stream->take())[0].records, QStringList({"ANS=", "JOB=0", "STATUS=0"}));
}

TEST_F(VcaSession, StatusTwelveIsLogged)
{
    initialise();
    poll(vcamessage({"STATUS= 12;OUT OF SYNC"}));
    EXPECT_EQ(session.dataobj->d.statuscode, QStringLiteral("12"));
    EXPECT_TRUE(logged(QStringLiteral("Out of Sync Status code 12")));
}

TEST_F(VcaSession, SessionSavesTheJobItselfWhenGivenAFolder)
{
    QTemporaryDir dir;
    session.tracefolder = dir.path();
    initialise();
    struct Case {
        QString job;
        QString file;
    };
    const Case cases[] = {
        {"4711", "4711.oma"},
        {"\"A 1/..\\x\"", "A%201%2F%2E%2E%5Cx.oma"},
        {"123", "_240301090507.oma"},
        {"12?45", "_240301090507.oma"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        poll(vcamessage({"REQ=1101", "JOB=" + c.job}));
        poll(vcamessage({"ANS=1101", "JOB=" + c.job, "TRCFMT=1;4;E;R;F", "R=1;2;3;4"}));
        EXPECT_FALSE(session.tracefound);
        QFile file(dir.filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(),
                  "JOB=" + vcatobytes(c.job) +
                      "\r\nVEN=VIS\r\nSN=123\r\nDEV=TRC\r\nTRCFMT=1;4;E;R;F\r\nR=1;2;3;4\r\n");
        file.remove();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(VcaSession, ReplayingARecordedSessionDeliversTheSameJob)
{
    // A live session, recorded in its log.
    initialise();
    poll(vcamessage({"REQ=1101", "JOB=4711"}));
    const QByteArray job =
        vcamessage(QStringList{"ANS=1101"} + jobrecords + QStringList{"NOTE=\x7f{ok}~"}, 99);
    poll({job.left(30), job.mid(30)});
    ASSERT_TRUE(session.tracefound);
    const QStringList livejob = session.dataobj->jobdatalist;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vcatobytes(session.loggingtext.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    file.close();

    // The log replayed in place of a port.
    tvcaobj replay(&clock);
    ASSERT_TRUE(replay.setsimulationmode(path));
    replay.portsettings.vcaport = 1;
    replay.dataobj->sendcrc = true;
    QList<QStringList> jobs;
    for (int i = 0; i < 100 && !replay.simulf->atEnd(); ++i) {
        replay.process();
        if (replay.tracefound) {
            jobs << replay.dataobj->jobdatalist;
            replay.tracefound = false;
        }
    }
    EXPECT_TRUE(replay.simulf->atEnd());
    EXPECT_EQ(jobs, QList<QStringList>({livejob}));
}

} // namespace
