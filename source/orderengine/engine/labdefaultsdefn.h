#pragma once
// The laboratory's order-entry limits copied from the session settings into the order record's
// defaults. copylabdefaults fills any record with these field names (the order record's defaults
// among them); tlabdefaultsdefn holds just those fields.

#include "labdata/tables/qvluserdefn.h"

struct tlabdefaultsdefn {
    int MinPower = 0, MaxPower = 0;
    int Minsph = 0, Maxsph = 0, Maxcyl = 0, MinAdd = 0, MaxAdd = 0;
    int MinMonopd = 0, MaxMonopd = 0, MinFullPd = 0, MaxFullpd = 0;
    int MaxDBl = 0, MaxFrameWidth = 0, MinFrameWidth = 0, MinFrameDepth = 0, MaxFrameDepth = 0;
    bool PDismono = false, ForceMono = false;
    int MaxPrism = 0;
    int LabCorridorAllowance = 0;
    bool LabUsesMinEdge = false;
    int LargeSphDiff = 0, LargeCyldiff = 0, MinAboveRim = 0;
    bool Strictfamilycheck = false;
};

// The full-PD limits are twice the mono-PD ones, not the session's full-PD fields.
template <class Defaults> void copylabdefaults(const usersessiondefn &s, Defaults &d)
{
    d.MinPower = s.LabMinPower;
    d.MaxPower = s.LabMaxPower;
    d.Minsph = s.LabMinSph;
    d.Maxsph = s.LabMaxSph;
    d.Maxcyl = s.LabMaxCyl;
    d.MinAdd = s.LabMinAdd;
    d.MaxAdd = s.LabMaxAdd;
    d.MinMonopd = s.LabMinMonoPd;
    d.MaxMonopd = s.LabMaxMonopd;
    d.MinFullPd = 2 * s.LabMinMonoPd;
    d.MaxFullpd = 2 * s.LabMaxMonopd;
    d.MaxDBl = s.LabMaxDBL;
    d.MaxFrameWidth = s.LabMaxFrameWidth;
    d.MinFrameWidth = s.LabMinFrameWidth;
    d.MinFrameDepth = s.LabMinFrameDepth;
    d.MaxFrameDepth = s.LabMaxFrameDepth;
    d.PDismono = s.LabPDisMono;
    d.ForceMono = s.LabForceMono;
    d.MaxPrism = s.LabMaxPrism;
    d.LabCorridorAllowance = s.LabCorridorAllowance;
    d.LabUsesMinEdge = s.LabusesMinEdge;
    d.LargeSphDiff = s.LabLargesphdiff;
    d.LargeCyldiff = s.LabLargeCyldiff;
    d.MinAboveRim = s.LabMinAboveRim;
    d.Strictfamilycheck = s.Strictfamilycheck;
}
