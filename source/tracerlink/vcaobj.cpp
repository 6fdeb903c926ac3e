// The VCA session's poll and handshake: reading the records of a complete message, the flags that carry
// the handshake, and every message the host sends.

#include "tracerlink/vcaobj.h"

#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracerlink/usbtransport.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcamessages.h"

#include <QFile>

#include <utility>

namespace
{

// Only the first "=" splits, so "DEF=A=B" gives the label "DEF" and the value "A=B". The label is
// trimmed but the value is not, so callers that compare or store it trim it themselves where that
// matters. A line without "=" is all label.
void splitrecord(const QString &line, QString &label, QString &value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    label = trimblanksandcontrols(eq < 0 ? line : line.left(eq));
    value = eq < 0 ? QString() : line.mid(eq + 1);
}

QString recordlabel(const QString &line)
{
    QString label;
    QString value;
    splitrecord(line, label, value);
    return label;
}

} // namespace

// The serial and network transports exist from the start; the USB link and the Nidek and Hoya
// objects are made by their Set methods. A null clock is allowed, as clock() then falls back to
// the platform's. A given clock is not owned and has to outlive its use here.
tvcaobj::tvcaobj(platform::Clock *clock)
    : dataobj(std::make_unique<tvcadataobj>()), omafileobj(std::make_unique<tomafileobj>()),
      vcacom(std::make_unique<tqvlserial>()), vcaNet(std::make_unique<TQVLNetwork>()),
      vcaIPSvr(std::make_unique<TQVLNetwork2>()), m_clock(clock)
{
}

// The transports are tested before use because SetNetwork(false) and SetUSB(false) leave their
// pointers empty.
tvcaobj::~tvcaobj()
{
    if (simulf) {
        simulf->close();
    }
    if (vcacom && vcacom->Opened()) {
        vcacom->closeserial();
    }
    if (vcaNet) {
        vcaNet->CloseNetwork();
    }
    if (vcaIPSvr) {
        vcaIPSvr->CloseNetwork();
    }
    if (vcaUSB) {
        vcaUSB->closelink();
    }
}

platform::Clock &tvcaobj::clock() const
{
    return m_clock != nullptr ? *m_clock : platform::clock();
}

// ---- Transport --------------------------------------------------------------------------------------------

tvcaobj::linkkind tvcaobj::currentlink() const
{
    // More than one mode flag can be set at once, so the order of these tests decides: network,
    // then server, then USB, and serial when none is set.
    if (NetMode) {
        return linkkind::network;
    }
    if (IPSvrMode) {
        return linkkind::server;
    }
    if (USBMode) {
        return linkkind::usb;
    }
    return linkkind::serial;
}

// A stream given to setstream outranks every mode flag. The session keeps ownership of what is
// returned, so the pointer should not be kept across a call that replaces or resets a transport.
tracertransport *tvcaobj::currenttransport() const
{
    if (vcastream) {
        return vcastream.get();
    }
    switch (currentlink()) {
    case linkkind::network:
        return vcaNet.get();
    case linkkind::server:
        return vcaIPSvr.get();
    case linkkind::usb:
        return vcaUSB.get();
    case linkkind::serial:
        break;
    }
    return vcacom.get();
}

// Takes ownership and destroys any earlier stream. An empty pointer hands the choice back to the
// mode flags.
void tvcaobj::setstream(std::unique_ptr<tracertransport> stream)
{
    vcastream = std::move(stream);
}

void tvcaobj::openport()
{
    if (simulationmode && Nidek) {
        // A replayed Nidek session asks at once, as after a press of Get.
        Nidek->NidekStatus = tNidekObj::start;
    }
    // What follows opens the serial port, so it must not run while a simulation, a network mode or
    // a given stream supplies the bytes.
    if (simulationmode || NetMode || IPSvrMode || vcastream) {
        return;
    }
    const tportsettings &ps = portsettings;
    vcacom->chosendevice = ps.vcadevice;
    vcacom->chosenadapter = ps.vcaadapter;
    vcacom->initserial(ps.vcaport, ps.vcabufsize, ps.vcaspeed, ps.vcaparity, ps.vcadata, ps.vcastop,
                       ps.vcaflow != 0, !Nidekmode);
    if (!vcacom->Opened()) {
        vcacom->AddError(vcacom->Errormessage());
        // A device that is not there yet is tried again a retry interval from now.
        lastportretry = clock().msecsSinceStart();
        lastretryerror = vcacom->Errormessage();
    }
}

void tvcaobj::closeport()
{
    if (simulationmode || !vcacom->Opened()) {
        return;
    }
    if (vcacom->closeserial() != 0) {
        vcacom->AddError(QStringLiteral("Close Port ") + vcacom->Errormessage());
    }
}

// ---- Modes ------------------------------------------------------------------------------------------------

void tvcaobj::SetNidek(bool b)
{
    Nidekmode = b;
    if (!b) {
        // Switching off discards the object with its state. Switching on again while it exists
        // keeps it, so an exchange in progress is not lost.
        Nidek.reset();
    } else if (!Nidek) {
        Nidek = std::make_unique<tNidekObj>(m_clock);
    }
}

void tvcaobj::SetHoya(bool b)
{
    Hoyamode = b;
    if (!b) {
        Hoya.reset();
        return;
    }
    if (!Hoya) {
        Hoya = std::make_unique<tHoyaObj>(m_clock);
    }
    // Unlike in SetNidek, an object that already exists is cleared too, so each switch to this
    // mode begins without earlier input.
    Hoya->clear();
}

void tvcaobj::SetNetwork(bool b)
{
    if (b) {
        // This prepares the network object without selecting it: currentlink goes by NetMode,
        // which is set elsewhere. Switching off does both, since NetMode left on would select an
        // empty pointer.
        if (!vcaNet) {
            vcaNet = std::make_unique<TQVLNetwork>();
        }
    } else {
        vcaNet.reset();
        NetMode = false;
    }
}

void tvcaobj::SetUSB(bool b)
{
    USBMode = b;
    if (!b) {
        vcaUSB.reset();
    } else if (!vcaUSB) {
        vcaUSB = std::make_unique<TQVLDualUSB>();
    }
}

void tvcaobj::Setrightleftmarker(bool b)
{
    // The two markers are kept opposite. A legacy object made later copies them in SetLegacy1 or
    // SetLegacy2, so only one that already exists has to be updated here.
    righteyemarker = QLatin1Char(b ? '+' : '-');
    lefteyemarker = QLatin1Char(b ? '-' : '+');
    if (Legacydata) {
        Legacydata->righteyemarker = righteyemarker;
        Legacydata->lefteyemarker = lefteyemarker;
    }
}

// ---- Poll -------------------------------------------------------------------------------------------------

void tvcaobj::process()
{
    // Cleared before the poll so that afterwards it tells whether this poll had a failed write.
    // The count logged leaves out one message: failedwrites of 4 gives "3 more host messages not
    // sent".
    failedthispoll = false;
    runpoll();
    // A run of failed writes ends with the first poll that has none; its count is logged then.
    if (!failedthispoll && failedwrites > 0) {
        if (failedwrites > 1) {
            addtolostlog(QStringLiteral("%1 more host messages not sent").arg(failedwrites - 1));
        }
        failedwrites = 0;
    }
}

void tvcaobj::runpoll()
{
    // What earlier steps queued goes out before new input is read and answered, which keeps the
    // host's messages in order.
    writetoport();
    readfromport();
    if (Nidekmode && Nidek) {
        nidekstep();
    }
    if (Hoyamode && Hoya) {
        hoyastep();
    }
    // The native Nidek and Hoya exchanges take their input themselves.
    if (Nidekmode || Hoyamode) {
        boundinput();
        return;
    }
    if (Lohmode || Legacy1mode || Legacy2mode || Barcodeonlymode) {
        // The legacy job-request formats have their own handling; the VCA handshake does not apply.
        if (inputcomplete) {
            // The legacy step runs before boundinput, so a complete request is handled before the
            // input is measured against the bound.
            legacystep();
        }
        boundinput();
        if (tracefound && !tracefolder.isEmpty()) {
            // Clearing tracefound after the save keeps the next poll from saving the same trace
            // again. Without a trace folder the flag stays set for the caller.
            savejob();
            tracefound = false;
        }
        return;
    }
    handlevcamessages();
}

// Passes each complete unit to handlevcainput by way of inputbuf, which holds just that unit
// during the call. A job is saved before the next message is cut, because scaninput may clear
// jobdatalist for the next job.
void tvcaobj::handlevcamessages()
{
    // The messages are cut from the input in place; what is left (an unfinished message, or the
    // messages after a found trace) is put back once at the end.
    const QByteArray input = std::exchange(inputbuf, QByteArray());
    qsizetype from = 0;
    QByteArray held; // what a handling left in the input (a NAK waiting for its answer)
    qsizetype noise = 0;
    qsizetype truncated = 0;
    bool messagecut = false;
    for (;;) {
        vcainputcut cut = cutvcaunit(input, from, maxmessagebytes);
        noise += cut.noise;
        truncated += cut.truncated;
        if (cut.overlong > 0) {
            addtolostlog(QStringLiteral("Unfinished message of %1 bytes dropped").arg(cut.overlong));
        }
        if (cut.what == vcainputcut::kind::none) {
            break;
        }
        // handlevcainput looks at the last byte of inputbuf and scaninput reads all of it, so
        // exactly one unit may be in there. A unit is never empty once what differs from none.
        inputbuf = cut.unit;
        messagecut = true;
        if (cut.what == vcainputcut::kind::message) {
            tracerheard = true;
        }
        handlevcainput();
        held = std::exchange(inputbuf, QByteArray());
        if (tracefound && !tracefolder.isEmpty()) {
            savejob();
            tracefound = false;
        }
        // A NAK is answered once per poll; a found trace waits for the caller.
        if (cut.what == vcainputcut::kind::nak || tracefound) {
            // With no trace folder the loop stops here, so the remaining messages cannot replace
            // the trace before the caller has taken it.
            break;
        }
    }
    // After a NAK nothing follows held, as cutvcaunit moved from to the end. The next poll finds
    // the NAK last again and repeats the answer, unless new bytes arrived behind it; then it is
    // passed over as a separator.
    inputbuf = held + input.mid(from);
    // A flood makes one line with its count when it ends (a message found, or noisequietmsecs without
    // a dropped byte), and one at most every noiselinemsecs while it lasts, so it cannot flood the logs.
    const qint64 now = clock().msecsSinceStart();
    noisepending += noise;
    if (noise > 0) {
        lastnoise = now;
    }
    const bool quiet = noise == 0 && now - lastnoise >= noisequietmsecs;
    // A negative lastnoiseline lets the first noise be logged at once. If 40 bytes are logged that
    // way and 30 and then 20 more come within noiselinemsecs with no message between them, those
    // wait in noisepending and are later logged together as 50.
    if (noisepending > 0 &&
        (quiet || messagecut || lastnoiseline < 0 || now - lastnoiseline >= noiselinemsecs)) {
        addtolostlog(QStringLiteral("%1 bytes before a message dropped").arg(noisepending));
        noisepending = 0;
        lastnoiseline = now;
    }
    // Configuration records dropped and held back are said once the device has gone quiet.
    sayconfigdropped(configsay::poll);
    if (truncated == 1) {
        addtolostlog(QStringLiteral("Incomplete message dropped"));
    } else if (truncated > 1) {
        addtolostlog(QStringLiteral("%1 incomplete messages dropped").arg(truncated));
    }
}

bool tvcaobj::inputpending() const
{
    // The GS is searched for from the FS onwards, so a stray GS in the noise before it does not
    // pass for the end of a message.
    const qsizetype fs = inputbuf.indexOf(vcafs);
    return fs >= 0 && inputbuf.indexOf(vcags, fs) >= 0;
}

void tvcaobj::boundinput()
{
    // The modes that bypass cutvcaunit get their limit here. The size is logged before readinput
    // empties the buffer.
    if (vcainputfull(inputbuf.size(), maxmessagebytes)) {
        addtolostlog(QStringLiteral("Unfinished input of %1 bytes dropped").arg(inputbuf.size()));
        readinput();
    }
}

void tvcaobj::addtolostlog(const QString &text)
{
    addtologging(QLatin1Char('M'), text);
    addlostline(text);
}

void tvcaobj::addlostline(const QString &text)
{
    lostlog << clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + text;
}

// Works on the one unit in inputbuf, which must not be empty. A message is acknowledged and turned
// into flags by scaninput; the steps below then act on those flags in a fixed order: initialise,
// configuration, job confirmation, job acknowledgement. A NAK skips the scan, so flags still set
// from the last message make the same steps run again.
void tvcaobj::handlevcainput()
{
    const QChar M = QLatin1Char('M');
    if (inputbuf.back() != vcanak) {
        nakresends = 0;
        sendack();
        scaninput();
    } else {
        // The NAK stays in the input so that the steps that still apply are repeated on the next polls;
        // after maxnakresends such polls it is dropped.
        if (nakresends >= maxnakresends) {
            readinput();
            nakresends = 0;
            addtologging(
                M, QStringLiteral("NAK not resolved after %1 answers, input dropped").arg(maxnakresends));
            return;
        }
        ++nakresends;
        // A NAK after "ANS=INI" sets the flag again so that acknowledgeinireceived repeats its
        // answer below. The count rises with each sending, so this branch stops asking for a
        // repeat once two have gone out.
        if (acknowledgeinisent && acknowledgeinicount < 2) {
            iniresponsereceived = true;
        }
    }

    // A device that sends data before the session is initialised is asked to initialise, unless it
    // has just asked for that itself with REQ=INI.
    if (!vcainitialised && datareceived && !iniresponsereceived) {
        requestinitialise();
        addtologging(M, QStringLiteral("Initialise requested"));
    }
    if (iniresponsereceived) {
        const QString &omav = dataobj->d.OmaVersion;
        if (omav.startsWith(QLatin1Char('1')) || omav.startsWith(QLatin1Char('2'))) {
            // Devices of VCA version 1 and 2 send their definitions with REQ=INI and expect the
            // configuration at once.
            if (!jobrequested) {
                deviceconfigurationsent = true;
            }
            iniresponsereceived = false;
        } else {
            acknowledgeinireceived();
            iniresponsereceived = false;
            addtologging(M, QStringLiteral("Response to initialise received"));
        }
    }
    if (deviceconfigurationsent) {
        if (limitedinitialisation) {
            // Selectformats is called for its effect on dataobj, and the three strings are not
            // used here. It sets respondwithtrcfmt, so sendacknowledgement, if it runs below,
            // includes the chosen formats in the answer to the job request.
            if (jobrequested && !selectedconfigurationsent) {
                QString trcfmt;
                QString zfmt;
                QString drlfmt;
                Selectformats(trcfmt, zfmt, drlfmt);
                addtologging(M, QStringLiteral("Limited initialisation with job request"));
            }
            // deviceconfigurationsent stays set on this path, and this test does not look at
            // selectedconfigurationsent. A NAK in the next poll therefore sends the limited answer
            // again.
            if (!jobrequested) {
                SendLimitedresponse();
                selectedconfigurationsent = true;
                addtologging(M, QStringLiteral("Limited initialisation responded"));
            }
        } else {
            if (!selectedconfigurationsent) {
                sendselectedconfiguration();
                addtologging(M, QStringLiteral("Configuration sent"));
            }
            deviceconfigurationsent = false;
        }
    }
    // The flag is left set until the next message is scanned, so a NAK repeats the confirmation.
    if (jobdatasentbydev) {
        sendjobconfirmation();
        addtologging(M, QStringLiteral("Confirm Job details received"));
    }
    // Upload devices get their acknowledgement at once and the request is closed. For others
    // jobrequested is left set, as the request is still open.
    if (jobrequested && vcainitialised && dataobj->uploaddevice()) {
        sendacknowledgement();
        addtologging(M, QStringLiteral("Send acknowledgement"));
        jobrequested = false;
    }
    if (dataobj->d.statuscode == QLatin1String("12")) {
        addtologging(M, QStringLiteral("Out of Sync Status code 12"));
    }
    // A step above may have emptied the input, as acknowledgeinireceived does. The NAK is then
    // settled, and the next one starts with a full number of answers.
    if (inputbuf.isEmpty()) {
        nakresends = 0;
    }
}

// ---- Reading a message ------------------------------------------------------------------------------------

void tvcaobj::scaninput()
{
    inputbuftolist();
    // These flags describe a single message and are cleared before it is read. vcainitialised,
    // selectedconfigurationsent and jobdatasentbyhost belong to the session and keep their values
    // until a record below changes them.
    iniresponsereceived = false;
    limitedinitialisation = false;
    deviceconfigurationsent = false;
    jobdatasentbydev = false;
    jobrequested = false;
    jobrequirestrace = false;

    tvcadataobj &data = *dataobj;
    defnstrings &d = data.d;
    // Determined from the whole message before the loop, because a REQ record can stand before the
    // JOB record it refers to.
    const bool messageasksjob = omafileobj->omastr.contains(QLatin1String("JOB="), Qt::CaseInsensitive);
    bool hasjob = false;
    bool hastrcfmt = false;
    QString label;
    QString value;
    // The order of the tests matters, since one record can set a flag that a later test in the
    // same pass reads. "ANS=INI" sets deviceconfigurationsent and is then itself handed to
    // addtoconfiguration.
    for (qsizetype i = 0; i < inputlist.size(); ++i) {
        splitrecord(inputlist.at(i), label, value);

        if (label == QLatin1String("ANS") && value == QLatin1String("INI")) {
            deviceconfigurationsent = true;
            vcainitialised = true;
            selectedconfigurationsent = false;
            initialiserequested = false;
        }
        // A device that begins with a request and no initialisation gets the limited one: the
        // session counts as initialised, and the answer carries the formats. The request value is
        // kept as DevType, which SendLimitedresponse tests for "GEN".
        if (!vcainitialised && label == QLatin1String("REQ") &&
            (value == QLatin1String("TRC") || value == QLatin1String("GEN") ||
             value == QLatin1String("FBK"))) {
            deviceconfigurationsent = true;
            vcainitialised = true;
            limitedinitialisation = true;
            selectedconfigurationsent = false;
            initialiserequested = false;
            d.DevType = value;
        }
        // The answer carries either "TRC" or the id the host last gave or received. Once senddata
        // has run, an ANS with that id refers to the host's own data, so jobdatasentbyhost keeps
        // it from starting a new job and clearing the list.
        if (label == QLatin1String("ANS") && (value == QLatin1String("TRC") || value == d.requestid) &&
            !jobdatasentbyhost) {
            jobdatasentbydev = true;
            data.jobdatalist.clear();
            tracefound = false;
        }
        if (jobdatasentbydev) {
            if (label == QLatin1String("TRCFMT")) {
                tracefound = true;
            }
            if (label != QLatin1String("ANS")) {
                data.addtojoblist(label, value);
            }
        }
        if (deviceconfigurationsent) {
            data.addtoconfiguration(label, value);
        }
        if (label == QLatin1String("R") && !jobdatasentbydev) {
            // Radii without a request: the whole message so far is the job.
            jobdatasentbydev = true;
            tracefound = true;
            data.jobdatalist.clear();
            // The loop includes record i, so this first R is stored as well. Records after it are
            // added by the jobdatasentbydev branch above, now that the flag is set.
            for (qsizetype j = 0; j <= i; ++j) {
                QString earlierlabel;
                QString earliervalue;
                splitrecord(inputlist.at(j), earlierlabel, earliervalue);
                if (earlierlabel != QLatin1String("ANS")) {
                    data.addtojoblist(earlierlabel, earliervalue);
                }
            }
        }
        if (label == QLatin1String("REQ")) {
            if (value == QLatin1String("INI")) {
                iniresponsereceived = true;
                acknowledgeinisent = false;
                acknowledgeinicount = 0;
                // A device that asks to be initialised starts its session anew (switched off and on,
                // or another tracer on the line): it is sent the configuration again, whatever an
                // earlier session on the line was sent, and nothing the earlier device said (its
                // identity, its definitions) is taken for its own.
                selectedconfigurationsent = false;
                // Drops still counted belong to the previous configuration, so they are logged
                // before startconfiguration begins the new one.
                sayconfigdropped(configsay::anew);
                data.startconfiguration();
            } else {
                data.loaddefnlist(value);
                d.requestid = value;
                // In a limited initialisation the JOB record raises the request instead. For
                // "REQ=TRC" followed by "JOB=1234" from a device not yet initialised, jobrequested
                // stays false here and becomes true at the JOB record.
                if (!(deviceconfigurationsent && limitedinitialisation)) {
                    jobrequested = messageasksjob;
                    if (jobrequested) {
                        jobdatasentbyhost = false;
                    }
                }
            }
        }
        if (label == QLatin1String("DEF")) {
            d.defid = value;
            if (iniresponsereceived && !deviceconfigurationsent) {
                // Old devices send their definitions with REQ=INI: what follows the DEF is configuration.
                deviceconfigurationsent = true;
                data.addtodeflist = true;
            }
        }
        if (label == QLatin1String("JOB")) {
            hasjob = true;
            setjobnumber(value);
            if (limitedinitialisation) {
                jobrequested = true;
                jobdatasentbyhost = false;
            }
        }
        if (label == QLatin1String("TRCFMT")) {
            hastrcfmt = true;
            traceformatwanted = value;
        }
        // Identity is taken only from records that follow REQ=INI in the same message, so an SN or
        // DEV record inside a job does not change the device on record.
        if (iniresponsereceived) {
            const QString identity = trimunquote(value);
            if (label == QLatin1String("SN")) {
                d.serialno = identity;
            } else if (label == QLatin1String("OMAV")) {
                d.OmaVersion = identity;
            } else if (label == QLatin1String("DEV")) {
                d.DevType = identity;
            } else if (label == QLatin1String("VEN")) {
                d.vendor = identity;
            } else if (label == QLatin1String("MID")) {
                d.MachineID = identity;
            } else if (label == QLatin1String("MODEL")) {
                d.Model = identity;
            } else if (label == QLatin1String("MNAME")) {
                d.Modelname = identity;
            }
        }
        if (label == QLatin1String("STATUS")) {
            // Two characters are enough for the code: "12;TEXT" gives "12", which handlevcainput
            // compares with. A one-digit code keeps its separator, so "0;OK" gives "0;".
            d.statuscode = trimunquote(value).left(2);
        }
    }
    jobrequirestrace = hasjob && hastrcfmt;
    sayconfigdropped(configsay::message);
    // Emptying the input marks the message as done. handlevcamessages then finds nothing to hold,
    // unlike after a NAK.
    readinput();
}

void tvcaobj::sayconfigdropped(configsay when)
{
    const qsizetype dropped = dataobj->takeconfigdropped();
    const qint64 now = clock().msecsSinceStart();
    if (dropped > 0) {
        lastconfigdrop = now;
    }
    // If one message drops 5 records, that is logged at once when no line came before. If the next
    // drops 3 within noiselinemsecs, they wait here until a message without drops, or another due
    // case, logs them as 3.
    configdroppending += dropped;
    // Said at once, then at most every noiselinemsecs while the device goes on, and once more when it
    // stops: a message that drops nothing, noisequietmsecs without a drop, a new configuration, or the
    // end of the session.
    const bool quiet = dropped == 0 && now - lastconfigdrop >= noisequietmsecs;
    const bool due = when == configsay::anew || when == configsay::end ||
                     (when == configsay::message && dropped == 0) || quiet || lastconfigline < 0 ||
                     now - lastconfigline >= noiselinemsecs;
    if (configdroppending > 0 && due) {
        addtolostlog(QStringLiteral("Device configuration full: %1 records dropped").arg(configdroppending));
        configdroppending = 0;
        lastconfigline = now;
    }
    // The first drop of a new configuration is said at once.
    if (when == configsay::anew) {
        lastconfigline = -1;
    }
}

// Logs the counts that the poll is still holding back for its intervals. Once the link ends no
// later poll would report them, so this belongs before the session's state is discarded.
void tvcaobj::saylost()
{
    // Input read and not yet handled goes with the session.
    if (!inputbuf.isEmpty()) {
        addtolostlog(QStringLiteral("%1 bytes of input not handled when the link ended").arg(inputbuf.size()));
        inputbuf.clear();
    }
    if (noisepending > 0) {
        addtolostlog(QStringLiteral("%1 bytes before a message dropped").arg(noisepending));
        noisepending = 0;
        lastnoiseline = clock().msecsSinceStart();
    }
    // The end case counts as due whatever the time since the last line, so a pending count is not
    // held back.
    sayconfigdropped(configsay::end);
}

// The job number without its eye marker. Some devices send a fixed-width field: "00", blanks, then the
// number; the "00" and the blanks are dropped, and "0" or "00" alone give no job number.
void tvcaobj::setjobnumber(const QString &value)
{
    tvcadataobj &data = *dataobj;
    // Kept exactly as received, with quotes, blanks and eye marker, because jobrecord sends it
    // back to the device in the answers.
    data.d.origjobno = value;
    QString job = trimunquote(value);
    data.righteyeonly = false;
    data.lefteyeonly = false;
    // The marker is removed before the fixed-width test. For "00    123+" the "+" sets
    // righteyeonly and is cut off; start then moves from 2 to 6 and the job number is "123".
    if (job.endsWith(QLatin1Char('-'))) {
        data.lefteyeonly = true;
        job.chop(1);
    } else if (job.endsWith(QLatin1Char('+'))) {
        data.righteyeonly = true;
        job.chop(1);
    }
    static const QString fixedwidth = QStringLiteral("00    ");
    if (job.startsWith(fixedwidth)) {
        qsizetype start = 2;
        while (start < job.size() && job.at(start) == QLatin1Char(' ')) {
            ++start;
        }
        job = job.mid(start);
    } else if (fixedwidth.startsWith(job)) {
        // The test is turned round: it holds when the number is itself a beginning of the
        // fixed-width prefix. That covers "0", "00", "00" with up to four blanks, and an empty
        // value.
        job.clear();
    }
    data.d.jobno = job;
    // nulljob tells a JOB record without a number from no JOB record at all. The answers still
    // include the JOB record in the first case.
    data.d.nulljob = job.isEmpty();
}

// ---- Host messages ----------------------------------------------------------------------------------------

void tvcaobj::sendmessage(const QStringList &records)
{
    // The frame is FS, the records, RS, the CRC record and GS. The CRC has to be added after the
    // RS and before the GS, and writetoport is called once, when the whole frame is queued.
    writeout(QString(QChar(vcafs)));
    for (const QString &record : records) {
        writeout(record);
    }
    writeout(QString(QChar(vcars)));
    addcrc();
    writeout(QString(QChar(vcags)));
    writetoport();
}

QString tvcaobj::jobrecord() const
{
    return QStringLiteral("JOB=") + dataobj->d.origjobno;
}

void tvcaobj::requestinitialise()
{
    const defnstrings &d = dataobj->d;
    QStringList records;
    // The answer goes under the id of the open request, or "INI" when there is none. With
    // requestid "TRC" and a job number known, the records are ANS=TRC, the JOB record and
    // STATUS=5;INITIALIZE.
    records << QStringLiteral("ANS=") + (d.requestid.isEmpty() ? QStringLiteral("INI") : d.requestid);
    if (!d.jobno.isEmpty()) {
        records << jobrecord();
    }
    records << QStringLiteral("STATUS=5;INITIALIZE");
    sendmessage(records);
    initialiserequested = true;
}

void tvcaobj::acknowledgeinireceived()
{
    sendmessage({QStringLiteral("ANS=INI"), QStringLiteral("STATUS=0")});
    iniresponsereceived = false;
    acknowledgeinisent = true;
    ++acknowledgeinicount;
    // Also drops a NAK held in the input, so the same NAK is not answered again in the next poll.
    readinput();
    // Formats and definitions from before must not mix with those the device sends after this
    // acknowledgement.
    dataobj->trcfmtlist.clear();
    dataobj->zfmtlist.clear();
    dataobj->drlfmtlist.clear();
    dataobj->defnlist.clear();
}

void tvcaobj::sendselectedconfiguration()
{
    tvcadataobj &data = *dataobj;
    defnstrings &d = data.d;
    // The formats must be chosen before the selected ones are encoded for the records below.
    data.chooseformat(true);
    data.chooseformat(false);
    data.choosedrillformat();

    // The name is settled before requestid is overwritten: the DEF id first, then the request id,
    // and "FIRSTREQ" when both are empty.
    QString name = d.defid;
    if (name.isEmpty()) {
        name = d.requestid;
    }
    if (name.isEmpty()) {
        d.requestid = QStringLiteral("FIRSTREQ");
        name = d.requestid;
    }
    const int requestno = data.findrequestno(name, portsettings.vcaport);
    // From here on the number is the request id. With the name "ABC" and number 7 the device is
    // sent "DEF=ABC;7", and scaninput takes a later "ANS=7" as the start of job data.
    d.requestid = QString::number(requestno);
    const int slot = data.findmultiname(name);
    // Slots count from 1 while the array counts from 0. A result outside 1 to slotcount has no
    // entry to update and is passed over.
    if (slot >= 1 && slot <= tvcadataobj::slotcount) {
        data.multidefnstrings[static_cast<size_t>(slot - 1)].requestid = d.requestid;
    }

    QStringList records{QStringLiteral("ANS=INI"), QStringLiteral("STATUS=0"),
                        QStringLiteral("DEF=") + name + QLatin1Char(';') + QString::number(requestno)};
    const QString trcfmt = data.selectedtrcfmt.encoded();
    const QString zfmt = data.selectedzfmt.encoded();
    // A format goes out only if the device offered a list of that kind and the choice gave a
    // result, so the device is not told to use one it never named.
    if (!data.trcfmtlist.isEmpty() && !trcfmt.isEmpty()) {
        records << QStringLiteral("TRCFMT=") + trcfmt;
    }
    if (!data.zfmtlist.isEmpty() && !zfmt.isEmpty()) {
        records << QStringLiteral("ZFMT=") + zfmt;
    }
    if (!data.drlfmtlist.isEmpty() && !data.selecteddrlfmt.isEmpty()) {
        records << QStringLiteral("DRLFMT=") + data.selecteddrlfmt;
    }
    // The timeouts are sent on the serial and network links and left out for USB and server mode.
    if (!USBMode && !IPSvrMode) {
        records << QStringLiteral("TIMEOUT=012;005;006");
    }
    sendmessage(records);
    selectedconfigurationsent = true;
    vcainitialised = true;
    iniresponsereceived = true;
}

void tvcaobj::Selectformats(QString &trcfmt, QString &zfmt, QString &drlfmt)
{
    tvcadataobj &data = *dataobj;
    // This outlasts the call: later acknowledgements include the formats too, as
    // sendacknowledgement tests the same flag.
    data.respondwithtrcfmt = true;
    data.chooseformat(true);
    data.chooseformat(false);
    data.choosedrillformat();
    trcfmt = data.selectedtrcfmt.encoded();
    zfmt = data.selectedzfmt.encoded();
    drlfmt = data.selecteddrlfmt;
}

void tvcaobj::SendLimitedresponse()
{
    const defnstrings &d = dataobj->d;
    QString trcfmt;
    QString zfmt;
    QString drlfmt;
    if (d.DevType != QLatin1String("GEN")) {
        Selectformats(trcfmt, zfmt, drlfmt);
    }
    // Without use of trace data the trace and Z formats are withheld, while a drill format is
    // still sent.
    if (!dataobj->xUseTracedata) {
        trcfmt.clear();
        zfmt.clear();
    }
    QStringList records{QStringLiteral("ANS=") + d.requestid};
    if (!d.jobno.isEmpty() || d.nulljob) {
        records << jobrecord();
    }
    records << QStringLiteral("STATUS=0");
    if (!trcfmt.isEmpty()) {
        records << QStringLiteral("TRCFMT=") + trcfmt;
    }
    if (!zfmt.isEmpty()) {
        records << QStringLiteral("ZFMT=") + zfmt;
    }
    if (!drlfmt.isEmpty()) {
        records << QStringLiteral("DRLFMT=") + drlfmt;
    }
    sendmessage(records);
}

void tvcaobj::sendjobconfirmation()
{
    const defnstrings &d = dataobj->d;
    QStringList records{QStringLiteral("ANS=") + d.requestid};
    if (!d.jobno.isEmpty() || d.nulljob) {
        records << jobrecord();
    }
    records << QStringLiteral("STATUS=0");
    sendmessage(records);
}

void tvcaobj::sendacknowledgement()
{
    tvcadataobj &data = *dataobj;
    const defnstrings &d = data.d;
    QStringList records{QStringLiteral("ANS=") + d.requestid};
    if (!d.jobno.isEmpty() || d.nulljob) {
        records << jobrecord();
    }
    records << QStringLiteral("STATUS=0");
    // The choice is made again here, so the records follow the format lists as they stand now and
    // not as they were when the flag was set.
    if (data.respondwithtrcfmt) {
        data.chooseformat(true);
        data.chooseformat(false);
        data.choosedrillformat();
        const QString trcfmt = data.selectedtrcfmt.encoded();
        const QString zfmt = data.selectedzfmt.encoded();
        if (!trcfmt.isEmpty()) {
            records << QStringLiteral("TRCFMT=") + trcfmt;
        }
        if (!zfmt.isEmpty()) {
            records << QStringLiteral("ZFMT=") + zfmt;
        }
        if (!data.selecteddrlfmt.isEmpty()) {
            records << QStringLiteral("DRLFMT=") + data.selecteddrlfmt;
        }
    }
    sendmessage(records);
}

void tvcaobj::senddata(const QStringList &datalist)
{
    QStringList records{QStringLiteral("ANS=") + dataobj->d.requestid, jobrecord()};
    bool hasstatus = false;
    for (const QString &line : datalist) {
        QString label;
        QString value;
        splitrecord(line, label, value);
        // The caller's own status replaces the default, but only if it has a value: "STATUS=" with
        // nothing after it still gets a STATUS=0 ahead of the data.
        hasstatus = hasstatus || (label.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0 &&
                                  !trimblanksandcontrols(value).isEmpty());
    }
    if (!hasstatus) {
        records << QStringLiteral("STATUS=0");
    }
    records << datalist;
    sendmessage(records);
    // Keeps scaninput from taking the device's answer to this data for a new job. A later REQ with
    // a JOB record clears it.
    jobdatasentbyhost = true;
}

void tvcaobj::sendstring(const QString &datastr)
{
    // Sent as given, without the FS, CRC and GS that sendmessage adds; a caller that needs a frame
    // has to supply it.
    writeout(datastr);
    writetoport();
}

void tvcaobj::sendstringlist(const QStringList &datalist)
{
    for (const QString &line : datalist) {
        writeout(line);
    }
    writetoport();
}

// ---- Saving a job -----------------------------------------------------------------------------------------

void tvcaobj::savejob()
{
    // The device identity is inserted into jobdatalist itself, so the caller's list and the saved
    // file both contain it.
    tvcadataobj &data = *dataobj;
    QStringList &job = data.jobdatalist;

    QString name;
    for (const QString &line : std::as_const(job)) {
        QString label;
        QString value;
        splitrecord(line, label, value);
        if (label.compare(QLatin1String("JOB"), Qt::CaseInsensitive) == 0) {
            name = trimunquote(value);
            break;
        }
    }
    // Numbers of up to three characters are not used as file names: "123" leads to a name from the
    // date and time, while "1234" is kept. A "?" does the same at any length.
    if (name.contains(QLatin1Char('?')) || name.size() <= 3) {
        name.clear();
    }

    // Device identity in front of the first record that is none of ANS, REQ and JOB.
    qsizetype at = job.size();
    for (qsizetype i = 0; i < job.size(); ++i) {
        const QString label = recordlabel(job.at(i));
        if (label.compare(QLatin1String("ANS"), Qt::CaseInsensitive) != 0 &&
            label.compare(QLatin1String("REQ"), Qt::CaseInsensitive) != 0 &&
            label.compare(QLatin1String("JOB"), Qt::CaseInsensitive) != 0) {
            at = i;
            break;
        }
    }
    // Each record found goes in at the same position and pushes the earlier ones back, so they end
    // up in reverse order. With MID=1 and SN=2 configured, ANS, JOB, TRCFMT becomes ANS, JOB,
    // SN=2, MID=1, TRCFMT. The first match for each label is used, and a missing one is left out.
    for (const char *wanted : {"MID", "MODEL", "DEV", "SN", "MNAME", "VEN"}) {
        for (const QString &line : std::as_const(data.configlist)) {
            QString label;
            QString value;
            splitrecord(line, label, value);
            if (label.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0) {
                job.insert(at, label + QLatin1Char('=') + value);
                break;
            }
        }
    }

    // A job without a usable number is named by the date and time, so no job overwrites another. A
    // number is percent-encoded as every job file name is (blank as "%20", nothing reserved kept), so
    // no name leaves its folder.
    const QString filename = name.isEmpty()
                                 ? QLatin1Char('_') + clock().now().toString(QStringLiteral("yyMMddHHmmss"))
                                 : urlencodestr(name, false, false);
    omafileobj->omalist = job;
    omafileobj->listtoomastr();
    omafileobj->omastrtolist();
    const QString path = addpathdelimiter(tracefolder) + filename + traceext;
    // A failure is logged and not retried, since both callers clear tracefound after this returns.
    if (!omafileobj->writeomafile(path)) {
        addtolostlog(QStringLiteral("Job not saved: ") + path);
    }
}
