// Network transports on loopback: discovery datagrams to 127.0.0.1, the TCP client against a QTcpServer of
// the test, and the TCP server variant with a QTcpSocket of the test as the tracer.

#include "tracerlink/networktransport.h"

#include "eventwait.h"
#include "common/testsupport.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/formatsettings.h"
#include "platform/specialfolders.h"
#include "troublepeer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Flattens a device list to "name|host|port;" for each entry, so that one comparison covers the
// number of devices, their order and their fields. An empty list gives an empty string.
QString describe(const TQVLNetDevices &devices)
{
    QString s;
    for (const TQVLNetDevice &d : devices) {
        s += d.Name + QLatin1Char('|') + d.Host + QLatin1Char('|') + QString::number(d.Port) +
             QLatin1Char(';');
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Discovery

TEST(NetDetect, AnnouncementsMakeDevices)
{
    // A row's datagrams go to one detector in the order given, and devices is the list expected
    // after the last of them, in list order.
    struct announcecase {
        const char *name;
        QList<QByteArray> datagrams;
        const char *devices; // name|host|port; ...
    };
    // A device is known by its name with the serial, case ignored, and keeps its place when its
    // port or address changes. In the row with two tracers at one address, the fourth datagram
    // turns port 6000 of "Other (sn: 8)" into 6001 in second place and adds no entry. Rows that
    // mix good and bad datagrams show that a refused one leaves no trace: of ports -5, 99999, 0
    // and 65535 just the last makes a device.
    const announcecase cases[] = {
        {"one tracer",
         {"IP=10.0.0.5\r\nPORT=5000\r\nMNAME=FR 20\r\nSN=7\r\n"},
         "FR 20 (sn: 7)|10.0.0.5|5000;"},
        {"quoted model, LF lines, other lines ignored",
         {"VER=2\nMNAME=\"FR 20\"\nSN=7\nIP=10.0.0.6\nPORT=33512"},
         "FR 20 (sn: 7)|10.0.0.6|33512;"},
        {"names in any case, CR lines",
         {"ip=10.0.0.7\rport=80\rmname=T1\rsn=A\r"},
         "T1 (sn: A)|10.0.0.7|80;"},
        {"two tracers at one address are two devices, each keeping its own port",
         {"IP=10.0.0.5\nPORT=5000\nMNAME=FR 20\nSN=7", "IP=10.0.0.5\nPORT=6000\nMNAME=Other\nSN=8",
          "IP=10.0.0.9\nPORT=5000\nMNAME=B\nSN=9", "IP=10.0.0.5\nPORT=6001\nMNAME=Other\nSN=8"},
         "FR 20 (sn: 7)|10.0.0.5|5000;Other (sn: 8)|10.0.0.5|6001;B (sn: 9)|10.0.0.9|5000;"},
        {"the same tracer again keeps its first entry and name, and takes the new port",
         {"IP=10.0.0.5\nPORT=5000\nMNAME=FR 20\nSN=7", "IP=10.0.0.5\nPORT=6000\nMNAME=fr 20\nSN=7"},
         "FR 20 (sn: 7)|10.0.0.5|6000;"},
        {"same name at another address moves the device there",
         {"IP=10.0.0.5\nPORT=5000\nMNAME=FR 20\nSN=7", "IP=10.0.0.9\nPORT=5000\nMNAME=B\nSN=9",
          "IP=10.0.0.6\nPORT=5100\nMNAME=fr 20\nSN=7"},
         "FR 20 (sn: 7)|10.0.0.6|5100;B (sn: 9)|10.0.0.9|5000;"},
        {"port not a whole number",
         {"IP=10.0.0.5\nPORT=50x\nMNAME=A\nSN=1", "IP=10.0.0.5\nMNAME=A\nSN=1"},
         ""},
        {"no address", {"PORT=5000\nMNAME=A\nSN=1"}, ""},
        {"model and serial missing", {"IP=10.0.0.1\nPORT=1"}, " (sn: )|10.0.0.1|1;"},
        {"ports outside 1 to 65535 refused",
         {"IP=10.0.0.2\nPORT=-5\nMNAME=A\nSN=1", "IP=10.0.0.2\nPORT=99999\nMNAME=A\nSN=1",
          "IP=10.0.0.2\nPORT=0\nMNAME=A\nSN=1", "IP=10.0.0.2\nPORT=65535\nMNAME=A\nSN=1"},
         "A (sn: 1)|10.0.0.2|65535;"},
        {"addresses that reach no single host refused",
         {"IP=tracer.example\nPORT=5000\nMNAME=A\nSN=1", "IP=255.255.255.255\nPORT=5000\nMNAME=A\nSN=1",
          "IP=0.0.0.0\nPORT=5000\nMNAME=A\nSN=1", "IP=224.0.0.1\nPORT=5000\nMNAME=A\nSN=1",
          "IP=10.0.0.3;rm\nPORT=5000\nMNAME=A\nSN=1", "IP=::1\nPORT=5000\nMNAME=B\nSN=2"},
         "B (sn: 2)|::1|5000;"},
        {"spellings of one tracer's address are one device",
         {"IP=10.0.0.5\nPORT=5000\nMNAME=A\nSN=1", "IP= 10.0.0.5\nPORT=5001\nMNAME=A\nSN=1",
          "IP=10.0.0.5 \nPORT=5002\nMNAME=A\nSN=1", "IP=\t10.0.0.5\t\nPORT=5003\nMNAME=A\nSN=1",
          "IP=::ffff:10.0.0.5\nPORT=5004\nMNAME=A\nSN=1", "IP=::FFFF:10.0.0.5 \nPORT=5005\nMNAME=A\nSN=1"},
         "A (sn: 1)|10.0.0.5|5005;"},
        {"names with control characters refused",
         {"IP=10.0.0.8\nPORT=5000\nMNAME=A" + QByteArray(1, '\0') + QByteArray("\x1b[Config]") + "\nSN=1",
          "IP=10.0.0.8\nPORT=5000\nMNAME=A\nSN=1\x7f", "IP=10.0.0.8\nPORT=5000\nMNAME=A\x85\nSN=1",
          "IP=10.0.0.8\nPORT=5000\nMNAME=[Config]\nSN=1"},
         "[Config] (sn: 1)|10.0.0.8|5000;"},
        {"overlong name refused",
         {"IP=10.0.0.4\nPORT=5000\nMNAME=" + QByteArray(60000, 'N') + "\nSN=1",
          "IP=10.0.0.4\nPORT=5000\nMNAME=A\nSN=" + QByteArray(200, '9')},
         ""},
    };
    for (const announcecase &c : cases) {
        SCOPED_TRACE(c.name);
        // With port -1 the detector doesn't listen, so no datagram from the network can get into
        // the list; the rows are handed to UDPRead directly.
        TQVLNetDetect detect(-1);
        EXPECT_FALSE(detect.Active());
        for (const QByteArray &d : c.datagrams) {
            // The result is dropped because a row may hold both accepted and refused datagrams;
            // the list at the end tells them apart.
            detect.UDPRead(d);
        }
        EXPECT_EQ(describe(detect.Devices()).toStdString(), c.devices);
        // Count, Devices and Names must agree in length and order, as an index into one is only
        // useful if it fits the others.
        EXPECT_EQ(detect.Count(), detect.Devices().size());
        QStringList names;
        for (const TQVLNetDevice &d : detect.Devices()) {
            names << d.Name;
        }
        EXPECT_EQ(detect.Names(), names);
    }
}

TEST(NetDetect, ForgedFloodIsRefusedAndTheListBounded)
{
    TQVLNetDetect detect(-1);
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray host = "10.1." + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250 + 1);
        // True means that the announcement was well formed, not that it was listed: the result
        // stays true after the list has filled up.
        EXPECT_TRUE(detect.UDPRead("IP=" + host + "\nPORT=5000\nMNAME=T\nSN=" + QByteArray::number(i)));
        refused += detect.UDPRead("IP=" + host + "\nPORT=-1\nMNAME=T\nSN=x") ? 0 : 1;
    }
    // The size is the sole reason for this refusal. An address and a port are enough for a device,
    // and the empty lines in front would be ignored.
    EXPECT_FALSE(detect.UDPRead(QByteArray(TQVLNetDetect::maxdatagram + 1, '\n') + "IP=10.9.9.9\nPORT=1"));
    EXPECT_EQ(refused, 3000);
    // The 3000 with port -1 and the oversized one.
    EXPECT_EQ(detect.Refused(), 3001);
    EXPECT_EQ(detect.Count(), TQVLNetDetect::maxdevices);
    EXPECT_EQ(detect.Names().size(), TQVLNetDetect::maxdevices);
    // The first device heard is still in front, so the flood of newcomers didn't push it out.
    EXPECT_EQ(detect.Devices().first().Host, QStringLiteral("10.1.0.1"));
}

TEST(NetDetect, FullListStillTakesTheConfiguredTracerAndNewOnesInPlaceOfStaleOnes)
{
    platform::FakeClock clock;
    platform::ClockOverride useclock(clock);
    TQVLNetDetect detect(-1);
    const auto announce = [&detect](const QString &ip, const QString &serial) {
        return detect.UDPRead(QStringLiteral("IP=%1\nPORT=5000\nMNAME=T\nSN=%2").arg(ip, serial).toLatin1());
    };
    const auto listed = [&detect](const QString &ip) {
        for (const TQVLNetDevice &d : detect.Devices())
            if (d.Host == ip)
                return true;
        return false;
    };
    // A device's name is built from model and serial, so MNAME=T with SN=real gives "T (sn:
    // real)", which matches this in spite of the different case.
    detect.setconfigured(QStringLiteral("t (SN: real)"), QString());
    // The counter is the last part of the address, so this works only while maxdevices is at most
    // 255. The filling must also take no longer than stalemsecs on the clock, or the first entries
    // would already count as stale below.
    for (int i = 1; i <= TQVLNetDetect::maxdevices; ++i) {
        announce(QStringLiteral("10.9.0.%1").arg(i), QString::number(i));
        clock.advance(10);
    }
    // A full list of devices heard just now keeps out a newcomer, but not the configured tracer,
    // found by name (case ignored) or by address; the device heard from longest ago makes room.
    EXPECT_TRUE(announce(QStringLiteral("10.8.0.1"), QStringLiteral("other")));
    // The announcement was valid and so returned true, yet the device isn't in the list.
    EXPECT_FALSE(listed(QStringLiteral("10.8.0.1")));
    EXPECT_TRUE(announce(QStringLiteral("10.8.0.2"), QStringLiteral("real")));
    EXPECT_TRUE(listed(QStringLiteral("10.8.0.2")));
    EXPECT_FALSE(listed(QStringLiteral("10.9.0.1")));
    // The setting now matches by address instead of by name, and the blanks around the typed
    // address don't matter.
    detect.setconfigured(QStringLiteral("User Configured"), QStringLiteral(" 10.8.0.3 "));
    EXPECT_TRUE(announce(QStringLiteral("10.8.0.3"), QStringLiteral("typed")));
    EXPECT_TRUE(listed(QStringLiteral("10.8.0.3")));
    EXPECT_FALSE(listed(QStringLiteral("10.9.0.2")));
    EXPECT_EQ(detect.Count(), TQVLNetDetect::maxdevices);
    EXPECT_EQ(detect.Names().size(), TQVLNetDetect::maxdevices);

    // Devices not heard from for a while make room; one that keeps announcing stays.
    clock.advance(TQVLNetDetect::stalemsecs + 1);
    announce(QStringLiteral("10.9.0.3"), QStringLiteral("3"));
    EXPECT_TRUE(announce(QStringLiteral("10.8.0.4"), QStringLiteral("new")));
    EXPECT_TRUE(listed(QStringLiteral("10.8.0.4")));
    EXPECT_TRUE(listed(QStringLiteral("10.9.0.3")));
    EXPECT_EQ(detect.Count(), TQVLNetDetect::maxdevices);

    detect.Clear();
    EXPECT_EQ(detect.Count(), 0);
    EXPECT_TRUE(detect.Names().isEmpty());
    // An address that was pushed out earlier can come back after Clear like a new one.
    EXPECT_TRUE(announce(QStringLiteral("10.9.0.1"), QStringLiteral("1")));
    EXPECT_TRUE(listed(QStringLiteral("10.9.0.1")));
}

TEST(NetDetect, EveryAnnouncementTakenIsReported)
{
    TQVLNetDetect detect(-1);
    int heard = 0;
    // The counter lives in the test and is captured by reference; the detector calls back from
    // within UDPRead, so no event loop is needed before the checks.
    detect.setheard([&heard] { ++heard; });
    const QByteArray tracer = "IP=10.0.0.5\nPORT=5000\nMNAME=T\nSN=1";
    EXPECT_TRUE(detect.UDPRead(tracer));
    // An unchanged repeat counts too, since it still tells that the tracer is alive.
    EXPECT_TRUE(detect.UDPRead(tracer));
    EXPECT_TRUE(detect.UDPRead("IP=10.0.0.5\nPORT=5001\nMNAME=T\nSN=1"));
    EXPECT_EQ(heard, 3);
    EXPECT_FALSE(detect.UDPRead("IP=10.0.0.5\nPORT=0\nMNAME=T\nSN=1"));
    EXPECT_EQ(heard, 3) << "a refused announcement is not";
    EXPECT_EQ(describe(detect.Devices()), QStringLiteral("T (sn: 1)|10.0.0.5|5001;"));
    // A full list that keeps a newcomer out reports nothing.
    for (int i = 1; i < TQVLNetDetect::maxdevices; ++i)
        detect.UDPRead(QStringLiteral("IP=10.9.0.%1\nPORT=5000\nMNAME=F\nSN=%1").arg(i).toLatin1());
    // The list is full here: T holds one place and the loop, starting at 1, filled the others.
    // Zeroing leaves just the newcomer's announcement to be counted.
    heard = 0;
    EXPECT_TRUE(detect.UDPRead("IP=10.8.0.1\nPORT=5000\nMNAME=N\nSN=1"));
    EXPECT_EQ(heard, 0);
}

TEST(NetDetect, ListensForDatagrams)
{
    // Port 0 lets the system choose a free port, which LocalPort then tells the sender.
    TQVLNetDetect detect(0);
    ASSERT_TRUE(detect.Active());
    ASSERT_GT(detect.LocalPort(), 0);
    QUdpSocket sender;
    // The assertion sits in a lambda, so a failed send leaves the lambda but not the test; the
    // wait below would then fail as well.
    const auto send = [&](const QByteArray &d) {
        ASSERT_EQ(sender.writeDatagram(d, QHostAddress::LocalHost, static_cast<quint16>(detect.LocalPort())),
                  d.size());
    };
    send("IP=192.168.1.20\r\nPORT=4000\r\nMNAME=\"GT 5000\"\r\nSN=123\r\n");
    send("IP=192.168.1.20\r\nPORT=4001\r\nMNAME=GT 5000\r\nSN=123\r\n");
    send("IP=192.168.1.20\r\nPORT=4002\r\nMNAME=Second\r\nSN=124\r\n");
    send("IP=192.168.1.21\r\nPORT=4000\r\nMNAME=LT 9\r\nSN=5\r\n");
    // The first two datagrams are one device, quoted and unquoted, so the count reaches 3 only
    // with the fourth. As loopback delivers in the order sent, the change to port 4001 is in by
    // then.
    ASSERT_TRUE(waitfor([&] { return detect.Count() == 3; }));
    EXPECT_EQ(describe(detect.Devices()), QStringLiteral("GT 5000 (sn: 123)|192.168.1.20|4001;Second (sn: "
                                                         "124)|192.168.1.20|4002;LT 9 (sn: 5)|192.168.1.21|4000;"));
}

TEST(NetDetect, BusyPortLeavesTheListenerSilent)
{
    QUdpSocket holder;
    // DontShareAddress keeps the port exclusive, so the detector's own bind must fail.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
    TQVLNetDetect detect(holder.localPort());
    EXPECT_FALSE(detect.Active());
    // A failed bind leaves a usable object: it is inactive, has port 0 and an empty list, and the
    // caller needs no special handling.
    EXPECT_EQ(detect.LocalPort(), 0);
    EXPECT_EQ(detect.Count(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// TCP client

class NetworkClient : public ::testing::Test
{
protected:
    // Port 0 picks a free port, so test runs side by side don't collide; the tests read it back
    // with serverPort().
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

    // Opens the transport and returns the server's end of the connection.
    QTcpSocket *connect()
    {
        if (!net.Open(QStringLiteral("127.0.0.1"), server.serverPort())) {
            ADD_FAILURE() << net.ErrorMessage().toStdString();
            return nullptr;
        }
        // Looks at the queue first, since waitForNewConnection waits for a further connection if
        // this one has already been taken in.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000)) {
            ADD_FAILURE() << "no connection arrived";
            return nullptr;
        }
        return server.nextPendingConnection();
    }

    // Gathers what the peer receives until count bytes are there, because TCP may deliver one
    // write in several parts. If time runs out, it returns what came, and the caller's comparison
    // then shows what is lacking.
    QByteArray readpeer(QTcpSocket *peer, qsizetype count)
    {
        QByteArray got;
        waitfor([&] {
            got += peer->readAll();
            return got.size() >= count;
        });
        return got;
    }

    // The order matters at the end: the client is destroyed first, then the server, then the
    // override, and last the clock that the override refers to.
    platform::FakeClock clock;
    platform::ClockOverride guard{clock};
    QTcpServer server;
    TQVLNetwork net;
};

TEST_F(NetworkClient, OpensAfterTheSettlingPause)
{
    EXPECT_FALSE(net.Configured());
    // Until an open has been tried with a host and port, -1 stands for no port.
    EXPECT_EQ(net.Port(), -1);
    QTcpSocket *peer = connect();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(net.Opened());
    EXPECT_TRUE(net.Configured());
    EXPECT_EQ(net.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(net.Port(), server.serverPort());
    // The blocking Open sleeps through its pause on the platform clock. The fake one adds the 3000
    // ms up without really waiting.
    EXPECT_GE(clock.totalSlept(), 3000);
    // Each answer goes out at once, not after the device's acknowledgement of the one before.
    EXPECT_TRUE(net.LowDelay());
}

// The open the window uses: the event loop runs throughout, the pause and the time-out pass on the
// platform clock, and the result comes once.
TEST_F(NetworkClient, OpenWithoutBlockingReportsOnceAtTheEnd)
{
    // A list instead of a flag, so that a second call of the callback would show up as a second
    // entry.
    QList<bool> results;
    const auto record = [&results](bool opened) { results << opened; };

    // Nothing to connect to: at once, without an attempt.
    net.beginopen(QString(), 1, record);
    // The callback has already run when beginopen returns; no events were processed in between.
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_EQ(net.ErrorMessage(), QStringLiteral("Not configured"));
    EXPECT_FALSE(net.Opening());
    results.clear();

    // A tracer that accepts: connected soon, opened only once the pause passed.
    net.beginopen(QStringLiteral("127.0.0.1"), server.serverPort(), record);
    EXPECT_TRUE(net.Opening());
    // Opened() turns true with the connection itself, while the callback still has to wait for the
    // pause.
    ASSERT_TRUE(waitfor([&] { return net.Opened(); }));
    // Lets queued events run before the clock moves. If the pause began only after the jump below,
    // the one remaining millisecond wouldn't complete it.
    QCoreApplication::processEvents();
    clock.advance(TQVLNetwork::settlemsecs - 1);
    // Real time for about three looks at the clock; at one millisecond short of the pause none of
    // them may report.
    QTest::qWait(3 * TQVLNetwork::openwatchmsecs);
    EXPECT_TRUE(results.isEmpty());
    // Completes settlemsecs exactly, so the limit itself counts as passed.
    clock.advance(1);
    ASSERT_TRUE(waitfor([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_TRUE(net.LowDelay());
    // Unlike Open, this way never sleeps on the clock, which would stop the event loop.
    EXPECT_EQ(clock.sleepCalls(), 0);
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(5000));
    // Takes the server's end of this first connection out of the queue and deletes it when the
    // test ends, while the server still exists.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    results.clear();

    // A close cancels an open under way: no result.
    net.beginopen(QStringLiteral("127.0.0.1"), server.serverPort(), record);
    EXPECT_EQ(net.CloseNetwork(), 0);
    EXPECT_FALSE(net.Opening());
    QTest::qWait(3 * TQVLNetwork::openwatchmsecs);
    // Goes past the connect time-out too, so neither a late connection nor the time-out of the
    // cancelled attempt may call back.
    clock.advance(TQVLNetwork::connecttimeoutmsecs);
    QTest::qWait(3 * TQVLNetwork::openwatchmsecs);
    EXPECT_TRUE(results.isEmpty());
}

TEST(NetworkTrouble, PeersThatFailFinishTheOpenWithAnError)
{
    platform::FakeClock clock;
    platform::ClockOverride guard{clock};
    // The three kinds end the open in different ways: closing drops the connection, unreachable
    // never completes it, and silent completes it but sends nothing.
    for (const troublepeer::kind kind :
         {troublepeer::kind::closing, troublepeer::kind::unreachable, troublepeer::kind::silent}) {
        SCOPED_TRACE(troublepeer::name(kind));
        troublepeer peer(kind);
        ASSERT_TRUE(peer.listen());
        TQVLNetwork net;
        QList<bool> results;
        net.beginopen(QStringLiteral("127.0.0.1"), peer.port(),
                      [&results](bool opened) { results << opened; });
        // Time passes on the clock only: a peer that never answers is given up after the time-out.
        ASSERT_TRUE(waitfor(
            [&] {
                // For the closing peer the clock stands still, so its result must come from the
                // closed connection. With a moving clock the pause could run out before the close
                // is noticed.
                if (kind != troublepeer::kind::closing) {
                    clock.advance(100);
                }
                return !results.isEmpty();
            },
            20000));
        // A peer that says nothing still counts as opened: the open asks for a connection that
        // lasts through the pause, not for data.
        EXPECT_EQ(results, QList<bool>{kind == troublepeer::kind::silent});
        if (kind != troublepeer::kind::silent) {
            EXPECT_FALSE(net.ErrorMessage().isEmpty());
            EXPECT_FALSE(net.Opened());
        }
        if (kind == troublepeer::kind::unreachable) {
            EXPECT_EQ(net.ErrorMessage(), QStringLiteral("Connect timed out"));
        }
    }
}

TEST_F(NetworkClient, RefusedOpens)
{
    EXPECT_FALSE(net.Open(QString(), server.serverPort()));
    EXPECT_EQ(net.ErrorMessage(), QStringLiteral("Not configured"));
    // The missing host is found before anything is tried, so there was no pause.
    EXPECT_EQ(clock.sleepCalls(), 0);
    EXPECT_EQ(net.Host(), QString());

    // Read before close(), because a server that doesn't listen reports port 0. Afterwards nobody
    // listens on this port and the connection is refused.
    const quint16 closedport = server.serverPort();
    server.close();
    EXPECT_FALSE(net.Open(QStringLiteral("127.0.0.1"), closedport));
    EXPECT_FALSE(net.Opened());
    EXPECT_FALSE(net.ErrorMessage().isEmpty());
    // 70000 doesn't fit into 16 bits and would become 4464 if simply cut, so it has to be refused
    // before the conversion to a port number.
    EXPECT_FALSE(net.Open(QStringLiteral("127.0.0.1"), 70000));
    EXPECT_FALSE(net.ErrorMessage().isEmpty());
}

TEST_F(NetworkClient, CarriesBytesBothWays)
{
    QTcpSocket *peer = connect();
    ASSERT_NE(peer, nullptr);

    // The literal is split after \x1c because the A that follows is a hex digit and would be taken
    // into the escape.
    const QByteArray message("\x1c"
                             "ANS=INI\r\nSTATUS=0\r\n\x1e\x1d");
    EXPECT_EQ(net.WriteStr(message), message.size());
    EXPECT_EQ(readpeer(peer, message.size()), message);
    // The return values differ: WriteStr gives the number of bytes, WriteChar gives 0 for success.
    EXPECT_EQ(net.WriteChar('\x06'), 0);
    EXPECT_EQ(readpeer(peer, 1), QByteArray("\x06"));

    // ReadLn appends to what the caller holds, and leaves it alone when nothing came.
    QByteArray text("held:");
    EXPECT_EQ(net.ReadLn(text), 1);
    EXPECT_EQ(text, QByteArray("held:"));
    const QByteArray incoming("\x1cREQ=1101\r\nJOB=12\r\n\x1e\x1d");
    peer->write(incoming);
    ASSERT_TRUE(peer->waitForBytesWritten(5000));
    QByteArray more;
    // ReadLn returns 0 when it added something and 1 when nothing was there. The message may come
    // in parts, so the same buffer is passed on each round until the closing 0x1D is in it.
    ASSERT_TRUE(waitfor([&] { return net.ReadLn(more) == 0 && more.endsWith('\x1d'); }));
    text += more;
    EXPECT_EQ(text, QByteArray("held:") + incoming);

    QByteArray chunk("old");
    // In contrast to ReadLn, readbytes empties the caller's buffer even if nothing came.
    EXPECT_EQ(net.readbytes(chunk), 1);
    EXPECT_TRUE(chunk.isEmpty());
}

TEST_F(NetworkClient, FloodIsTakenInBoundedPiecesAndNothingIsLost)
{
    QTcpSocket *peer = connect();
    ASSERT_NE(peer, nullptr);
    QByteArray flood;
    // Numbered lines make a lost, repeated or swapped piece visible in the comparison, which a run
    // of equal bytes wouldn't. The total is just over 4 MiB, so it can't come in one read.
    for (int i = 0; flood.size() < 4 * 1024 * 1024; ++i) {
        flood += "R=" + QByteArray::number(i) + "\r\n";
    }
    peer->write(flood);
    QByteArray got;
    qsizetype largest = 0;
    ASSERT_TRUE(waitfor(
        [&] {
            QByteArray chunk;
            if (net.readbytes(chunk) == 0) {
                // The largest single piece is kept to check that one call never hands over more
                // than maxreadchunk, whatever is waiting.
                largest = std::max(largest, chunk.size());
                got += chunk;
            }
            return got.size() >= flood.size();
        },
        30000));
    EXPECT_EQ(got, flood);
    EXPECT_LE(largest, TQVLNetwork::maxreadchunk);
}

TEST_F(NetworkClient, ClosedPeerDeliversItsLastBytesThenReports)
{
    QTcpSocket *peer = connect();
    ASSERT_NE(peer, nullptr);
    peer->write("tail\x1d");
    // Sends the waiting bytes before it closes, so the tail is still on its way when the close
    // begins.
    peer->disconnectFromHost();
    QByteArray got;
    ASSERT_TRUE(waitfor([&] {
        QByteArray chunk;
        if (net.readbytes(chunk) == 0) {
            got += chunk;
        }
        return !net.Opened();
    }));
    QByteArray rest;
    // The connection may be seen as closed in the same round in which the last bytes arrived, so
    // one more read fetches what is left.
    if (net.readbytes(rest) == 0) {
        got += rest;
    }
    EXPECT_EQ(got, QByteArray("tail\x1d"));
    EXPECT_EQ(net.ReadLn(rest), 1);
    // The same failure looks different in the two calls: WriteStr reports 0 bytes written,
    // writebytes reports -1.
    EXPECT_EQ(net.WriteStr("x"), 0);
    EXPECT_EQ(net.writebytes("x"), -1);
    EXPECT_FALSE(net.errortext().isEmpty());

    // The reconnect timer's way back in.
    EXPECT_TRUE(net.reopen()) << net.ErrorMessage().toStdString();
    EXPECT_TRUE(server.waitForNewConnection(5000));
    EXPECT_EQ(net.CloseNetwork(), 0);
    EXPECT_FALSE(net.Opened());
    // Closing again when already closed also returns 0.
    EXPECT_EQ(net.CloseNetwork(), 0);
}

// Line reads of the TCP client and the TCP server variant's line answer.
class NetworkLines : public NetworkClient
{
protected:
    // Reads lines until at least count have come.
    QStringList readlines(qsizetype count)
    {
        QStringList all;
        waitfor([&] {
            // Prefilled to show that each call starts a fresh list; a kept entry would make the
            // size differ from the count returned.
            QStringList lines{QStringLiteral("stale")};
            const int n = net.ReadLines(lines);
            EXPECT_EQ(n, lines.size());
            all += lines;
            // count is a minimum, as one read may bring several lines at once.
            return all.size() >= count;
        });
        return all;
    }
};

TEST_F(NetworkLines, ClientReadsWholeLinesAndKeepsAnUnendedOneForLater)
{
    QStringList lines{QStringLiteral("old")};
    // Even without a connection the list is emptied, so a caller can't take old lines for new
    // ones.
    EXPECT_EQ(net.ReadLines(lines), 0) << "not connected";
    EXPECT_TRUE(lines.isEmpty());

    QTcpSocket *peer = connect();
    ASSERT_NE(peer, nullptr);
    lines = {QStringLiteral("old")};
    EXPECT_EQ(net.ReadLines(lines), 0) << "nothing has come";
    EXPECT_TRUE(lines.isEmpty());

    // CR LF and LF ends, an empty line, a byte above 127, and a line not yet ended.
    peer->write("REQ=FIL\r\nJOB=M\xfcller\n\r\nTRC");
    ASSERT_TRUE(peer->waitForBytesWritten(5000));
    // "TRC" isn't among the lines: it has no end yet and stays with the transport.
    EXPECT_EQ(readlines(3), (QStringList{"REQ=FIL", QString::fromUtf8("JOB=Müller"), ""}));
    lines = {QStringLiteral("old")};
    EXPECT_EQ(net.ReadLines(lines), 0) << "the unended line waits";

    peer->write("FMT=1;400;E;R;F\r\n");
    ASSERT_TRUE(peer->waitForBytesWritten(5000));
    // One line, not two, although its halves came in separate writes.
    EXPECT_EQ(readlines(1), QStringList{"TRCFMT=1;400;E;R;F"});
}

TEST_F(NetworkLines, ClientTakesALineThatNeverEndsInPieces)
{
    QTcpSocket *peer = connect();
    ASSERT_NE(peer, nullptr);
    // No line end anywhere, and more than one socketbuffer, so the client must give out pieces or
    // the transfer would stall.
    const QByteArray endless(3 * TQVLNetwork::socketbuffer, 'x');
    peer->write(endless);
    QString got;
    qsizetype pieces = 0;
    ASSERT_TRUE(waitfor(
        [&] {
            QStringList lines;
            net.ReadLines(lines);
            for (const QString &line : lines) {
                EXPECT_LE(line.size(), TQVLNetwork::maxreadchunk);
                got += line;
                ++pieces;
            }
            // Stops one socketbuffer short of the total, since the last part may be held back
            // until an end or the close comes.
            return got.size() >= endless.size() - TQVLNetwork::socketbuffer;
        },
        30000));
    EXPECT_GT(pieces, 1);

    // The peer closes: what is left comes as the last line.
    peer->disconnectFromHost();
    // Once the peer has closed, no line end can follow, so the remainder is handed out without
    // one.
    ASSERT_TRUE(waitfor([&] {
        QStringList lines;
        net.ReadLines(lines);
        got += lines.join(QString());
        return got.size() >= endless.size();
    }));
    EXPECT_EQ(got, QString::fromLatin1(endless));
}

TEST(NetworkServerExecute, AnswersOneLineOfAClient)
{
    platform::FakeClock clock;
    platform::ClockOverride guard{clock};
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket tracer;
    tracer.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(tracer.waitForConnected(5000));
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(5000));
    QTcpSocket *client = server.nextPendingConnection();
    ASSERT_NE(client, nullptr);

    TQVLNetwork2 srv;
    // A null socket is answered with false, as is one without a complete line.
    EXPECT_FALSE(srv.IdTCPServerExecute(nullptr));
    EXPECT_FALSE(srv.IdTCPServerExecute(client)) << "no line has come";

    tracer.write("hello\r\nsecond");
    ASSERT_TRUE(tracer.waitForBytesWritten(5000));
    // The call doesn't wait, so it would return false if made before the line end has arrived at
    // this side.
    ASSERT_TRUE(waitfor([&] { return client->canReadLine(); }));
    EXPECT_TRUE(srv.IdTCPServerExecute(client));
    QByteArray answer;
    ASSERT_TRUE(waitfor([&] {
        answer += tracer.readAll();
        return answer.endsWith('\n');
    }));
    EXPECT_EQ(answer, QByteArray("... response from server :)\r\n"));
    EXPECT_FALSE(srv.IdTCPServerExecute(client)) << "the second line is not ended";
    // What is left in the socket is exactly the unended text: the first call took "hello" with its
    // end, the second took nothing.
    EXPECT_EQ(client->readAll(), QByteArray("second")) << "one line is read per call";
    EXPECT_FALSE(srv.Opened()) << "serving a client opens nothing";
}

// ---------------------------------------------------------------------------------------------------------
// TCP server variant

class NetworkServer : public ::testing::Test
{
protected:
    // A fixed start makes the log's time stamps predictable: 09:30:00 plus the three-second pause
    // of Open gives the 09:30:03 looked for below.
    platform::FakeClock clock{QDateTime(QDate(2024, 2, 1), QTime(9, 30, 0))};
    platform::ClockOverride guard{clock};
    // Puts default formats in place of the machine's own, so the first of February is written
    // 01/02/2024 everywhere.
    platform::ScopedUserFormatSettings formats{platform::FormatSettings()};
};

TEST_F(NetworkServer, CollectsFromTheTracerAndAnswersIt)
{
    TQVLNetwork2 srv;
    EXPECT_EQ(srv.WriteLn("x"), -1);
    // This variant listens instead of connecting, so the host text isn't used; port 0 asks for a
    // free one, which ServerPort() returns.
    ASSERT_TRUE(srv.Open(QStringLiteral("ignored"), 0)) << srv.ErrorMessage().toStdString();
    EXPECT_TRUE(srv.Configured());
    EXPECT_GE(clock.totalSlept(), 3000);
    ASSERT_GT(srv.ServerPort(), 0);

    QTcpSocket tracer;
    tracer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(srv.ServerPort()));
    ASSERT_TRUE(tracer.waitForConnected(5000));
    // The y and { are there for the log check further down: their codes are 121 and 123.
    const QByteArray message("\x1cJOB=y{\r\n\x1e\x1d");
    tracer.write(message);
    ASSERT_TRUE(tracer.waitForBytesWritten(5000));

    QByteArray got;
    ASSERT_TRUE(waitfor([&] {
        QByteArray chunk;
        if (srv.readbytes(chunk) == 0) {
            got += chunk;
        }
        return got.size() >= message.size();
    }));
    EXPECT_EQ(got, message);
    QByteArray none("old");
    EXPECT_EQ(srv.ReadLn(none), 1);
    // The server's ReadLn clears the text when nothing came, whereas the client's leaves it as it
    // was.
    EXPECT_TRUE(none.isEmpty());

    // In spite of its name, WriteLn adds no line end: the tracer receives 0x06 directly followed
    // by OK, three bytes in all. It returns 0 for success, writebytes returns the number of bytes.
    EXPECT_EQ(srv.WriteLn("\x06"), 0);
    EXPECT_EQ(srv.writebytes("OK"), 2);
    QByteArray answer;
    ASSERT_TRUE(waitfor([&] {
        answer += tracer.readAll();
        return answer.size() >= 3;
    }));
    EXPECT_EQ(answer, QByteArray("\x06OK"));

    // Hands the log over and empties Loglist, so a second call wouldn't return the same entries
    // again.
    const QString log = srv.takewritelog();
    EXPECT_TRUE(srv.Loglist.isEmpty());
    EXPECT_TRUE(log.startsWith(QStringLiteral("Connected  Port=%1 IP=").arg(srv.ServerPort())))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String(" UseNagel = FALSE BroadcastEnabled =FALSE(PeerIP=")));
    // The tracer's local port is the peer port as the server sees it.
    EXPECT_TRUE(log.contains(QStringLiteral("-PeerPort=%1)").arg(tracer.localPort())));
    // Codes above 120 are written by number in the server's log, "y" included.
    EXPECT_TRUE(log.contains(QLatin1String("01/02/2024 09:30:03 Read <fs>JOB=<121><123><cr><lf><rs><gs>")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String(" Write1: ")));
    EXPECT_TRUE(log.contains(QLatin1String(" Write2: 1 ")));
    EXPECT_TRUE(log.contains(QLatin1String(" Write3: <ack>")));

    EXPECT_EQ(srv.CloseNetwork(), 0);
    EXPECT_FALSE(srv.Opened());
    EXPECT_EQ(srv.WriteLn("x"), -1);
    EXPECT_EQ(srv.writebytes("x"), -1);
}

TEST_F(NetworkServer, WithoutATracerNothingIsSent)
{
    TQVLNetwork2 srv;
    ASSERT_TRUE(srv.Open(QString(), 0));
    // Listening alone isn't enough to write: without a connected tracer nothing is queued for
    // later, and the call fails with its own text.
    EXPECT_EQ(srv.writebytes("x"), -1);
    EXPECT_EQ(srv.errortext(), QStringLiteral("No tracer connected"));

    QTcpServer holder;
    // Occupies a port on all addresses, so the second server's listen on it must fail and Open has
    // to report that.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    TQVLNetwork2 second;
    EXPECT_FALSE(second.Open(QString(), holder.serverPort()));
    EXPECT_FALSE(second.ErrorMessage().isEmpty());
}

TEST_F(NetworkServer, LeavesItsLogInTheLocalDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sends the log into the temporary folder, away from the user's own data.
    platform::setLocalFolderOverride(dir.path() + QLatin1Char('/'));
    // The folder is made first; otherwise the absence of the file after the idle server could
    // simply come from the missing folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath(platform::productFolderName()));
    const QString logfile = platform::localDataFolder() + QStringLiteral("ziridi2Zizod.edu");
    {
        TQVLNetwork2 idle; // a server with an empty log leaves no file
    }
    EXPECT_FALSE(QFile::exists(logfile));
    {
        TQVLNetwork2 srv;
        // The destructor writes the log, so the block must end before the file is opened below.
        srv.Loglist << QStringLiteral("first") << QStringLiteral("second");
    }
    QFile file(logfile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each entry gets CR LF, the last one included.
    EXPECT_EQ(file.readAll(), QByteArray("first\r\nsecond\r\n"));
    // Takes the override back, as later tests would otherwise be pointed at a folder that
    // QTemporaryDir removes.
    platform::setLocalFolderOverride(QString());
}

// ---------------------------------------------------------------------------------------------------------
// What the links say

// In a run with a language, what the TCP client and the TCP server say of a link they cannot open, a
// link not open, a tracer that does not answer or takes no more, is said in that language.
TEST(NetworkTexts, WhatTheLinksSayIsInTheProgramsLanguage)
{
    const testsupport::bracketedlanguage language;
    // Gives the expected text in the language set above for an English source text, with its %1
    // left to be filled in.
    const auto xx = &testsupport::bracketedlanguage::of;
    platform::FakeClock clock;
    platform::ClockOverride clockguard{clock};
    QTcpServer server;
    // No row takes a connection out of the queue; the system completes it for a listening socket,
    // which is enough for Open.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Its kind is unreachable, not silent: the row needs a connection that never completes,
    // because a silent peer would open normally.
    troublepeer silent(troublepeer::kind::unreachable);
    ASSERT_TRUE(silent.listen());
    // One byte more than may wait for sending, so the size alone decides.
    const QByteArray flood(TQVLNetwork::maxpendingwrite + 1, 'x');
    // A road runs one failing step and returns the message left behind; said is the text expected.
    // The expected texts are made while the table is built and the roads run in the loop below, so
    // the language object must live through both.
    const struct {
        const char *name;
        std::function<QString()> road;
        QString said;
    } rows[] = {
        {"the client opened without a host",
         [] {
             TQVLNetwork net;
             net.Open(QString(), 5000);
             return net.ErrorMessage();
         },
         xx("Not configured")},
        {"the client begun without a host",
         [] {
             TQVLNetwork net;
             // No callback is given here, and the refusal must cope with that.
             net.beginopen(QString(), 5000, nullptr);
             return net.ErrorMessage();
         },
         xx("Not configured")},
        {"the client opened on a port out of range",
         [] {
             TQVLNetwork net;
             net.Open(QStringLiteral("127.0.0.1"), 70000);
             return net.ErrorMessage();
         },
         xx("Invalid port %1").arg(70000)},
        {"the client begun on a port out of range",
         [] {
             TQVLNetwork net;
             net.beginopen(QStringLiteral("127.0.0.1"), 70000, nullptr);
             return net.ErrorMessage();
         },
         xx("Invalid port %1").arg(70000)},
        {"the client written while not connected",
         [] {
             TQVLNetwork net;
             net.writebytes("x");
             return net.errortext();
         },
         xx("Writestr not connected")},
        {"the client given more than the tracer takes",
         [&] {
             TQVLNetwork net;
             // Returning another text makes the row fail with the real cause if the connection
             // itself didn't come about.
             if (!net.Open(QStringLiteral("127.0.0.1"), server.serverPort()))
                 return QStringLiteral("not opened: ") + net.ErrorMessage();
             // Refused as a whole, not cut to the limit: the message names all maxpendingwrite + 1
             // bytes as not sent.
             net.writebytes(flood);
             return net.errortext();
         },
         xx("Writestr output full (%1 bytes not sent)").arg(flood.size())},
        {"the client's tracer never answers",
         [&] {
             TQVLNetwork net;
             bool done = false;
             net.beginopen(QStringLiteral("127.0.0.1"), silent.port(), [&done](bool) { done = true; });
             waitfor(
                 [&] {
                     // Each round moves the fake clock by 100 ms, so the connect time-out passes
                     // without its full length in real time.
                     clock.advance(100);
                     return done;
                 },
                 20000);
             return net.ErrorMessage();
         },
         xx("Connect timed out")},
        {"the server opened on a port out of range",
         [] {
             TQVLNetwork2 srv;
             srv.Open(QString(), 70000);
             return srv.ErrorMessage();
         },
         xx("Invalid port %1").arg(70000)},
        {"the server written while not listening",
         [] {
             TQVLNetwork2 srv;
             srv.writebytes("x");
             return srv.errortext();
         },
         xx("Server not listening")},
        {"the server written with no tracer connected",
         [] {
             TQVLNetwork2 srv;
             if (!srv.Open(QString(), 0))
                 return QStringLiteral("not opened: ") + srv.ErrorMessage();
             // The server does listen in this row, which separates its text from that of the row
             // before.
             srv.writebytes("x");
             return srv.errortext();
         },
         xx("No tracer connected")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Compared as std::string, which the test library prints as readable text when a row
        // fails.
        EXPECT_EQ(row.road().toStdString(), row.said.toStdString());
    }
}

} // namespace
