/*
 * Matches each requested reference against the whole list of file names and gathers the outcome in
 * one selection. A reference ends as a job, as missing or as ambiguous, and the last two also add
 * message texts. The function returns jobs already found even when another reference failed, so
 * whoever sends them has to look at ambiguous and refusals first.
 */
#include "app/uploadrefs.h"

#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"

#include <QFileInfo>

tuploadrefsselection selectuploadrefs(const QStringList &filenames, const QStringList &references)
{
    tuploadrefsselection selection;
    for (const QString &reference : references) {
        if (reference.isEmpty())
            continue;
        QStringList names{reference};
        const QString encoded = encodetracename(reference);
        if (!encoded.isEmpty() && encoded != reference)
            names << encoded;
        // Exact fits are kept apart, so that with "ab1.oma" and "AB1.oma" in the list the
        // reference "AB1" takes the second file and is not refused as ambiguous.
        QStringList exact;
        QStringList nocase;
        for (const QString &file : filenames) {
            const QString stem = QFileInfo(file).completeBaseName();
            if (names.contains(stem))
                exact << file;
            else if (matchesuploadrefs(file, names))
                nocase << file;
        }
        const QStringList &jobs = exact.isEmpty() ? nocase : exact;
        if (jobs.isEmpty()) {
            selection.missing << reference;
        } else if (jobs.size() > 1) {
            QStringList named;
            for (const QString &file : jobs)
                named << tracereference(file) + QStringLiteral(" (") + file + QLatin1Char(')');
            selection.ambiguous << reference;
            selection.refusals << programmessage(
                                      QStringLiteral("%1 names more than one job:|%2|Nothing was uploaded."))
                                      .arg(reference, named.join(QLatin1Char('\n')));
        } else if (!selection.jobs.contains(jobs.first())) {
            // Two references that lead to the same file list it once, so it is not sent twice.
            selection.jobs << jobs.first();
        }
    }
    // The references that fit no job, in one message.
    if (!selection.missing.isEmpty())
        selection.refusals << programmessage(QStringLiteral("No job is named %1: not uploaded"))
                                  .arg(selection.missing.join(QStringLiteral(", ")));
    return selection;
}
