#pragma once
// The trace record of a Nidek tracer (as it arrives, or as kept in a ".nidek" file) decoded into a
// right and a left shape, and the shapes turned into job records.
//
// Record, positions from 1, 16-bit values high byte first: 1 the trace source ("F" frame), 2 the eye
// code, 4 the frame curve in tenths of a dioptre, 5-6 the frame PD and 7-8 the start radius in
// hundredths of a millimetre, 9-1007 999 signed radius steps, 1008-1009 a circumference for both eyes,
// 1013-1014 and 1015-1016 the right and left circumferences. Data that still carries the check byte of
// each 129-byte block has those removed first.

#include "tracedata/radiilist.h"

#include <QByteArray>
#include <QStringList>

struct tnidekshapes {
    char patternid = 0;
    int framecurve = 0; // hundredths of a dioptre
    int framepd = 0;    // hundredths of a millimetre
    int rcircum = 0;
    int lcircum = 0;
    tradiilist right;
    tradiilist left;
};

// Decodes the bytes; false when they are too short to hold a record.
bool decodenidekdata(const QByteArray &data, tnidekshapes &shapes);

// The job records: "JOB=?", "_NIDEK=1", HBOX, VBOX, CIRC, _CALCCIRC, FCRV, DBL (a frame narrower than
// its PD) and each eye of more than 30 radii as a trace format record and radius lines of eight.
QStringList nidekrecords(tnidekshapes &shapes);

// Both at once: the records of a Nidek file's bytes; empty when they cannot be decoded.
QStringList nidekdatatorecords(const QByteArray &data);
