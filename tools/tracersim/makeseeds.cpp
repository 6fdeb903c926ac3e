// tracersim_seeds: records whole simulated sessions for the fuzz targets. The simulator plays the
// device against the program's own session in one process; what the device sent becomes a seed of
// the session's byte stream (fuzz/corpus/session), the session's log a seed of the replay decoder
// (fuzz/corpus/replay).
//
// Usage: tracersim_seeds <session corpus folder> <replay corpus folder>

#include "tracersim.h"

#include "platform/clock.h"
#include "tracerlink/transport.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <functional>

namespace
{

// The session's link to the simulated device: what the host writes goes to the device at once, and
// its answers wait to be read, one chunk a read.
class simstream : public tracertransport
{
public:
    explicit simstream(tracersim &device) : sim(device) {}
    bool reopen() override { return true; }
    bool isopen() override { return true; }
    int closelink() override { return 0; }
    qint64 writebytes(const QByteArray &bytes) override
    {
        pending += sim.receive(bytes);
        return bytes.size();
    }
    int readbytes(QByteArray &chunk) override
    {
        chunk.clear();
        if (pending.isEmpty())
            return -1;
        chunk = pending.takeFirst();
        sent += chunk;
        return 0;
    }
    QString errortext() const override { return {}; }

    tracersim &sim;
    QList<QByteArray> pending;
    QByteArray sent; // everything the device sent, in order
};

struct seedcase {
    const char *name;
    std::function<void(tracersimoptions &)> setup;
    int chunk; // the piece size of the seed's first byte (see fuzz_session.cpp)
};

bool writefile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: tracersim_seeds <session corpus folder> <replay corpus folder>\n";
        return 2;
    }
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)));
    platform::ClockOverride useclock(clock);
    const seedcase cases[] = {
        {"v3ascii", [](tracersimoptions &) {}, 64},
        {"v3binarydrill",
         [](tracersimoptions &o) {
             o.trcfmts = QStringList{"3;1000;E;B;F", "1;400;E;B;F"};
             o.drill = true;
         },
         200},
        {"v2", [](tracersimoptions &o) { o.handshake = QStringLiteral("v2"); }, 7},
        {"limited", [](tracersimoptions &o) { o.handshake = QStringLiteral("limited"); }, 255},
        {"radiionly", [](tracersimoptions &o) { o.handshake = QStringLiteral("radii"); }, 32},
        {"eyesapart",
         [](tracersimoptions &o) {
             o.jobs = QStringList{"2001+", "2002-"};
         },
         16},
        {"naksgarbage",
         [](tracersimoptions &o) {
             o.naks = {1, 5};
             o.garbage = {1, 3};
             o.droprecord = {4};
         },
         5},
    };
    for (const seedcase &c : cases) {
        tracersimoptions options;
        options.jobs = QStringList{"1001", "1002"};
        c.setup(options);
        tracersim device(options);
        tvcaobj session(&clock);
        auto owned = std::make_unique<simstream>(device);
        simstream *stream = owned.get();
        session.setstream(std::move(owned));
        session.portsettings.vcaport = 1;
        session.dataobj->sendcrc = true;
        stream->pending += device.start();
        int idle = 0;
        for (int poll = 0; poll < 2000 && !device.finished(); ++poll) {
            if (stream->pending.isEmpty() && device.jobdue())
                stream->pending += device.sendnextjob();
            if (stream->pending.isEmpty() && ++idle % 5 == 0)
                stream->pending += device.retry();
            session.process();
            session.tracefound = false;
        }
        const QByteArray seed = QByteArray(1, char(c.chunk - 1)) + stream->sent;
        const QByteArray log = session.loggingtext.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
        if (!writefile(args.at(1) + QLatin1Char('/') + QLatin1String(c.name), seed) ||
            !writefile(args.at(2) + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".log"), log)) {
            QTextStream(stderr) << "cannot write the seeds of " << c.name << "\n";
            return 1;
        }
        QTextStream(stdout) << c.name << ": " << stream->sent.size() << " bytes, " << device.confirmed()
                            << " jobs confirmed" << (device.finished() ? "" : " (unfinished)") << "\n";
    }
    return 0;
}
