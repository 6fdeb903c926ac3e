#pragma once
// The legacy desktop-database table of the laboratory and the base date of its day counts.

#include <QDate>

class tdrsjartable;

// Nil until its owner sets it; closed and freed at shut-down.
extern tdrsjartable *labdrsjartable;
// 31 December 1986: day counts of the legacy tables start the day after.
extern QDate basedate;

void labdrsstartup();
void labdrsshutdown();
