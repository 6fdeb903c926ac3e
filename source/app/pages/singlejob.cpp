#include "app/pages/singlejob.h"

#include "app/jobfamily.h"
#include "app/pages/importexport.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/userconst.h"

#include "foundation/fileroutines.h"
#include "foundation/folderentries.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

tclosedown decideclosedown(bool jobdone, bool labgiven, bool uploadswitch, bool uploadanyway)
{
    if (!jobdone)
        return tclosedown::wait;
    if (labgiven)
        return tclosedown::uploadtolab;
    if (uploadswitch || uploadanyway)
        return tclosedown::upload;
    return tclosedown::informandclose;
}

texternalcopy copyexternaljobs(const QString &folder, const QString &tracefolder)
{
    texternalcopy copied;
    const QString source = platform::folderWithSlash(platform::findPath(folder));
    const QString target = platform::folderWithSlash(tracefolder);
    // A folder that is not there is no empty folder: the caller named files that never come.
    if (!QFileInfo(source).isDir()) {
        copied.failures << folder + QStringLiteral(" (") +
                               platform::winErrorText(platform::ErrorPathNotFound) + QLatin1Char(')');
        return copied;
    }
    // The trace folder itself holds no job from outside: each of its jobs would be copied onto
    // itself and sent again, those already sent included.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        copied.failures << folder + QStringLiteral(" (") +
                               programmessage(QStringLiteral("it is the trace folder itself")) +
                               QLatin1Char(')');
        return copied;
    }
    // Every "*.oma" entry, hidden ones and links included, so that each one refused is named; one
    // whose name is not valid text (Latin-1 from a stick) as well, by its bytes.
    QStringList entries;
    QStringList nottext;
    for (const tfolderentry &entry : listfolderentries(source, false, true)) {
        if (!entry.relative.toLower().endsWith(".oma"))
            continue;
        if (entry.valid)
            entries << entry.name;
        else
            nottext << entry.name;
    }
    std::sort(nottext.begin(), nottext.end());
    for (const QString &shown : std::as_const(nottext))
        copied.failures << shown + QStringLiteral(" (") + notvalidtextmessage() + QLatin1Char(')');
    // An exact match wins: a file named exactly as its job goes before one that only becomes that job
    // ("A1.oma" before "A1.OMA"); else in the order of the names' characters.
    std::sort(entries.begin(), entries.end(), [&source](const QString &a, const QString &b) {
        const bool aexact = importjobname(source + a) == a;
        const bool bexact = importjobname(source + b) == b;
        return aexact != bexact ? aexact : a < b;
    });
    QStringList taken;
    for (const QString &name : std::as_const(entries)) {
        // A line break in a name is shown as "\n", so the line of the message stays one.
        QString shown = name;
        shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"))
            .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        const toutsidejob job = outsidejob(source + name, source, target, taken);
        if (job.status != toutsidejob::tstatus::ok) {
            copied.failures << shown + QStringLiteral(" (") +
                                   (job.status == toutsidejob::tstatus::referenceinuse
                                        ? programmessage(QStringLiteral("the job %1 has its reference"))
                                              .arg(decodejobname(QFileInfo(job.other).completeBaseName()))
                                        : job.why) +
                                   QLatin1Char(')');
            continue;
        }
        // A file larger than any job (a file of gigabytes named ".oma") is never read into memory,
        // nor copied in as a job; Import does not take it either.
        auto toolarge = [&copied, &shown](qint64 size) {
            copied.failures << shown + QStringLiteral(" (") +
                                   programmessage(
                                       QStringLiteral("The file is too large for a job: %1 bytes, at "
                                                      "most %2."))
                                       .arg(size)
                                       .arg(importmaxvcasize) +
                                   QLatin1Char(')');
        };
        if (const qint64 size = QFileInfo(source + name).size(); size > importmaxvcasize) {
            toolarge(size);
            continue;
        }
        // Read no further than Import takes, by the name the folder gave: a file that grew since it
        // was listed (another program still writing it) is refused as one listed that large.
        bool ok = false;
        bool found = false;
        const QByteArray bytes = readexistingfilebytes(source + name, importmaxvcasize, &ok, &found, true);
        if (const qint64 size = QFileInfo(source + name).size(); !ok && found && size > importmaxvcasize) {
            toolarge(size);
            continue;
        }
        int code = ok                                         ? 0
                   : !found                                   ? int(platform::ErrorFileNotFound)
                   : lastioresult != 0 && lastioresult != 100 ? lastioresult
                                                              : int(platform::ErrorAccessDenied);
        // A job of that name is replaced with its family: its twins are not the new job's.
        if (code == 0)
            code = writejobfamily(target + job.name, &bytes, {}, true).code;
        if (code == 0) {
            taken << job.name;
            copied.names << job.name.chopped(4);
        } else {
            copied.failures << shown + QStringLiteral(" (") + platform::winErrorText(code) + QLatin1Char(')');
        }
    }
    return copied;
}

QString uploadrefstext(const QStringList &names)
{
    QStringList fields;
    for (const QString &name : names) {
        const bool quote = name.contains(QLatin1Char(';')) || name.startsWith(QLatin1Char('"'));
        fields << (quote ? QLatin1Char('"') + name + QLatin1Char('"') : name);
    }
    return fields.join(QLatin1Char(';'));
}

int singlejobexitstatus(bool singlejobmode, bool jobdone, bool uploadasked, bool uploadsent)
{
    if (uploadasked && !uploadsent)
        return 1;
    return singlejobmode && !jobdone ? 1 : 0;
}
