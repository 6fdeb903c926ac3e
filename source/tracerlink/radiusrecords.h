#pragma once
// "R=" records of a shape, as the tracer objects write them after their TRCFMT record.

#include "tracedata/radiilist.h"

#include <QStringList>

// Radii of the shape in order, eight to an "R=" record, separated by ';'.
QStringList radiusrecords(const tradiilist &shape);
