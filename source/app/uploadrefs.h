#pragma once
// The jobs that the references of a requested upload (UPLOADREFS=) select in the trace list.

#include <QString>
#include <QStringList>

// The jobs the references of UPLOADREFS= select among the trace list's file names. One reference
// selects one job: the job of exactly that file name, or of the name the program gives that
// reference; else the one job whose name differs from those only in letter case. A reference that
// fits two jobs selects none and is named with both in ambiguous (nothing is to be sent then); one
// that fits none is named in missing. refusals holds the messages for the user: one for each
// reference fitting two jobs, one for all that fit none.
struct tuploadrefsselection {
    QStringList jobs;
    QStringList missing;
    QStringList ambiguous;
    QStringList refusals;
};
tuploadrefsselection selectuploadrefs(const QStringList &filenames, const QStringList &references);
