#include "app/pages/measurements.h"

#include "app/labsettings.h"
#include "app/pages/importexport.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/typedvalue.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString slashed(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString pair(const QString &right, const QString &left)
{
    return right + QLatin1Char(';') + left;
}

} // namespace

QString measurementname(const QString &filename)
{
    return decodejobname(QFileInfo(filename).completeBaseName());
}

QString measurementextension(const QString &device)
{
    return device == QLatin1String("VisuReal") ? QStringLiteral("edifact") : QStringLiteral("oma");
}

QString measurementsfolder(const QString &localfolder)
{
    return slashed(localfolder) + QStringLiteral("Measurements/");
}

void convertdevicemeasurement(QStringList &records)
{
    const QString ipd = recordvalue(records, QStringLiteral("IPD"));
    const QString npd = recordvalue(records, QStringLiteral("NPD"));
    if (recordindex(records, QStringLiteral("_INSET")) < 0 &&
        recordindex(records, QStringLiteral("IPD")) >= 0 &&
        recordindex(records, QStringLiteral("NPD")) >= 0) {
        QString ir, il, nr, nl;
        splitrightleft(ipd, ir, il);
        splitrightleft(npd, nr, nl);
        records << QStringLiteral("_INSET=") +
                       pair(hundredthstodotstr(strtohundredths(ir) - strtohundredths(nr)),
                            hundredthstodotstr(strtohundredths(il) - strtohundredths(nl)));
    }
    const QString frame = recordvalue(records, QStringLiteral("_FRAMETYPE")).trimmed().toLower();
    QString ftyp, etyp;
    if (frame == QLatin1String("plastic"))
        ftyp = etyp = QStringLiteral("1");
    else if (frame == QLatin1String("metal"))
        ftyp = QStringLiteral("2"), etyp = QStringLiteral("1");
    else if (frame == QLatin1String("rimless"))
        ftyp = QStringLiteral("3"), etyp = QStringLiteral("2");
    else if (frame == QLatin1String("optyl") || frame == QLatin1String("supra") ||
             frame == QLatin1String("grooved"))
        ftyp = etyp = QStringLiteral("3");
    if (!ftyp.isEmpty()) {
        setrecord(records, QStringLiteral("FTYP"), ftyp);
        setrecord(records, QStringLiteral("ETYP"), etyp);
    }
    setrecord(records, QStringLiteral("HE"), recordvalue(records, QStringLiteral("_HE")));
    setrecord(records, QStringLiteral("ST"), recordvalue(records, QStringLiteral("_ST")));
    setrecord(records, QStringLiteral("CAPE"), recordvalue(records, QStringLiteral("_HEADCAPE")));
    setrecord(records, QStringLiteral("ERCD"), recordvalue(records, QStringLiteral("_ERC_BVD")));
}

void tvcaVisurealdefn::loadfromfile(const QString &filename)
{
    QStringList lines;
    loadlistfromfile(lines, filename);
    loadfromlines(lines);
}

void tvcaVisurealdefn::loadfromlines(const QStringList &lines)
{
    Visulinedata = {};
    inplist.clear();
    filedatalist = lines;
    for (const QString &line : std::as_const(filedatalist)) {
        const QString tag = line.left(3);
        if (tag == QLatin1String("DTM")) {
            Visulinedata.enteredstr = line.mid(10, 6);
        } else if (tag == QLatin1String("NAD") && line.mid(4, 2) == QLatin1String("BY")) {
            Visulinedata.cusno = line.mid(7).section(QLatin1Char('+'), 0, 0).section(QLatin1Char(':'), 0, 0);
        } else if (tag == QLatin1String("RFF")) {
            Visulinedata.reference =
                line.mid(4).section(QLatin1Char('+'), 0, 0).section(QLatin1Char(':'), 1, 1);
        }
        // FTX segments (GLA, DEZ, KOM, RED) carry nothing a measurement keeps.
    }
    inplist << QStringLiteral("Client=") + Visulinedata.reference;
}

namespace
{

QString toolargetext(qint64 size)
{
    return programmessage(QStringLiteral("The file is too large for a measurement: %1 bytes, at most %2."))
        .arg(size)
        .arg(devicefilemaxsize);
}

} // namespace

tmeasurementfile readmeasurementfile(const QString &path)
{
    tmeasurementfile file;
    // Read as every file from outside is: by exactly its listed name, a pipe or a device under it
    // never waited on, and a file that grows while it is read no further than a measurement can be.
    bool found = false;
    file.bytes = readexistingfilebytes(path, devicefilemaxsize, &file.read, &found, true);
    if (file.read)
        return file;
    const qint64 size = QFileInfo(path).size();
    if (found && size > devicefilemaxsize) {
        file.toolarge = true;
        file.why = toolargetext(size);
    } else {
        // A failed open gives its own reason; a read cut short, access denied.
        const int code = !found                                     ? int(platform::ErrorFileNotFound)
                         : lastioresult != 0 && lastioresult != 100 ? lastioresult
                                                                    : int(platform::ErrorAccessDenied);
        file.why = platform::winErrorText(code);
    }
    return file;
}

namespace
{

// The client name a device file's bytes hold: the "Client" record of a Visioffice file, the
// reference of a VisuReal file.
QString deviceclient(const QByteArray &bytes, const QString &device)
{
    const QStringList lines = textlines(bytes);
    if (device == QLatin1String("VisuReal")) {
        tvcaVisurealdefn reader;
        reader.loadfromlines(lines);
        return recordvalue(reader.inplist, QStringLiteral("Client"));
    }
    return recordvalue(lines, QStringLiteral("Client"));
}

} // namespace

QList<tdevicemeasurement> listdevicemeasurements(const QString &location, const QString &device,
                                                 QStringList *skipped)
{
    QList<tdevicemeasurement> rows;
    if (location.isEmpty())
        return rows;
    const QString folder = slashed(platform::findPath(location));
    // A location that is no folder (mistyped, a share not mounted) lists nothing: said, not left empty.
    if (!QFileInfo(folder).isDir()) {
        if (skipped)
            *skipped << programmessage(QStringLiteral("the Location %1 is not a folder")).arg(location);
        return rows;
    }
    const QString extension = measurementextension(device);
    QStringList names;
    QStringList dates;
    listrecentfiles(folder, QStringLiteral("*.") + extension, &names, 14, &dates);
    const bool records = device == QLatin1String("Visioffice") || device == QLatin1String("VisuReal");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = QFileInfo(names.at(i)).fileName();
        tdevicemeasurement row{name, QFileInfo(name).completeBaseName(), dates.value(i)};
        if (records) {
            // A file larger than a measurement (gigabytes dropped in the device's folder) is named,
            // never read whole at each change of the location.
            const tmeasurementfile file = readmeasurementfile(folder + name);
            if (file.toolarge) {
                if (skipped)
                    *skipped << name + QStringLiteral(" (") + file.why + QLatin1Char(')');
                continue;
            }
            row.reference = deviceclient(file.bytes, device);
        }
        rows.append(row);
    }
    return rows;
}

QString capturedfilename(const tdevicemeasurement &row)
{
    const QString stem = encodetracename(row.reference);
    return stem.isEmpty() ? QString() : stem + QStringLiteral(".oma");
}

tcaptureresult capturemeasurement(const QString &location, const tdevicemeasurement &row,
                                  const QString &extension, const QString &folder, bool replace, QString *why)
{
    if (extension.compare(QLatin1String("oma"), Qt::CaseInsensitive) != 0)
        return tcaptureresult::notrecords;
    auto said = [why](const QString &text) {
        if (why)
            *why = text;
    };
    // Named from the file as it is read now: the device may have written it anew since it was listed.
    const tmeasurementfile file = readmeasurementfile(slashed(platform::findPath(location)) + row.filename);
    if (!file.read) {
        said(file.why);
        return tcaptureresult::failed;
    }
    const QString client = deviceclient(file.bytes, QStringLiteral("Visioffice"));
    // A measurement without a client name would be a hidden ".oma" that the next one replaces.
    const QString filename = capturedfilename({row.filename, client, row.date});
    if (filename.isEmpty()) {
        said(programmessage(QStringLiteral("The device file gives no client name.")));
        return tcaptureresult::noname;
    }
    // Another client's records are never captured under the name the user chose them by.
    if (client != row.reference) {
        said(programmessage(QStringLiteral("The device file now holds the measurement of %1, not of %2 as "
                                           "listed: nothing was captured from it."))
                 .arg(client, row.reference));
        return tcaptureresult::changed;
    }
    tomafileobj job;
    job.takefilebytes(file.bytes);
    job.omastrtolist();
    convertdevicemeasurement(job.omalist);
    job.listtoomastr();
    QDir().mkpath(folder);
    // A measurement whose name differs from this one's only in letter case would be read as this one.
    if (const tjobtwin twin = jobnametwin(folder, filename); !twin.other.isEmpty()) {
        if (why)
            *why = filename + QStringLiteral(": ") + jobnametwinmessage(twin.other);
        return tcaptureresult::failed;
    }
    const int code = writefileexactly(job.filebytes(), slashed(folder) + filename, replace);
    if (code == platform::ErrorAlreadyExists)
        return tcaptureresult::exists;
    if (code != 0) {
        said(platform::winErrorText(code));
        return tcaptureresult::failed;
    }
    return tcaptureresult::written;
}

bool calcinset(QString &ipdtext, QString &npdtext, QString &insettext, tinsetfield typed)
{
    // Each field as typed: empty is nothing given (0); a text that is no length derives nothing.
    int values[3] = {0, 0, 0};
    const QString *texts[] = {&ipdtext, &npdtext, &insettext};
    for (int i = 0; i < 3; ++i) {
        const ttypedvalue read =
            readtypedvalue(tvaluekind::length, {-20000, 20000}, QString(), *texts[i], true);
        if (!read.accepted)
            return false;
        values[i] = read.hundredths;
    }
    int ipd = values[0];
    int npd = values[1];
    int inset = values[2];
    // A value is only derived from two the user gave: an empty inset beside a single PD is no inset of 0.
    const bool hasinset = !trimblanksandcontrols(insettext).isEmpty();
    if (ipd != 0) {
        if (npd != 0 && typed != tinsetfield::inset)
            inset = ipd - npd;
        else if (hasinset)
            npd = ipd - inset;
    } else if (npd != 0 && hasinset) {
        ipd = npd + inset;
    }
    if (ipd != 0)
        ipdtext = hundredthstostr(ipd);
    if (npd != 0)
        npdtext = hundredthstostr(npd);
    if (inset != 0)
        insettext = hundredthstostr(inset);
    return true;
}

bool syncmeasurement(bool pupilfield, const QString &lefttext, const QString &ripd, const QString &lipd,
                     const QString &rnpd, const QString &lnpd)
{
    if (lefttext.isEmpty())
        return true;
    return pupilfield && ripd == lipd && rnpd == lnpd;
}

QStringList measurementrecords(const QString &job, const tmeasurementfields &f)
{
    QStringList records;
    auto single = [&records](const char *label, const QString &value) {
        if (!value.isEmpty())
            records << QLatin1String(label) + QLatin1Char('=') + value;
    };
    single("JOB", job);
    single("PANTO", f.panto);
    single("ZTILT", f.ztilt);
    single("HE", f.he);
    single("ST", f.st);
    single("CAPE", f.cape);
    single("INITIALS", f.initials);
    records << QStringLiteral("BVD=") + pair(f.bvdr, f.bvdl)
            << QStringLiteral("SEGHT=") + pair(f.seghtr, f.seghtl)
            << QStringLiteral("OCHT=") + pair(f.ochtr, f.ochtl)
            << QStringLiteral("ERCD=") + pair(f.ercdr, f.ercdl)
            << QStringLiteral("IPD=") + pair(f.ipdr, f.ipdl) << QStringLiteral("NPD=") + pair(f.npdr, f.npdl)
            << QStringLiteral("Inset=") + pair(f.insetr, f.insetl);
    return records;
}

tmeasurementfields measurementfields(const QStringList &r)
{
    tmeasurementfields f;
    f.panto = recordvalue(r, QStringLiteral("PANTO"));
    f.ztilt = recordvalue(r, QStringLiteral("ZTILT"));
    f.initials = recordvalue(r, QStringLiteral("INITIALS"));
    f.he = recordvalue(r, QStringLiteral("HE"));
    f.st = recordvalue(r, QStringLiteral("ST"));
    f.cape = recordvalue(r, QStringLiteral("CAPE"));
    splitrightleft(recordvalue(r, QStringLiteral("BVD")), f.bvdr, f.bvdl);
    splitrightleft(recordvalue(r, QStringLiteral("SEGHT")), f.seghtr, f.seghtl);
    splitrightleft(recordvalue(r, QStringLiteral("OCHT")), f.ochtr, f.ochtl);
    splitrightleft(recordvalue(r, QStringLiteral("ERCD")), f.ercdr, f.ercdl);
    splitrightleft(recordvalue(r, QStringLiteral("IPD")), f.ipdr, f.ipdl);
    splitrightleft(recordvalue(r, QStringLiteral("NPD")), f.npdr, f.npdl);
    splitrightleft(recordvalue(r, QStringLiteral("Inset")), f.insetr, f.insetl);
    return f;
}

tmeasurementsave savemanualmeasurement(const QString &folder, const QString &name,
                                       const tmeasurementfields &fields, const QDateTime &now,
                                       QString &filename, QString *other, QString *why)
{
    // The name is the measurement's job name, in its file's name and in its JOB record: judged as
    // every job name is, and refused whole when it is too long for one, never cut.
    const QString typedname = trimunquote(name);
    QString refusal = jobnameproblem(typedname);
    if (refusal.isEmpty() && !referencefitsname(typedname))
        refusal = referencetoolongmessage(typedname);
    if (!refusal.isEmpty()) {
        if (why)
            *why = refusal;
        filename.clear();
        return tmeasurementsave::refused;
    }
    QString stem = encodetracename(name);
    if (stem.isEmpty())
        stem = QStringLiteral("__") + now.toString(QStringLiteral("HHmmss"));
    filename = stem + QStringLiteral(".oma");
    QDir().mkpath(folder);
    const QString path = slashed(folder) + filename;
    // Exactly this name is refused as taken; a measurement whose name differs from it only in letter
    // case (or in the form of its letters) is refused too, named, as it would be read as this one.
    if (QFileInfo::exists(path))
        return tmeasurementsave::exists;
    if (const tjobtwin twin = jobnametwin(folder, filename); !twin.other.isEmpty()) {
        if (other)
            *other = twin.other;
        return tmeasurementsave::twin;
    }
    tomafileobj job;
    // The file name is encoded so it stays in its folder; the JOB record holds the name as typed, each
    // character as its byte of the job file's code page, or the file name where that has no byte for one.
    const QString typed = measurementname(filename);
    const QString jobname = platform::isAnsiRepresentable(typed) && !hascontrolcharacter(typed)
                                ? QString::fromLatin1(platform::toAnsi(typed)) + QStringLiteral(".oma")
                                : filename;
    job.omalist = measurementrecords(jobname, measurementrecordtexts(fields));
    job.listtoomastr();
    return job.writeomafile(path) ? tmeasurementsave::saved : tmeasurementsave::failed;
}

QList<tcapturedmeasurement> listcapturedmeasurements(const QString &folder, const QString &filter)
{
    QList<tcapturedmeasurement> rows;
    QStringList names;
    QStringList dates;
    listfilesdetails(slashed(folder), QStringLiteral("*.oma"), &names, &dates, nullptr);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = QFileInfo(names.at(i)).fileName();
        const QString reference = measurementname(name);
        if (!filter.isEmpty() && !reference.contains(filter, Qt::CaseInsensitive))
            continue;
        tcapturedmeasurement row{name, reference, dates.value(i), QString(), QString()};
        // A file larger than a measurement can be (gigabytes put in the folder) is never read whole
        // at each showing of the list: it is noted, and so never sent.
        const tmeasurementfile file = readmeasurementfile(slashed(folder) + name);
        if (!file.read) {
            row.note = file.toolarge ? file.why : programmessage(QStringLiteral("Error reading file"));
        } else {
            tomafileobj job;
            job.takefilebytes(file.bytes);
            job.omastrtolist();
            row.uploaded = recordvalue(job.omalist, QStringLiteral("_Uploaded"));
            // A measurement whose values are no numbers is noted, so that it is never sent.
            row.note = measurementrefusal(measurementfields(job.omalist));
        }
        rows.append(row);
    }
    return rows;
}

tmeasurementstamp stampmeasurement(const QString &path, const tjobstamp &chosen, const QDateTime &now)
{
    const tmeasurementfile file = readmeasurementfile(path);
    if (!file.read)
        return tmeasurementstamp::failed;
    if (!chosen.holds(file.bytes))
        return tmeasurementstamp::changed;
    tomafileobj job;
    job.takefilebytes(file.bytes);
    job.omastrtolist();
    setrecord(job.omalist, QStringLiteral("_Uploaded"), stampdatetext(now));
    job.listtoomastr();
    return writeuploadstamp(job, path) ? tmeasurementstamp::stamped : tmeasurementstamp::failed;
}

tmeasurementroute readmeasurementroute(const QString &inipath, const QString &account)
{
    const platform::IniFile ini(inipath);
    const QString data = QStringLiteral("Data");
    auto hex = [&ini, &data](const char *key) {
        const QString value = ini.readString(data, QLatin1String(key), QString());
        return value.isEmpty() ? QString() : decryptfromhex(value);
    };
    tmeasurementroute r;
    r.inipath = inipath;
    r.labname = ini.readString(QStringLiteral("Lab"), QStringLiteral("Name"), QString());
    r.site = ini.readString(data, QStringLiteral("Site"), QString());
    // The laboratory's own local-LAN flag decides, not that of the laboratory the traces go to.
    r.uselan = r.site.isEmpty() || r.site == QLatin1String("LAN") ||
               ini.readBool(data, QStringLiteral("UseLocalLAN"), false);
    r.ftpuser = hex("User2");
    if (r.ftpuser.isEmpty())
        r.ftpuser = ini.readString(data, QStringLiteral("User"), QString());
    r.ftppassword = hex("Password");
    if (r.ftppassword.isEmpty())
        r.ftppassword = ini.readString(data, QStringLiteral("Apassword"), QString());
    r.passive = ini.readBool(data, QStringLiteral("Passive"), false);
    r.folder = labmeasurementsfolder(inipath);
    r.account = account.isEmpty() ? ini.readString(data, QStringLiteral("UserAccountnumber"), QString()) : account;
    if (!r.account.isEmpty())
        r.accountpassword = decryptfromhex(ini.readString(r.account, QStringLiteral("Password"), QString()));
    r.website = ini.readString(data, QStringLiteral("Website"), QString());
    r.php = ini.readBool(data, QStringLiteral("PHP"), true);
    const QString service = ini.readString(data, QStringLiteral("WebserviceUpload"), QString());
    if (service.size() < 6) {
        r.webservice = ini.readBool(data, QStringLiteral("WebserviceUpload"), false);
    } else {
        r.webservice = true;
        r.labwebservice = service;
    }
    r.singlefolder = ini.readBool(data, QStringLiteral("Singlefolder"), false);
    // A copy lands among the jobs of every laboratory whose job folder it is, not only its own one's.
    if (r.uselan && !r.folder.trimmed().isEmpty()) {
        const QString labs = QFileInfo(inipath).absolutePath() + QLatin1Char('/');
        for (const QString &file : labinifilenames(labs)) {
            if (QFileInfo(labs + file) == QFileInfo(inipath))
                continue;
            const tlabsettings other = readlabsettings(labs + file);
            if (other.UseLan && !other.Hosttracefolder.trimmed().isEmpty() &&
                measurementfolderistracefolder(r.folder, other.Hosttracefolder, true)) {
                r.joblab =
                    other.labname.trimmed().isEmpty() ? labidfromfilename(file) : other.labname.trimmed();
                break;
            }
        }
    }
    return r;
}

QString measurementfolderproblem(const tmeasurementroute &route)
{
    const QString lab = route.labname.isEmpty() ? QFileInfo(route.inipath).fileName() : route.labname;
    if (route.folder.trimmed().isEmpty())
        return programmessage(QStringLiteral("%1 has no measurement folder of its own: nothing was uploaded. "
                                             "Please give it one on Lab set up (Measurements)."))
            .arg(lab);
    if (route.uselan && !isfullfolderpath(route.folder))
        return programmessage(
                   QStringLiteral("The measurement folder of %1 (%2) is not a full path: nothing was "
                                  "uploaded. Please give it the whole path on Lab set up (Measurements)."))
            .arg(lab, route.folder);
    if (!route.joblab.isEmpty())
        return programmessage(
                   QStringLiteral("The measurement folder of %1 (%2) is the Folder of the laboratory \"%3\": "
                                  "measurements would stand among its jobs, and nothing was uploaded. Please "
                                  "give %1 a measurement folder of its own on Lab set up (Measurements)."))
            .arg(lab, route.folder, route.joblab);
    return QString();
}

namespace
{

// The typed measurement's number fields: caption, kind and text.
struct tnumberfield {
    const char *caption;
    tvaluekind kind;
    QString *text;
};

QList<tnumberfield> numberfields(tmeasurementfields &f)
{
    return {{"Pantoscopic Ang.", tvaluekind::angle, &f.panto},
            {"Wrap Angle", tvaluekind::angle, &f.ztilt},
            {"HE", tvaluekind::length, &f.he},
            {"ST", tvaluekind::length, &f.st},
            {"CAPE", tvaluekind::angle, &f.cape},
            {"BVD", tvaluekind::length, &f.bvdr},
            {"BVD", tvaluekind::length, &f.bvdl},
            {"IPD", tvaluekind::length, &f.ipdr},
            {"IPD", tvaluekind::length, &f.ipdl},
            {"NPD", tvaluekind::length, &f.npdr},
            {"NPD", tvaluekind::length, &f.npdl},
            {"Inset", tvaluekind::change, &f.insetr},
            {"Inset", tvaluekind::change, &f.insetl},
            {"ERCD", tvaluekind::length, &f.ercdr},
            {"ERCD", tvaluekind::length, &f.ercdl},
            {"Seg Ht", tvaluekind::length, &f.seghtr},
            {"Seg Ht", tvaluekind::length, &f.seghtl},
            {"OC Ht", tvaluekind::length, &f.ochtr},
            {"OC Ht", tvaluekind::length, &f.ochtl}};
}

} // namespace

QStringList measurementnonumbers(const tmeasurementfields &given)
{
    tmeasurementfields f = given;
    QStringList refused;
    for (const tnumberfield &field : numberfields(f)) {
        // A value is a number in its range, or nothing.
        const QString caption = QString::fromLatin1(field.caption);
        if (!readtypedvalue(field.kind, caption, *field.text, true).accepted && !refused.contains(caption))
            refused << caption;
    }
    return refused;
}

QStringList measurementoutsidelimits(const tmeasurementfields &given)
{
    tmeasurementfields f = given;
    QStringList said;
    for (const tnumberfield &field : numberfields(f)) {
        const ttypedvalue typed =
            readtypedvalue(field.kind, QString::fromLatin1(field.caption), *field.text, true);
        if (typed.number && !typed.accepted && !said.contains(typed.message))
            said << typed.message;
    }
    return said;
}

QString measurementrefusal(const tmeasurementfields &fields)
{
    // A number beyond its field's limits is said as that, with the limits; only a value that is no
    // number at all is called one.
    QStringList nonumbers;
    tmeasurementfields f = fields;
    for (const tnumberfield &field : numberfields(f)) {
        const QString caption = QString::fromLatin1(field.caption);
        const ttypedvalue typed = readtypedvalue(field.kind, caption, *field.text, true);
        if (!typed.accepted && !typed.number && !nonumbers.contains(caption))
            nonumbers << caption;
    }
    QStringList parts;
    if (!nonumbers.isEmpty())
        parts << programmessage(QStringLiteral("Not a number: ")) + nonumbers.join(QStringLiteral(", "));
    parts << measurementoutsidelimits(fields);
    return parts.join(QLatin1Char(' '));
}

tmeasurementfields measurementrecordtexts(const tmeasurementfields &given)
{
    tmeasurementfields f = given;
    for (const tnumberfield &field : numberfields(f)) {
        const ttypedvalue typed = readtypedvalue(field.kind, QString(), *field.text, true);
        if (typed.accepted)
            *field.text = typed.text;
    }
    return f;
}
