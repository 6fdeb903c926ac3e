#pragma once
// The single-job launch: what happens once the one job asked for on the command line is done, the
// jobs collected from an outside folder (EXTERNAL=), and the exit status.

#include <QString>
#include <QStringList>

enum class tclosedown {
    wait,          // the job is not done yet (or was handled already)
    uploadtolab,   // LAB= was given: upload the job to that laboratory, then close
    upload,        // UPLOAD was given or the laboratory uploads every job: upload it, then close
    informandclose // tell the calling program and close
};
tclosedown decideclosedown(bool jobdone, bool labgiven, bool uploadswitch, bool uploadanyway);

// Copies every "*.oma" of the folder into the trace folder as the job the Import page takes it for
// (outsidejob: its name read whole; a name that would be a path, a hidden name, a link out of the
// folder, a name too long, a twin of a job there or of another file of the run is refused; a file
// larger than Import takes, importmaxvcasize, is refused unread; a file whose name is not valid text
// is refused, named as foldernameshown shows it). A job of exactly that name is
// replaced whole, or, when the copy fails, kept whole. names: the job names
// (without extension) of the files copied; failures: one line for each file that was not, with why,
// or one naming the folder when it does not exist.
struct texternalcopy {
    QStringList names;
    QStringList failures;
};
texternalcopy copyexternaljobs(const QString &folder, const QString &tracefolder);
// The job names as the text of a requested upload (references joined by ";"): a name that holds ";"
// or begins with a double quote is quoted, so the list reads back into exactly these names.
QString uploadrefstext(const QStringList &names);

// The exit status of a run: 1 when an upload asked for on the command line (the single job's, or
// UPLOADREFS= and EXTERNAL= jobs) did not send every job, or in single-job mode when the job was not
// done; else 0.
int singlejobexitstatus(bool singlejobmode, bool jobdone, bool uploadasked = false, bool uploadsent = false);
