// Names and records of a job saved from the tracer.

#include "app/tracenaming.h"

#include "app/jobfamily.h"

#include "app/tracereference.h"
#include "app/typedvalue.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

namespace
{

// A record without "=" is all label, and blanks around the label are dropped, so "JOB =5" and
// "JOB" both give "JOB".
QString labelof(const QString &record)
{
    const qsizetype eq = record.indexOf(QLatin1Char('='));
    return (eq < 0 ? record : record.left(eq)).trimmed();
}

bool haslabel(const QString &record, const QString &label)
{
    return labelof(record).compare(label, Qt::CaseInsensitive) == 0;
}

} // namespace

QString datetimetracename(const QDateTime &when)
{
    // 5 March 2024, 14:07:09 gives "_240305140709". The leading "_" is what tracereference and
    // editreference go by to tell that a job has no reference.
    return QLatin1Char('_') + when.toString(QStringLiteral("yyMMddHHmmss"));
}

QString encodetracename(const QString &reference)
{
    // Trimming has to come before encoding: afterwards the outer blanks and quotes would be
    // percent codes and stay in the name.
    return encodejobname(trimunquote(reference));
}

QString fittracename(const QString &name)
{
    if (name.toUtf8().size() <= maxtracenamebytes)
        return name;
    // The hash covers the whole name, not just the part cut off. With "~" the tail is 9 ASCII
    // characters, which leaves 238 - 9 = 229 bytes for the head.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    const QString tail = QLatin1Char('~') + QString::fromLatin1(hash);
    qsizetype keep = maxtracenamebytes - tail.size();
    // Encoded names are ASCII; a name that is not (a single-job reference) is cut by characters,
    // one UTF-8 character being up to four bytes.
    QString head = name.left(keep);
    while (head.toUtf8().size() > keep)
        head.chop(1);
    // A "%" code ("%XX" or "%uXXXX") is kept whole or dropped.
    const qsizetype percent = head.lastIndexOf(QLatin1Char('%'));
    if (percent >= 0) {
        // Only the last code can be cut short, as any earlier one is followed by more text. A head
        // ending in "%2" has 2 of 3 characters and one ending in "%u00E" 5 of 6, so both lose the
        // code.
        const bool wide = percent + 1 < head.size() && head.at(percent + 1) == QLatin1Char('u');
        if (head.size() - percent < (wide ? 6 : 3))
            head.truncate(percent);
    }
    return head + tail;
}

bool referencefitsname(const QString &reference)
{
    // The encoded length decides, not the typed one: 39 characters above 255 take 6 bytes each and
    // fit with 234, while 40 need 240 and do not.
    const QString encoded = encodetracename(reference);
    return fittracename(encoded) == encoded;
}

QString referencetoolongmessage(const QString &reference)
{
    return programmessage(
               QStringLiteral("The reference %1 is too long for a job name: no job is saved under it"))
        .arg(reference);
}

QString uniquedatetimename(const QString &folder, const QString &name)
{
    const QString base = platform::folderWithSlash(folder);
    auto taken = [&base](const QString &candidate) {
        return platform::fileExistsNoCase(base + candidate + QStringLiteral(".oma"));
    };
    if (!taken(name))
        return name;
    // The answer holds only for the moment of the check, since nothing reserves the name. A caller
    // must still write without replacing, as writejobundernewname does.
    for (int n = 2;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

int writefileexactly(const QByteArray &bytes, const QString &path, bool replace)
{
    const QString target = platform::normalizeSeparators(path);
    // The temporary file lies beside the target, so the rename stays within one folder, and the
    // random part keeps two writers of the same job apart.
    const QString temp = target + QLatin1Char('.') +
                         QString::number(QRandomGenerator::system()->generate(), 36) + tempfilesuffix;
    // A failed write may leave lastfileerror at 0, which callers would read as success, so another
    // code is returned then.
    if (!writebytestofile(bytes, temp))
        return lastfileerror != 0 ? lastfileerror : int(platform::ErrorAccessDenied);
    int code = 0;
    if (replace) {
        const QByteArray from = QFile::encodeName(temp);
        const QByteArray to = QFile::encodeName(target);
        // The plain rename takes the place of an existing target in one step, which QFile::rename
        // refuses to do. errno is read at once, before the removal below can change it.
        code = ::rename(from.constData(), to.constData()) == 0 ? 0 : platform::winErrorFromErrno(errno);
    } else {
        code = renamenoreplace(temp, target);
    }
    if (code != 0)
        QFile::remove(temp);
    return code;
}

QString replacejobquestion(const QString &filename)
{
    return programmessage(QStringLiteral("The job %1 exists already. Replace it?")).arg(filename);
}

bool writejobundernewname(tomafileobj &job, const QString &folder, QString &name, QString &path,
                          const QList<tfamilytwin> &twins)
{
    const QString base = platform::folderWithSlash(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // name is both input and result, so a retry starts from the last name tried: if "X_2" is
        // taken meanwhile, the next candidate is "X_2_2".
        name = uniquedatetimename(base, name);
        path = base + name + QStringLiteral(".oma");
        // The job and its twins take their names together, or none does: a stop between them never
        // leaves the job without its raw record, nor beside a twin that lay at its name.
        const QByteArray bytes = job.filebytes();
        const tfamilyresult written = writejobfamily(path, &bytes, twins, false);
        if (written.ok())
            return true;
        lastfileerror = written.code;
        // Only a taken name is worth another attempt; any other failure is reported at once.
        if (written.code != platform::ErrorAlreadyExists)
            return false;
    }
    return false;
}

QString padjobnumber(const QString &value, int minlength)
{
    // Blanks are tested separately, so an empty job number never turns into a row of zeros.
    if (value.trimmed().isEmpty() || !isnumberstr(value))
        return value;
    return padleftzeros(value, minlength);
}

qsizetype recordindex(const QStringList &records, const QString &label)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (haslabel(records.at(i), label))
            return i;
    }
    return -1;
}

QString recordvalue(const QStringList &records, const QString &label)
{
    const qsizetype i = recordindex(records, label);
    if (i < 0)
        return {};
    const QString &record = records.at(i);
    const qsizetype eq = record.indexOf(QLatin1Char('='));
    // Only the first "=" separates, so "JOB=12=3" gives "12=3". A record without "=" reads like a
    // missing one; recordindex tells the two apart.
    return eq < 0 ? QString() : record.mid(eq + 1);
}

void setrecord(QStringList &records, const QString &label, const QString &value)
{
    const qsizetype i = recordindex(records, label);
    if (value.isEmpty()) {
        if (i >= 0)
            records.removeAt(i);
        return;
    }
    // The whole record is rewritten, so its label takes the caller's spelling. Later duplicates of
    // the label stay untouched.
    const QString record = label + QLatin1Char('=') + value;
    if (i >= 0)
        records[i] = record;
    else
        records.append(record);
}

void adddeviceidentity(QStringList &job, const QStringList &configlist, const QStringList &identity)
{
    // A job holding nothing but ANS, REQ and JOB records gets the identity at its end.
    qsizetype at = job.size();
    for (qsizetype i = 0; i < job.size(); ++i) {
        const QString label = labelof(job.at(i));
        if (label.compare(QLatin1String("ANS"), Qt::CaseInsensitive) != 0 &&
            label.compare(QLatin1String("REQ"), Qt::CaseInsensitive) != 0 &&
            label.compare(QLatin1String("JOB"), Qt::CaseInsensitive) != 0) {
            at = i;
            break;
        }
    }
    // Each is inserted at the same place, so they end up in the reverse of this order.
    for (const char *wanted : {"MID", "MODEL", "DEV", "SN", "MNAME", "VEN"}) {
        const QString label = QLatin1String(wanted);
        const QStringList *source = &configlist;
        qsizetype i = recordindex(configlist, label);
        // A label present in configlist wins even when its value is empty; identity is asked only
        // when the label is missing.
        if (i < 0) {
            source = &identity;
            i = recordindex(identity, label);
        }
        if (i < 0)
            continue;
        const QString &record = source->at(i);
        const qsizetype eq = record.indexOf(QLatin1Char('='));
        // Labels already in job are not looked for, so this must run once per list or the identity
        // appears twice.
        job.insert(at, labelof(record) + QLatin1Char('=') + (eq < 0 ? QString() : record.mid(eq + 1)));
    }
}

tracenamechoice choosetracename(const QString &jobvalue, const QString &minjoblength,
                                const QString &singletrace, const QDateTime &now)
{
    tracenamechoice choice;
    choice.name = datetimetracename(now);
    // The length as typed on the Communication page; one that is no length pads nothing.
    const ttypedvalue length = readtypedvalue(
        tvaluekind::count, {0, 20}, QStringLiteral("Minimum job number length"), minjoblength, true);
    choice.jobvalue = padjobnumber(jobvalue, length.accepted ? length.hundredths : 0);
    if (!length.accepted)
        choice.refusal = length.message;
    const QString &value = choice.jobvalue;
    // The length counts after padding: "12" with a minimum of 5 becomes "00012" and names the
    // file, while without a minimum it leaves the date-time name.
    if (!value.isEmpty() && !value.contains(QLatin1Char('?')) && value.size() > 3) {
        // A value of blanks or quotes alone would leave no name: the date-time name stays then.
        const QString encoded = encodetracename(value);
        if (!encoded.isEmpty())
            choice.name = fittracename(encoded);
    }
    // The reference overrides the job number and is bound neither by the "?" test nor by the
    // minimum of 4 characters. One that encodes to nothing leaves the name chosen so far.
    if (!singletrace.isEmpty()) {
        const QString encoded = encodetracename(singletrace);
        if (!encoded.isEmpty())
            choice.name = fittracename(encoded);
    }
    return choice;
}

QString programversion()
{
    return QStringLiteral("2.37");
}

tracenamechoice preparejobrecords(QStringList &job, const QStringList &configlist,
                                  const QString &minjoblength, const QString &singletrace,
                                  const QString &version, const QDateTime &now, const QStringList &identity)
{
    const tracenamechoice choice =
        choosetracename(recordvalue(job, QStringLiteral("JOB")), minjoblength, singletrace, now);
    // The name was chosen from the JOB value as captured; an empty result removes the record here.
    setrecord(job, QStringLiteral("JOB"), choice.jobvalue);
    setrecord(job, QStringLiteral("_OrbilexVer"), version);
    adddeviceidentity(job, configlist, identity);
    return choice;
}
