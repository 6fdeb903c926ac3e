#pragma once
// Choosing by a name among names: a laboratory's entry of the pages' lists, a job's row of the trace
// list.

#include <QString>
#include <QStringList>

// The entry a name chooses among the entries of a list: the one equal to it (the last, when the list
// holds it twice); else the one that differs from it only in letter case or Unicode normalisation.
// Two such entries, and none equal, choose none: they are named in twins. index is -1 when nothing is
// chosen.
struct tnamematch {
    int index = -1;
    QStringList twins;
};
tnamematch matchname(const QStringList &entries, const QString &name);
// Whether two names differ at most in letter case and Unicode normalisation (the entries matchname
// takes for a name when none is equal to it).
bool namesalike(const QString &a, const QString &b);
// What the user is told of a name that fits two entries, both named.
QString nametwinsmessage(const QString &name, const QStringList &twins);
