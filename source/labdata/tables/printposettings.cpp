/*
 * Defines the single settings object that purchase order printing shares.
 */
#include "labdata/tables/printposettings.h"

tprintposettings printposettings;
