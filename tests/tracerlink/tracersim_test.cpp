// The tracer simulator: its side of the conversation driven byte for byte, and its link over a
// pseudo-terminal (read through the serial transport) and over TCP with its discovery datagrams.

#include "eventwait.h"
#include "simlink.h"
#include "tracersim.h"

#include "tracedata/tracecodecs.h"
#include "tracerlink/crccalc.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/serialtransport.h"

#include "platform/serialports.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

constexpr char ACK = 6;
constexpr char NAK = 21;
constexpr char FS = 28;
constexpr char GS = 29;
constexpr char RS = 30;

QByteArray host(const QStringList &records)
{
    return tracersim::framemessage(records, true);
}

// The record lines of one device message, CRC record included; fails the test on a bad frame or CRC.
QStringList records(const QByteArray &msg)
{
    const qsizetype fs = msg.indexOf(FS);
    const qsizetype rs = msg.indexOf(RS);
    EXPECT_GE(fs, 0);
    EXPECT_GT(rs, fs);
    EXPECT_TRUE(msg.endsWith(GS));
    if (fs < 0 || rs < fs)
        return {};
    QStringList lines;
    for (const QByteArray &line : msg.mid(fs + 1, rs - fs - 1).split('\n')) {
        if (!line.isEmpty())
            lines << QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
    }
    const QByteArray crc = msg.mid(rs + 1, msg.size() - rs - 2);
    if (!crc.isEmpty()) {
        EXPECT_EQ(crc, "CRC=" + QByteArray::number(calccrc(msg.mid(fs + 1, rs - fs))) + "\r\n");
    }
    return lines;
}

QStringList withlabel(const QStringList &lines, const QString &label)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.section(QLatin1Char('='), 0, 0) == label)
            found << line;
    }
    return found;
}

// One eye's radii from the records after its TRCFMT record.
QList<int> eyeradii(const QStringList &lines, QChar eye, QString *trcfmt = nullptr)
{
    QList<int> radii;
    QString format;
    bool ineye = false;
    for (const QString &line : lines) {
        const QString label = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.mid(label.size() + 1);
        if (label == QLatin1String("TRCFMT")) {
            ineye = ttrcfmtsetting(value).eye == eye;
            if (ineye)
                format = value;
        } else if (label == QLatin1String("R") && ineye) {
            const QByteArray bytes = value.toLatin1();
            if (format.startsWith(QLatin1Char('3')))
                decodebytediffradii(unstufftracebytes(bytes), 100000, radii);
            else
                decodeasciiradii(bytes, radii);
        }
    }
    if (trcfmt)
        *trcfmt = format;
    return radii;
}

// Runs the v3 opening to the point where the host's configuration made the device initialised.
void initialise(tracersim &sim, const QString &hosttrcfmt)
{
    const QList<QByteArray> opening = sim.start();
    ASSERT_EQ(opening.size(), 1);
    const QStringList identity = records(opening.first());
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_EQ(identity.first(), QStringLiteral("REQ=INI")); // identity counts only after it
    EXPECT_TRUE(identity.contains(QStringLiteral("DEV=TRC")));
    EXPECT_TRUE(identity.contains(QStringLiteral("OMAV=3.10")));

    const QList<QByteArray> defs = sim.receive(host({"ANS=INI", "STATUS=0"}));
    ASSERT_EQ(defs.size(), 2);
    EXPECT_EQ(defs.at(0), QByteArray(1, ACK));
    const QStringList config = records(defs.at(1));
    // The device names itself again with its definitions (its identity counts only from these).
    EXPECT_EQ(config.mid(0, 8), (QStringList{"ANS=INI", "DEV=TRC", "VEN=SIM", "MODEL=TS-1",
                                             "MNAME=Tracer Simulator", "SN=0001", "MID=SIM1", "DEF=SIMDEF"}));
    EXPECT_TRUE(config.contains(QStringLiteral("ENDDEF")));

    EXPECT_EQ(sim.receive(host({"ANS=INI", "STATUS=0", "DEF=SIMDEF;1101", "TRCFMT=" + hosttrcfmt, "DRLFMT=C",
                                "TIMEOUT=012;005;006"})),
              QList<QByteArray>{QByteArray(1, ACK)});
    EXPECT_EQ(sim.requestnumber(), QStringLiteral("1101"));
    EXPECT_TRUE(sim.jobdue());
}

} // namespace

TEST(TracerSim, JobsGoOutInTheFormatTheHostChose)
{
    struct jobcase {
        const char *hostformat;
        bool drill;
        QString job;
        int radiuslines; // per eye
        bool right, left;
    };
    const QList<jobcase> cases{
        {"1;400;E;B;F", false, "1001", 40, true, true},
        {"1;1000;E;B;F", true, "4711+", 100, true, false},
        {"3;1000;E;B;F", true, "4711-", 1, false, true},
        {"3;400;E;B;F", false, "0", 1, true, true},
    };
    for (const jobcase &c : cases) {
        SCOPED_TRACE(c.hostformat);
        tracersimoptions options;
        options.trcfmts = QStringList{"1;400;E;B;F", "3;1000;E;B;F"};
        options.drill = c.drill;
        options.jobs = QStringList{c.job};
        tracersim sim(options);
        initialise(sim, QLatin1String(c.hostformat));

        const QList<QByteArray> request = sim.sendnextjob();
        ASSERT_EQ(request.size(), 1);
        EXPECT_EQ(records(request.first()), (QStringList{"REQ=1101", "JOB=" + c.job}));

        const QList<QByteArray> data = sim.receive(host({"ANS=1101", "JOB=" + c.job, "STATUS=0"}));
        ASSERT_EQ(data.size(), 2);
        const QStringList job = records(data.at(1));
        ASSERT_GE(job.size(), 3);
        EXPECT_EQ(job.mid(0, 2), (QStringList{"ANS=1101", "JOB=" + c.job}));
        const int points = ttrcfmtsetting(QLatin1String(c.hostformat)).points;
        int eyes = 0;
        for (const QChar eye : {QLatin1Char('R'), QLatin1Char('L')}) {
            const bool sent = eye == QLatin1Char('R') ? c.right : c.left;
            QString format;
            const QList<int> radii = eyeradii(job, eye, &format);
            if (!sent) {
                EXPECT_TRUE(radii.isEmpty());
                continue;
            }
            ++eyes;
            EXPECT_EQ(format, QString::fromLatin1(c.hostformat)
                                  .replace(QStringLiteral(";B;"), QStringLiteral(";%1;").arg(eye)));
            EXPECT_EQ(radii, tracersim::shaperadii(points, options.boxwidth, options.boxheight,
                                                   eye == QLatin1Char('L')));
        }
        EXPECT_EQ(withlabel(job, QStringLiteral("R")).size(), c.radiuslines * eyes);
        EXPECT_EQ(withlabel(job, QStringLiteral("DRILL")).size(), c.drill ? eyes : 0);
        EXPECT_EQ(withlabel(job, QStringLiteral("CRC")).size(), 0); // the CRC stands after RS

        EXPECT_FALSE(sim.finished());
        EXPECT_EQ(sim.receive(host({"ANS=1101", "JOB=" + c.job, "STATUS=0"})),
                  QList<QByteArray>{QByteArray(1, ACK)});
        EXPECT_TRUE(sim.finished());
        EXPECT_EQ(sim.confirmed(), 1);
    }

    // The shape is a sane trace: radii within the valid range and small steps, the left eye mirrored.
    const QList<int> right = tracersim::shaperadii(400, 5000, 3400, false);
    const QList<int> left = tracersim::shaperadii(400, 5000, 3400, true);
    for (qsizetype i = 0; i < right.size(); ++i) {
        EXPECT_GE(right.at(i), 500);
        EXPECT_LE(right.at(i), 4500);
        EXPECT_LE(std::abs(right.at(i) - right.at((i + 1) % right.size())), 200);
        EXPECT_EQ(left.at(i), right.at((right.size() + 200 - i) % right.size()));
    }
}

TEST(TracerSim, OtherOpenings)
{
    tracersimoptions options;
    options.handshake = QStringLiteral("v2");
    options.defnames = QStringList{"ONE", "TWO"};
    tracersim old(options);
    const QStringList opening = records(old.start().value(0));
    EXPECT_EQ(opening.first(), QStringLiteral("REQ=INI"));
    EXPECT_TRUE(opening.contains(QStringLiteral("OMAV=2.00")));
    EXPECT_EQ(withlabel(opening, QStringLiteral("DEF")), (QStringList{"DEF=ONE", "DEF=TWO"}));
    // The host's configuration comes without an acknowledgement before it.
    old.receive(host({"ANS=INI", "STATUS=0", "DEF=TWO;2101", "TRCFMT=1;400;E;B;F"}));
    EXPECT_EQ(records(old.sendnextjob().value(0)).first(), QStringLiteral("REQ=2101"));

    // A host that does not know the device asks it to initialise.
    tracersimoptions v3;
    tracersim restarted(v3);
    restarted.start();
    const QList<QByteArray> again = restarted.receive(host({"ANS=1101", "JOB=12", "STATUS=5;INITIALIZE"}));
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(records(again.at(1)).first(), QStringLiteral("REQ=INI"));

    // Limited: the job with its radii is the first message; the confirmation ends it.
    options = tracersimoptions();
    options.handshake = QStringLiteral("limited");
    options.jobs = QStringList{"7", "8"};
    tracersim limited(options);
    const QStringList first = records(limited.start().value(0));
    EXPECT_EQ(first.mid(0, 2), (QStringList{"REQ=TRC", "JOB=7"}));
    EXPECT_EQ(eyeradii(first, QLatin1Char('R')).size(), 400);
    limited.receive(host({"ANS=TRC", "JOB=7", "STATUS=0"}));
    EXPECT_TRUE(limited.jobdue());
    // The acknowledgement that follows the confirmation is no second confirmation.
    limited.receive(host({"ANS=TRC", "JOB=7", "STATUS=0", "TRCFMT=3;400;E;B;F"}));
    EXPECT_EQ(limited.confirmed(), 1);
    EXPECT_EQ(limited.jobformat(), QStringLiteral("3;400;E;B;F"));
    EXPECT_EQ(records(limited.sendnextjob().value(0)).value(1), QStringLiteral("JOB=8"));

    // Radii alone: no request, no identity.
    options.handshake = QStringLiteral("radii");
    tracersim radii(options);
    EXPECT_EQ(records(radii.start().value(0)).first(), QStringLiteral("JOB=7"));
    EXPECT_TRUE(radii.receive(host({"ANS=", "STATUS=5;INITIALIZE"})).size() == 1); // only the ACK
}

// The host answered the opening and its repetition (they crossed its answer), so a second configuration
// renumbers the session after the job was requested under the first number: the host's answer to that
// request carries the old number and is not the job's go-ahead, and the request is made again under the
// new one, so the job still comes.
TEST(TracerSim, ARequestMadeBeforeTheHostRenumberedTheSessionIsMadeAgain)
{
    tracersimoptions options;
    options.jobs = QStringList{"1001"};
    tracersim sim(options);
    initialise(sim, QStringLiteral("1;400;E;B;F"));
    EXPECT_EQ(records(sim.sendnextjob().value(0)), (QStringList{"REQ=1101", "JOB=1001"}));

    EXPECT_EQ(sim.receive(host({"ANS=INI", "STATUS=0", "DEF=SIMDEF;2101", "TRCFMT=1;400;E;B;F"})),
              QList<QByteArray>{QByteArray(1, ACK)});
    EXPECT_EQ(sim.requestnumber(), QStringLiteral("2101"));
    EXPECT_EQ(sim.receive(host({"ANS=1101", "JOB=1001", "STATUS=0"})), QList<QByteArray>{QByteArray(1, ACK)});
    ASSERT_TRUE(sim.jobdue()) << "the device fell silent after acknowledging the answer to the old number";
    EXPECT_EQ(records(sim.sendnextjob().value(0)), (QStringList{"REQ=2101", "JOB=1001"}));
    const QList<QByteArray> data = sim.receive(host({"ANS=2101", "JOB=1001", "STATUS=0"}));
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(records(data.at(1)).mid(0, 2), (QStringList{"ANS=2101", "JOB=1001"}));

    // A configuration that keeps the number leaves the request under way as it is.
    tracersim same(options);
    initialise(same, QStringLiteral("1;400;E;B;F"));
    same.sendnextjob();
    same.receive(host({"ANS=INI", "STATUS=0", "DEF=SIMDEF;1101", "TRCFMT=1;400;E;B;F"}));
    EXPECT_FALSE(same.jobdue());
    EXPECT_EQ(same.receive(host({"ANS=1101", "JOB=1001", "STATUS=0"})).size(), 2);
}

TEST(TracerSim, Faults)
{
    tracersimoptions options;
    options.naks = {1, 5};
    options.garbage = {1};
    options.droprecord = {5}; // 1 opening, 2 its repetition, 3 definitions, 4 job request, 5 job data
    options.trcfmts = QStringList{"1;400;E;B;F"};
    options.jobs = QStringList{"1001", "1002"};
    tracersim sim(options);

    // Garbage before the opening: never a stop character, and the message behind it intact.
    const QByteArray opening = sim.start().value(0);
    const qsizetype fs = opening.indexOf(FS);
    EXPECT_EQ(fs, options.garbagebytes);
    for (const char b : opening.left(fs)) {
        EXPECT_NE(b, NAK);
        EXPECT_NE(b, GS);
    }
    EXPECT_EQ(records(opening).first(), QStringLiteral("REQ=INI"));

    // The first host message is refused with a lone NAK. A host that stays silent then gets our last
    // message once more; its next message is answered.
    EXPECT_EQ(sim.receive(host({"ANS=INI", "STATUS=0"})), QList<QByteArray>{QByteArray(1, NAK)});
    EXPECT_EQ(records(sim.retry().value(0)).first(), QStringLiteral("REQ=INI"));
    EXPECT_TRUE(sim.retry().isEmpty());
    EXPECT_EQ(sim.receive(host({"ANS=INI", "STATUS=0"})).size(), 2);

    // The job's data loses its middle radius line but keeps the CRC of what was meant.
    sim.receive(host({"ANS=INI", "STATUS=0", "DEF=SIMDEF;1101", "TRCFMT=1;400;E;B;F"}));
    sim.sendnextjob();
    const QByteArray job = sim.receive(host({"ANS=1101", "JOB=1001", "STATUS=0"})).value(1);
    const qsizetype rs = job.indexOf(RS);
    const QByteArray crc = job.mid(rs + 1 + 4, job.size() - rs - 1 - 4 - 3);
    EXPECT_NE(crc, QByteArray::number(calccrc(job.mid(1, rs))));
    int radiuslines = 0;
    for (const QByteArray &line : job.split('\n'))
        radiuslines += line.startsWith("R=") ? 1 : 0;
    EXPECT_EQ(radiuslines, 79);
    EXPECT_TRUE(sim.takelog().join(QLatin1Char('\n')).contains(QStringLiteral("record dropped")));

    // The confirmation is refused. The host answers the NAK with a new acknowledgement of the
    // initialisation and its confirmation again, in one read: both are acknowledged before the
    // definitions go out, so the host's input ends on GS, and the job counts as confirmed.
    EXPECT_EQ(sim.receive(host({"ANS=1101", "JOB=1001", "STATUS=0"})), QList<QByteArray>{QByteArray(1, NAK)});
    const QList<QByteArray> answer =
        sim.receive(host({"ANS=INI", "STATUS=0"}) + host({"ANS=1101", "JOB=1001", "STATUS=0"}));
    ASSERT_EQ(answer.size(), 3);
    EXPECT_EQ(answer.at(0) + answer.at(1), QByteArray(2, ACK));
    EXPECT_TRUE(records(answer.at(2)).contains(QStringLiteral("DEF=SIMDEF")));
    EXPECT_EQ(sim.confirmed(), 1);
    EXPECT_FALSE(sim.jobdue()); // until the configuration is back
    sim.receive(host({"ANS=INI", "STATUS=0", "DEF=SIMDEF;2101"}));
    EXPECT_EQ(records(sim.sendnextjob().value(0)), (QStringList{"REQ=2101", "JOB=1002"}));
}

TEST(TracerSimLink, PseudoTerminalCarriesSplitMessages)
{
    tracersimoptions options;
    options.jobs = QStringList{"55"};
    simlinkoptions linkoptions;
    linkoptions.splitsize = 7;
    linkoptions.gapmsecs = 1;
    linkoptions.jobmsecs = 0;
    linkoptions.retrymsecs = 0;
    tracersimlink link(options, linkoptions);
    QString error;
    ASSERT_TRUE(link.open(error)) << error.toStdString();
    ASSERT_FALSE(link.slavepath().isEmpty());

    constexpr int port = 9;
    platform::setPortDevice(port, link.slavepath());
    tqvlserial serial;
    ASSERT_TRUE(serial.initserial(port, 16384, 9600, 0, 8, 1, false, true));

    QByteArray input;
    const auto readmessage = [&]() -> QByteArray {
        EXPECT_TRUE(waitfor([&] {
            QByteArray chunk;
            if (serial.readbytes(chunk) == 0)
                input += chunk;
            return input.contains(GS);
        }));
        const qsizetype gs = input.indexOf(GS);
        const QByteArray msg = input.left(gs + 1);
        input.remove(0, gs + 1);
        return msg;
    };
    const auto send = [&](const QStringList &recs) { serial.writebytes(host(recs)); };

    EXPECT_EQ(records(readmessage()).first(), QStringLiteral("REQ=INI"));
    send({"ANS=INI", "STATUS=0"});
    const QByteArray defs = readmessage();
    EXPECT_TRUE(defs.startsWith(QByteArray(1, ACK) + FS));
    send({"ANS=INI", "STATUS=0", "DEF=SIMDEF;1101", "TRCFMT=1;400;E;B;F"});
    EXPECT_EQ(records(readmessage()).first(), QStringLiteral("REQ=1101"));
    send({"ANS=1101", "JOB=55", "STATUS=0"});
    EXPECT_EQ(eyeradii(records(readmessage()), QLatin1Char('L')).size(), 400);
    QSignalSpy done(&link, &tracersimlink::jobsdone);
    send({"ANS=1101", "JOB=55", "STATUS=0"});
    EXPECT_TRUE(waitfor([&] { return done.count() == 1; }));
    EXPECT_TRUE(link.finished());

    serial.closeserial();
    platform::setPortDevice(port, {});
}

TEST(TracerSimLink, TcpWithDiscoveryAndADroppedLine)
{
    TQVLNetDetect detect(0);
    ASSERT_TRUE(detect.Active());

    tracersimoptions options;
    options.sn = QStringLiteral("42");
    simlinkoptions linkoptions;
    linkoptions.tcpport = 0;
    linkoptions.announceport = detect.LocalPort();
    linkoptions.hangupafter = 1;
    linkoptions.retrymsecs = 0;
    tracersimlink link(options, linkoptions);
    QString error;
    ASSERT_TRUE(link.open(error)) << error.toStdString();
    ASSERT_NE(link.tcpport(), 0);

    ASSERT_TRUE(waitfor([&] { return detect.Count() == 1; }));
    EXPECT_EQ(detect.Devices().first().Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(detect.Devices().first().Port, link.tcpport());
    EXPECT_EQ(detect.Devices().first().Name, QStringLiteral("Tracer Simulator (sn: 42)"));

    QSignalSpy hungup(&link, &tracersimlink::hungup);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), link.tcpport());
    QByteArray got;
    ASSERT_TRUE(waitfor([&] {
        got += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState && hungup.count() == 1;
    }));
    got += socket.readAll();
    EXPECT_EQ(records(got).first(), QStringLiteral("REQ=INI"));

    // The tracer takes the host again afterwards, with a fresh session.
    QTcpSocket again;
    again.connectToHost(QStringLiteral("127.0.0.1"), link.tcpport());
    QByteArray second;
    ASSERT_TRUE(waitfor([&] {
        second += again.readAll();
        return second.contains(GS);
    }));
    EXPECT_EQ(records(second).first(), QStringLiteral("REQ=INI"));
    EXPECT_EQ(link.tracer()->devicemessages(), 1);
}
