// Line reads of the TCP client and the TCP server variant's line answer, on loopback against sockets of
// the test.

#include "tracerlink/networktransport.h"

#include "eventwait.h"
#include "platform/clock.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace
{

// Each test gets a listening server on a free loopback port and a client that is still closed;
// connect() joins the two and hands over the peer's end, through which the test writes what
// readlines() then collects. The pause inside the opening runs on the fake clock, so no real
// seconds are lost.
class NetworkLines : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

    // Opens the client transport and returns the server's end of the connection.
    QTcpSocket *connect()
    {
        if (!net.Open(QStringLiteral("127.0.0.1"), server.serverPort())) {
            ADD_FAILURE() << net.ErrorMessage().toStdString();
            return nullptr;
        }
        // The connection may already be queued when Open returns; waiting alone would then wait
        // for a second one.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000)) {
            ADD_FAILURE() << "no connection arrived";
            return nullptr;
        }
        // The socket stays a child of the server, so the tests don't delete it.
        return server.nextPendingConnection();
    }

    // Reads lines until at least count have come.
    QStringList readlines(qsizetype count)
    {
        QStringList all;
        waitfor([&] {
            // The old entry shows that ReadLines replaces the list: had it been kept, the returned
            // count would be one short of the size.
            QStringList lines{QStringLiteral("stale")};
            const int n = net.ReadLines(lines);
            EXPECT_EQ(n, lines.size());
            all += lines;
            return all.size() >= count;
        });
        return all;
    }

    // Members go in reverse order, so the client ends while the fake clock is still in force, and
    // the override ends before the clock it points to.
    platform::FakeClock clock;
    platform::ClockOverride guard{clock};
    QTcpServer server;
    TQVLNetwork net;
};

TEST_F(NetworkLines, ClientReadsWholeLinesAndKeepsAnUnendedOneForLater)
{
    QStringList lines{QStringLiteral("old")};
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
    // The ends are stripped, the lone CR LF counts as an empty line, and byte 0xFC becomes one
    // character, so the text isn't read as UTF-8.
    EXPECT_EQ(readlines(3), (QStringList{"REQ=FIL", QString::fromUtf8("JOB=Müller"), ""}));
    lines = {QStringLiteral("old")};
    EXPECT_EQ(net.ReadLines(lines), 0) << "the unended line waits";

    peer->write("FMT=1;400;E;R;F\r\n");
    ASSERT_TRUE(peer->waitForBytesWritten(5000));
    // The held "TRC" is put in front of the bytes that came later.
    EXPECT_EQ(readlines(1), QStringList{"TRCFMT=1;400;E;R;F"});
}

TEST_F(NetworkLines, ClientTakesALineThatNeverEndsInPieces)
{
    QTcpSocket *peer = connect();
    ASSERT_NE(peer, nullptr);
    const QByteArray endless(3 * TQVLNetwork::socketbuffer, 'x');
    peer->write(endless);
    QString got;
    qsizetype pieces = 0;
    // Up to one socketbuffer may still be held back while no end has come, so two of the three are
    // enough here.
    ASSERT_TRUE(waitfor(
        [&] {
            QStringList lines;
            net.ReadLines(lines);
            for (const QString &line : lines) {
                EXPECT_LE(line.size(), TQVLNetwork::maxreadchunk);
                got += line;
                ++pieces;
            }
            return got.size() >= endless.size() - TQVLNetwork::socketbuffer;
        },
        30000));
    EXPECT_GT(pieces, 1);

    // The peer closes: what is left comes as the last line.
    peer->disconnectFromHost();
    ASSERT_TRUE(waitfor([&] {
        QStringList lines;
        net.ReadLines(lines);
        // Joined without a separator, because the pieces belong to one line.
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
    EXPECT_FALSE(srv.IdTCPServerExecute(nullptr));
    EXPECT_FALSE(srv.IdTCPServerExecute(client)) << "no line has come";

    tracer.write("hello\r\nsecond");
    ASSERT_TRUE(tracer.waitForBytesWritten(5000));
    // Execute doesn't wait for input, so the whole line must have arrived before the call.
    ASSERT_TRUE(waitfor([&] { return client->canReadLine(); }));
    EXPECT_TRUE(srv.IdTCPServerExecute(client));
    QByteArray answer;
    ASSERT_TRUE(waitfor([&] {
        answer += tracer.readAll();
        return answer.endsWith('\n');
    }));
    EXPECT_EQ(answer, QByteArray("... response from server :)\r\n"));
    EXPECT_FALSE(srv.IdTCPServerExecute(client)) << "the second line is not ended";
    // The failed call before this one took nothing from the socket.
    EXPECT_EQ(client->readAll(), QByteArray("second")) << "one line is read per call";
    EXPECT_FALSE(srv.Opened()) << "serving a client opens nothing";
}

} // namespace
