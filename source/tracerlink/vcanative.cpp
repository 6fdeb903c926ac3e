// The session's native Nidek and Hoya exchanges: each poll hands the input to the protocol object, sends
// what it answers and, once a record is complete, turns the decoded shapes into the job list.

#include "tracedata/omafile.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcaobj.h"

void tvcaobj::nidekstep()
{
    tNidekObj &nidek = *Nidek;
    const QChar M = QLatin1Char('M');
    QByteArray block;
    if (nidek.NidekStatus == tNidekObj::start) {
        // A new request: what was held before it belongs to no block; what came in this poll (a replay
        // reads the answer with the request) waits for the next step.
        nidek.InputBufferString.clear();
        nidek.addinput(readinput());
        if (const qsizetype dropped = nidek.takedropped(); dropped > 0) {
            addtolostlog(QStringLiteral("Nidek input over its bound: %1 bytes dropped").arg(dropped));
        }
    } else if (nidek.NidekStatus == tNidekObj::idle || nidek.NidekStatus >= tNidekObj::done) {
        // Nothing is awaited: the input is not kept.
        readinput();
        nidek.InputBufferString.clear();
        return;
    } else {
        const bool stalled = nidek.addinput(readinput());
        if (const qsizetype dropped = nidek.takedropped(); dropped > 0) {
            addtolostlog(QStringLiteral("Nidek input over its bound: %1 bytes dropped").arg(dropped));
        }
        block = nidek.takeblock(stalled);
        if (block.isEmpty()) {
            return;
        }
        if (stalled) {
            addtologging(M, QStringLiteral("Nidek input stalled, %1 bytes taken").arg(block.size()));
        }
    }
    bool decodenow = false;
    const QByteArray send = nidek.handshake(block, decodenow);
    if (!send.isEmpty()) {
        writeout(vcabytestotext(send));
        writetoport();
    }
    if (decodenow) {
        nidek.DecodeNidek();
        convertNidek();
        inputcomplete = true;
        tracefound = true;
        tracerheard = true;
        addtologging(M, QStringLiteral("Nidek data decoded"));
        if (!nidek.badtrace.isEmpty()) {
            addtologging(M, QStringLiteral("Bad trace: ") + nidek.badtrace);
        }
    }
}

void tvcaobj::hoyastep()
{
    tHoyaObj &hoya = *Hoya;
    const QByteArray input = readinput();
    if (!input.isEmpty()) {
        // A read is logged up to the line bound, so a flood cannot grow the session log.
        QString line = showcontrolchars(input.left(maxlinebytes));
        if (input.size() > maxlinebytes) {
            line += QStringLiteral(" ... (%1 more bytes)").arg(input.size() - maxlinebytes);
        }
        addtologging(QLatin1Char('H'), line);
    }
    bool taken = false;
    const QList<QByteArray> queued = hoya.step(input, taken);
    if (const qsizetype dropped = hoya.takedropped(); dropped > 0) {
        addtolostlog(QStringLiteral("Hoya input over its bound: %1 bytes dropped").arg(dropped));
    }
    for (const QByteArray &text : queued) {
        writeout(vcabytestotext(text));
    }
    if (input.isEmpty() && !taken) {
        // What was queued goes out with the first write of the next poll.
        return;
    }
    if (taken) {
        writeout(QStringLiteral("F"));
        writetoport();
        inputcomplete = true;
        datareceived = true;
        jobdatasentbydev = true;
        tracefound = true;
        tracerheard = true;
        dataobj->d.jobno = QStringLiteral("?");
        hoya.DecodeHoyaData();
        hoya.dump();
        convertHoya();
        omafileobj->omalist = dataobj->jobdatalist;
        addtologging(QLatin1Char('M'), QStringLiteral("Hoya data decoded"));
        if (!hoya.badtrace.isEmpty()) {
            addtologging(QLatin1Char('M'), QStringLiteral("Bad trace: ") + hoya.badtrace);
        }
    }
    writetoport();
}

void tvcaobj::convertNidek()
{
    dataobj->jobdatalist = Nidek->jobrecords();
}

void tvcaobj::convertHoya()
{
    dataobj->jobdatalist = Hoya->jobrecords();
}
