// The session's legacy job requests: a Loh job line, a Gerber request, an IQ request or a bare barcode
// line takes the place of the VCA exchange while its mode is on.

#include "tracedata/omafile.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcaobj.h"

namespace
{

// The legacy object carries the session's laboratory defaults and eye markers.
void copysettings(tlegacycommsdefn &legacy, const VCALabsettingsdefn &settings)
{
    legacy.lensprobing = settings.LensProbecode;
    legacy.IQringht = settings.IQRingHt;
    legacy.IQringdia = settings.IQRingdia;
    // The block base follows the front curve when the laboratory matches the front.
    legacy.IQMatchbase = settings.IQMatchfront;
}

} // namespace

void tvcaobj::SetLegacy1(bool b)
{
    Legacy1mode = b;
    if (b && !Legacydata) {
        Legacydata = std::make_unique<tlegacycommsdefn>();
        Legacydata->legacyid = QStringLiteral("G");
        Legacydata->righteyemarker = righteyemarker;
        Legacydata->lefteyemarker = lefteyemarker;
    }
}

void tvcaobj::SetLegacy2(int n)
{
    Legacy2mode = n == 3 || n == 4;
    Legacy2amode = n == 3;
    Legacy2bmode = n == 4;
    if (Legacy2mode && !Legacydata) {
        Legacydata = std::make_unique<tlegacycommsdefn>();
        Legacydata->legacyid = QStringLiteral("I");
        Legacydata->righteyemarker = righteyemarker;
        Legacydata->lefteyemarker = lefteyemarker;
        copysettings(*Legacydata, LabSettings);
    }
}

QByteArray tvcaobj::MakeLegacyOutput()
{
    if (!Legacydata) {
        return {};
    }
    tlegacycommsdefn &legacy = *Legacydata;
    legacy.oma = omafileobj.get();
    copysettings(legacy, LabSettings);
    if (legacy.legacyid == QLatin1String("G")) {
        return vcatobytes(legacy.makegerberreply());
    }
    if (legacy.legacyid == QLatin1String("I")) {
        return legacy.makeiqreply(Legacy2bmode ? 4 : 3);
    }
    return {};
}

void tvcaobj::legacystep()
{
    tvcadataobj &data = *dataobj;
    const QString input = vcabytestotext(readinput());
    tracerheard = true;

    if (Lohmode) {
        data.d.jobno = input;
        selectedconfigurationsent = true;
        jobrequested = true;
        data.righteyeonly = true;
        QString &job = data.d.jobno;
        if (job.endsWith(QLatin1Char('\n'))) {
            job.chop(1);
        }
        if (job.endsWith(QLatin1Char('\r'))) {
            job.chop(1);
        }
        if (job.endsWith(QLatin1Char('+'))) {
            data.righteyeonly = true;
            data.lefteyeonly = false;
            job.chop(1);
        }
        if (job.endsWith(QLatin1Char('-'))) {
            data.lefteyeonly = true;
            data.righteyeonly = false;
            job.chop(1);
        }
    }
    if (Legacy1mode && Legacydata) {
        Legacydata->setlegacygerberinput(input);
        selectedconfigurationsent = true;
        jobrequested = true;
        if (Legacydata->jobnumpassed()) {
            Legacydata->passback(data.d.jobno, data.righteyeonly, data.lefteyeonly);
            jobdatasentbyhost = false;
        } else {
            // The request stays open until its job number line comes.
            sendack();
            addtologging(QLatin1Char('M'), QStringLiteral("Send ack"));
            jobrequested = false;
            data.d.jobno.clear();
        }
    }
    if (Legacy2mode && Legacydata) {
        Legacydata->setlegacyiqinput(input);
        selectedconfigurationsent = true;
        jobrequested = true;
        Legacydata->passback(data.d.jobno, data.righteyeonly, data.lefteyeonly);
        jobdatasentbyhost = false;
    }
    if (Barcodeonlymode) {
        selectedconfigurationsent = true;
        data.d.jobno = input;
    }
}
