#pragma once
// Names of the variant type codes, indexed by code from 0 to 16384; codes without a name are empty.
// Filled at start-up, emptied at shut-down.

#include <QString>
#include <QStringList>

inline constexpr int varianttypecodecount = 16385;

extern QStringList varianttypenames;
// The name of a code; empty for a code without one or outside the table.
QString varianttypename(int code);

void varianttypesstartup();
void varianttypesshutdown();
