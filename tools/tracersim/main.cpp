// tracersim: plays a frame tracer's side of a VCA session for tests and for running the program
// without hardware. Prints "PTY <slave path>", "DEVICE <path>" or "TCP <port>" on its first line.

#include "nativesimlink.h"
#include "simlink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace
{

// Gathers the numbers of a repeatable option that also takes comma lists: --nak 1,3 --nak 5 gives
// 1, 3, 5. Empty parts are skipped, so 1,,3 passes. It stops at the first bad part with error set;
// numbers before it are already in the list, so a caller must give up on false.
bool tointlist(const QStringList &values, QList<int> &out, QString &error, const QString &option)
{
    for (const QString &value : values) {
        for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 1) {
                // Both texts go in through one arg() call, so a percent sign typed by the user is
                // not taken for a place marker.
                error = QStringLiteral("--%1 takes message numbers from 1: %2").arg(option, part);
                return false;
            }
            out << n;
        }
    }
    return true;
}

// An option that was not given counts as success and leaves out untouched, so the value it held
// before the call is the default. A bad value also leaves out alone and fills error; the minimum
// itself is allowed.
bool toint(const QCommandLineParser &parser, const QString &option, int minimum, int &out, QString &error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int n = parser.value(option).toInt(&ok);
    if (!ok || n < minimum) {
        error = QStringLiteral("--%1 takes a whole number from %2").arg(option).arg(minimum);
        return false;
    }
    out = n;
    return true;
}

// A native tracer on a pseudo-terminal (or the given device) until its jobs are done.
int runnative(const QCommandLineParser &parser, const simlinkoptions &link, const tracersimoptions &dev,
              int jobcount, int timeout)
{
    QTextStream err(stderr);
    nativesimoptions native;
    native.protocol = parser.value(QStringLiteral("native")).toLower();
    // The count is -1 when --jobs was not given; that and an explicit 0 both become one job here.
    native.jobs = jobcount > 0 ? jobcount : 1;
    native.boxwidth = dev.boxwidth;
    native.boxheight = dev.boxheight;
    native.jobmsecs = link.jobmsecs;
    // A Hoya header and its "RT" must arrive in separate reads of the host (it polls every 100 ms).
    native.gapmsecs = parser.isSet(QStringLiteral("gap")) ? link.gapmsecs : 400;
    QString error;
    if (parser.isSet(QStringLiteral("check-bytes")))
        native.checkbytes = parser.value(QStringLiteral("check-bytes")).toLower();
    int seed = 1;
    if (!toint(parser, QStringLiteral("seed"), 0, seed, error)) {
        err << "tracersim: " << error << Qt::endl;
        return 1;
    }
    // The minimum of 0 in the check above keeps a negative seed from wrapping round in this
    // unsigned field.
    native.seed = quint32(seed);
    // The chain stops at the first failure, so error holds the message for that one.
    // validoptions() comes last because it judges the whole set and needs the fields filled in by
    // the calls before it.
    if (!toint(parser, QStringLiteral("stall"), 1, native.stalljob, error) ||
        !toint(parser, QStringLiteral("short"), 1, native.shortjob, error) ||
        !toint(parser, QStringLiteral("lone-byte"), 1, native.lonebytejob, error) ||
        !toint(parser, QStringLiteral("missed-c"), 0, native.missedc, error) ||
        !nativesim::validoptions(native, error)) {
        err << "tracersim: " << error << Qt::endl;
        return 1;
    }
    nativesimlink sim(native, link.device);
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    // The handlers are connected before open(), so lines logged while opening are shown too. They
    // hold references to locals of this function, which stay alive because the event loop runs
    // inside it.
    QObject::connect(&sim, &nativesimlink::logline, [&](const QString &line) {
        if (!quiet)
            err << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) << line << Qt::endl;
    });
    const bool exitwhendone = parser.isSet(QStringLiteral("exit"));
    QObject::connect(&sim, &nativesimlink::jobsdone, [&] {
        err << "tracersim: every job delivered" << Qt::endl;
        // The event loop keeps running for another 200 ms before the program ends with code 0.
        // Without --exit it stays up after the last job until the timeout or an outside stop.
        if (exitwhendone)
            QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    });
    if (!sim.open(error)) {
        err << "tracersim: " << error << Qt::endl;
        return 1;
    }
    if (!link.linkpath.isEmpty()) {
        // QFile::link() does not replace an existing name, so a link left by an earlier run is
        // removed first. This has to follow open(), as the path it points to comes from the opened
        // simulator.
        QFile::remove(link.linkpath);
        if (!QFile::link(sim.slavepath(), link.linkpath)) {
            err << "tracersim: cannot make the link " << link.linkpath << Qt::endl;
            return 1;
        }
    }
    if (timeout > 0) {
        // The option is in seconds and the timer in milliseconds, so 30 becomes 30000. Exit code 2
        // lets a script tell a timeout from a start that failed with 1.
        QTimer::singleShot(timeout * 1000, [&] {
            err << "tracersim: timed out" << Qt::endl;
            QCoreApplication::exit(2);
        });
    }
    QTextStream out(stdout);
    // Printed only once the device is open and the link is made, so a script that waits for this
    // line can connect straight away. The log goes to stderr, which leaves stdout to this one
    // line.
    out << (link.device.isEmpty() ? "PTY " : "DEVICE ") << sim.slavepath() << Qt::endl;
    const int code = QCoreApplication::exec();
    // Reached when the event loop ends, whether by finished jobs or by timeout, so the link does
    // not stay behind pointing at a closed terminal.
    if (!link.linkpath.isEmpty())
        QFile::remove(link.linkpath);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tracersim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays a frame tracer's side of a VCA session over a new pseudo-terminal (default), a given "
        "serial device, or TCP with discovery datagrams on loopback."));
    parser.addHelpOption();
    // An entry with a third text takes a value; one without it is a plain switch. Declaring an
    // option here only makes the parser accept it: it has an effect once it is read by name below,
    // and the two spellings must match.
    const QList<QCommandLineOption> options{
        // Link
        {QStringLiteral("device"), QStringLiteral("Use this serial device instead of a new pseudo-terminal."),
         QStringLiteral("path")},
        {QStringLiteral("link"),
         QStringLiteral("Make a symbolic link with this name to the pseudo-terminal."),
         QStringLiteral("path")},
        {QStringLiteral("tcp"), QStringLiteral("Wait for the host on this TCP port (0: any free port)."),
         QStringLiteral("port")},
        {QStringLiteral("listen"), QStringLiteral("Address to listen on in TCP mode (default 127.0.0.1)."),
         QStringLiteral("address")},
        {QStringLiteral("announce-port"),
         QStringLiteral("UDP port of the discovery datagrams (default 33511)."), QStringLiteral("port")},
        {QStringLiteral("announce-to"), QStringLiteral("Address the datagrams go to (default 127.0.0.1)."),
         QStringLiteral("address")},
        {QStringLiteral("announce-interval"),
         QStringLiteral("Milliseconds between datagrams (default 1000)."), QStringLiteral("ms")},
        {QStringLiteral("no-announce"), QStringLiteral("Send no discovery datagrams.")},
        // Device
        {QStringLiteral("handshake"),
         QStringLiteral("v3 (REQ=INI, definitions after the host's answer), v2 (definitions with REQ=INI), "
                        "limited (REQ=TRC with the job) or radii (the job alone). Default v3."),
         QStringLiteral("kind")},
        {QStringLiteral("omav"), QStringLiteral("OMAV value (default 3.10, or 2.00 for v2)."),
         QStringLiteral("text")},
        {QStringLiteral("dev"), QStringLiteral("DEV value (default TRC)."), QStringLiteral("text")},
        {QStringLiteral("ven"), QStringLiteral("VEN value."), QStringLiteral("text")},
        {QStringLiteral("model"), QStringLiteral("MODEL value."), QStringLiteral("text")},
        {QStringLiteral("mname"), QStringLiteral("MNAME value."), QStringLiteral("text")},
        {QStringLiteral("sn"), QStringLiteral("SN value."), QStringLiteral("text")},
        {QStringLiteral("mid"), QStringLiteral("MID value."), QStringLiteral("text")},
        {QStringLiteral("def"), QStringLiteral("A definition name (repeat for several; default SIMDEF)."),
         QStringLiteral("name")},
        {QStringLiteral("labels"), QStringLiteral("A D= label list of the definitions (repeatable)."),
         QStringLiteral("list")},
        {QStringLiteral("trcfmt"),
         QStringLiteral(
             "A trace format offered, mode 1 or 3 (repeatable; default 1;400;E;B;F). Jobs go out in "
             "the format the host chose."),
         QStringLiteral("format")},
        {QStringLiteral("zfmt"), QStringLiteral("A Z format offered (repeatable; default none)."),
         QStringLiteral("format")},
        {QStringLiteral("drlfmt"), QStringLiteral("A drill format offered (repeatable; default C)."),
         QStringLiteral("format")},
        {QStringLiteral("job"),
         QStringLiteral("A job number to send (repeatable, in order; a trailing + or - sends one eye)."),
         QStringLiteral("text")},
        {QStringLiteral("jobs"), QStringLiteral("Send this many jobs numbered from 1001 (default 1)."),
         QStringLiteral("n")},
        {QStringLiteral("drill"), QStringLiteral("Add a DRILL record to each eye.")},
        {QStringLiteral("box"),
         QStringLiteral("Box width and height in hundredths of a millimetre (default 5000,3400)."),
         QStringLiteral("w,h")},
        {QStringLiteral("no-crc"), QStringLiteral("Send no CRC records.")},
        {QStringLiteral("no-ack"), QStringLiteral("Do not answer the host's messages with ACK.")},
        // Faults
        {QStringLiteral("nak"),
         QStringLiteral("Refuse these host messages with NAK (numbers from 1, comma list)."),
         QStringLiteral("n,...")},
        {QStringLiteral("garbage"), QStringLiteral("Put random bytes before these device messages."),
         QStringLiteral("n,...")},
        {QStringLiteral("garbage-bytes"), QStringLiteral("Length of each garbage run (default 12)."),
         QStringLiteral("n")},
        {QStringLiteral("drop-record"), QStringLiteral("Lose one record line of these device messages."),
         QStringLiteral("n,...")},
        {QStringLiteral("hangup-after"), QStringLiteral("Drop the line after this many device messages."),
         QStringLiteral("n")},
        {QStringLiteral("split"), QStringLiteral("Write device messages in pieces of this many bytes."),
         QStringLiteral("bytes")},
        {QStringLiteral("gap"), QStringLiteral("Milliseconds between pieces (default 50)."),
         QStringLiteral("ms")},
        {QStringLiteral("job-interval"), QStringLiteral("Milliseconds before each job (default 500)."),
         QStringLiteral("ms")},
        {QStringLiteral("retry"),
         QStringLiteral(
             "Milliseconds of silence after which the tracer repeats itself: the opening while the "
             "host never answered, its last message after a NAK (default 3000; 0 never)."),
         QStringLiteral("ms")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the garbage bytes (default 1)."),
         QStringLiteral("n")},
        // Native protocols
        {QStringLiteral("native"),
         QStringLiteral("Play a Nidek or Hoya tracer's own protocol instead of VCA (nidek or hoya). The "
                        "jobs are --jobs (default 1); --box, --device, --link, --exit and --timeout apply."),
         QStringLiteral("protocol")},
        {QStringLiteral("stall"), QStringLiteral("Native: the data of this job stops part-way."),
         QStringLiteral("n")},
        {QStringLiteral("short"), QStringLiteral("Native: the data of this job is cut short."),
         QStringLiteral("n")},
        {QStringLiteral("lone-byte"),
         QStringLiteral("Native: a stray byte arrives on its own while this job's data is sent."),
         QStringLiteral("n")},
        {QStringLiteral("missed-c"),
         QStringLiteral("Native Hoya: the tracer is switched on only after the host's first n \"C\", which "
                        "go unanswered."),
         QStringLiteral("n")},
        {QStringLiteral("check-bytes"),
         QStringLiteral("Native Nidek: what each block's last byte holds: sum, zeros, random (from --seed), "
                        "xor, or vary (the jobs take them in turn; the default)."),
         QStringLiteral("kind")},
        // Run
        {QStringLiteral("exit"), QStringLiteral("Exit when every job was confirmed.")},
        {QStringLiteral("timeout"), QStringLiteral("Give up with exit code 2 after this many seconds."),
         QStringLiteral("s")},
        {QStringLiteral("quiet"), QStringLiteral("Do not print the message log.")},
    };
    parser.addOptions(options);
    // For --help, or an option it does not know, process() prints its text and ends the program
    // itself, so the code below sees only declared options.
    parser.process(app);

    QTextStream err(stderr);
    // Prints the message and gives back 1, so that a caller can report and leave main() in a
    // single return statement.
    const auto fail = [&](const QString &message) {
        err << "tracersim: " << message << Qt::endl;
        return 1;
    };
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));

    // Both records start with their own defaults, and the helpers below write to a field only when
    // its option was given. An option left out thus keeps the default.
    tracersimoptions dev;
    simlinkoptions link;
    QString error;
    const auto text = [&](const char *name, QString &out) {
        if (parser.isSet(QLatin1String(name)))
            out = parser.value(QLatin1String(name));
    };
    // The given values replace the default list as a whole: a single --trcfmt offers just that
    // format and does not add it to the default one.
    const auto texts = [&](const char *name, QStringList &out) {
        if (parser.isSet(QLatin1String(name)))
            out = parser.values(QLatin1String(name));
    };
    text("device", link.device);
    text("link", link.linkpath);
    text("listen", link.listenaddress);
    text("announce-to", link.announceaddress);
    text("handshake", dev.handshake);
    text("omav", dev.omav);
    text("dev", dev.dev);
    text("ven", dev.ven);
    text("model", dev.model);
    text("mname", dev.mname);
    text("sn", dev.sn);
    text("mid", dev.mid);
    texts("def", dev.defnames);
    texts("labels", dev.labels);
    texts("trcfmt", dev.trcfmts);
    texts("zfmt", dev.zfmts);
    texts("drlfmt", dev.drlfmts);
    texts("job", dev.jobs);
    dev.drill = parser.isSet(QStringLiteral("drill"));
    dev.sendcrc = !parser.isSet(QStringLiteral("no-crc"));
    dev.ackhost = !parser.isSet(QStringLiteral("no-ack"));

    // Starting values that mean not given: -1 keeps a missing --jobs apart from --jobs 0, and a
    // timeout of 0 sets no timer. Neither can be typed, because the minimums passed below are 0
    // for the jobs and 1 for the timeout.
    int jobcount = -1;
    int seed = 1;
    int timeout = 0;
    // Reads the number options in turn and stops at the first bad one, so exactly one message is
    // reported. Fields set before that point no longer matter, because the program ends.
    if (!toint(parser, QStringLiteral("tcp"), 0, link.tcpport, error) ||
        !toint(parser, QStringLiteral("announce-port"), 0, link.announceport, error) ||
        !toint(parser, QStringLiteral("announce-interval"), 0, link.announcemsecs, error) ||
        !toint(parser, QStringLiteral("jobs"), 0, jobcount, error) ||
        !toint(parser, QStringLiteral("garbage-bytes"), 1, dev.garbagebytes, error) ||
        !toint(parser, QStringLiteral("hangup-after"), 1, link.hangupafter, error) ||
        !toint(parser, QStringLiteral("split"), 1, link.splitsize, error) ||
        !toint(parser, QStringLiteral("gap"), 0, link.gapmsecs, error) ||
        !toint(parser, QStringLiteral("job-interval"), 0, link.jobmsecs, error) ||
        !toint(parser, QStringLiteral("retry"), 0, link.retrymsecs, error) ||
        !toint(parser, QStringLiteral("seed"), 0, seed, error) ||
        !toint(parser, QStringLiteral("timeout"), 1, timeout, error) ||
        !tointlist(parser.values(QStringLiteral("nak")), dev.naks, error, QStringLiteral("nak")) ||
        !tointlist(parser.values(QStringLiteral("garbage")), dev.garbage, error, QStringLiteral("garbage")) ||
        !tointlist(parser.values(QStringLiteral("drop-record")), dev.droprecord, error,
                   QStringLiteral("drop-record")))
        return fail(error);
    dev.seed = quint32(seed);
    // This comes after the number options have been read, so --no-announce wins even when
    // --announce-port is given as well.
    if (parser.isSet(QStringLiteral("no-announce")))
        link.announceport = -1;
    // Jobs named with --job take precedence and --jobs is then ignored for this list. Otherwise
    // --jobs 3 gives 1001, 1002 and 1003, --jobs 0 leaves no job at all, and with neither option
    // the default list stays.
    if (jobcount >= 0 && !parser.isSet(QStringLiteral("job"))) {
        dev.jobs.clear();
        for (int i = 0; i < jobcount; ++i)
            dev.jobs << QString::number(1001 + i);
    }
    if (parser.isSet(QStringLiteral("box"))) {
        const QStringList parts = parser.value(QStringLiteral("box")).split(QLatin1Char(','));
        bool okw = false;
        bool okh = false;
        // With anything but two parts neither flag is set, so a lone 5000 and 5000,x end in the
        // same message. The width comes first: 5000,3400 is a box of 50 x 34 mm.
        if (parts.size() == 2) {
            dev.boxwidth = parts.at(0).trimmed().toInt(&okw);
            dev.boxheight = parts.at(1).trimmed().toInt(&okh);
        }
        if (!okw || !okh)
            return fail(QStringLiteral("--box takes width,height"));
    }
    // Port 0 is a real request for any free port, so TCP mode is tested with >= 0 here and below;
    // only a negative value means that TCP is off.
    if (link.tcpport >= 0 && (!link.device.isEmpty() || !link.linkpath.isEmpty()))
        return fail(QStringLiteral("--tcp goes with neither --device nor --link"));

    // Branches off only after the options have been checked, so a bad value is refused here as
    // well. The native side is given the job count and not the list, so numbers given with --job
    // have no effect on it.
    if (parser.isSet(QStringLiteral("native")))
        return runnative(parser, link, dev, jobcount, timeout);

    tracersimlink sim(dev, link);
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    // Passing app as the context ties each connection to its lifetime. The handlers use locals of
    // main() by reference, which holds because exec() returns before those go out of scope.
    QObject::connect(&sim, &tracersimlink::logline, &app, [&](const QString &line) {
        if (!quiet)
            err << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) << line << Qt::endl;
    });
    const bool exitwhendone = parser.isSet(QStringLiteral("exit"));
    QObject::connect(&sim, &tracersimlink::jobsdone, &app, [&] {
        err << "tracersim: every job confirmed" << Qt::endl;
        if (exitwhendone)
            QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
    });
    // On a terminal or a device a dropped line ends the program with code 3, apart from 1 for a
    // failed start and 2 for a timeout. In TCP mode the event loop carries on.
    QObject::connect(&sim, &tracersimlink::hungup, &app, [&] {
        if (link.tcpport < 0)
            QCoreApplication::exit(3);
    });
    // Opened after the handlers are connected, so signals sent while opening are not lost, and
    // before the first line of output, which needs its results.
    if (!sim.open(error))
        return fail(error);
    if (timeout > 0) {
        QTimer::singleShot(timeout * 1000, &app, [&] {
            err << "tracersim: timed out" << Qt::endl;
            QCoreApplication::exit(2);
        });
    }

    QTextStream out(stdout);
    // The port is asked from the simulator rather than from the options: with --tcp 0 the number
    // actually in use is known only after open(), and a script needs that one to connect.
    if (link.tcpport >= 0)
        out << "TCP " << sim.tcpport() << Qt::endl;
    else if (!link.device.isEmpty())
        out << "DEVICE " << sim.slavepath() << Qt::endl;
    else
        out << "PTY " << sim.slavepath() << Qt::endl;
    // The exit code is whatever a handler passed to exit(): 0 for finished jobs, 2 for the
    // timeout, 3 for a dropped line.
    return QCoreApplication::exec();
}
