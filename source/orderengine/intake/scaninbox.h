#pragma once
// The scan inbox: lists of orders ("<list>.filesurl", one query line each) split into one order file
// each ("<list>-<n>.url"), and the next order file taken by one scanner only.
//
// A split never leaves an order in two places, whatever step a kill cuts: the list's name and every
// order of it are first written to temporary files ("split-name.<tag>.$$$", "split-<n>.<tag>.$$$"),
// and all are synced; then the list is renamed to its journal ("<tag>.split") in one step, which
// commits the orders to their temporaries; then each temporary is renamed to the next free order name
// and the journal is deleted. These short names leave a list any name the file system holds. The next
// split finishes a journal it finds, and the sweep of stale temporaries removes those of a split that
// was cut before its journal (never while a journal is left unfinished). One scanner splits at a time
// (a lock on the inbox folder), so a list of any length costs one write and one rename an order.

#include <QString>

#include <functional>
#include <memory>

// Splits every list of the inbox (case ignored in ".filesurl"), finishing first what a killed split
// left. log gets "Decode URL:" + path for each list and a line for each failure. A list whose orders
// cannot all be written, whose orders' names would pass the file system's length, or that cannot be
// committed, stays whole and leaves no order file. A "<tag>.split" the program did not write is left alone.
void splitscanlists(const QString &inbox, const std::function<void(const QString &line)> &log);

// The order file a scanner took: held (no other scanner takes it) until the object is dropped, or
// until the process ends, so a killed scanner's order is offered again.
struct tscanorder {
    QString filename;            // full path; empty when no order file was free
    std::shared_ptr<void> claim; // the lock on the file
};

// The first order file ("*.url", case ignored) by name that no other scanner holds.
tscanorder takenextscanorder(const QString &inbox);
