#pragma once
// The program-wide glazing defaults: bevel, groove and polish defaults by frame type, the folders and
// switches of the glazing-file workflow, the per-customer glazing corrections and a table of default
// values by lens power. The library only keeps these fields; the application fills and reads them.

#include "foundation/namevaluelist.h"

#include <QChar>
#include <QString>
#include <QStringList>

class tGlazingcorrection;

struct zyglazedefaults {
    // Pin-bevel defaults: general, rimless, supra and glass, each with its "f" variant.
    QString pinb, fpinb, pinbrim, fpinbrim, pinbsup, fpinbsup, pinbglass, fpinbglass;
    // Groove method, depth and width, and the depth and width for thick supra.
    QString groovebevelmethod, gdepth, gwidth, ndgdepth, ndgwidth;
    // Default bevel and the bevel settings for metal and for polycarbonate.
    QString defbevel, bevmmm, bevmpc;
    bool polishrim = false;
    bool polishsupra = false;
    bool polishpoly = false;
    bool polishtrivex = false;
    bool polishhiindex = false;
    int ColdGlazeCorr = 0;
    bool bespokemfram = false;       // bespoke frame data in use
    bool bespokemframloaded = false; // and loaded into the two fields below
    QString bespokemframname;
    QStringList bespokemframaccounts; // accounts that use it
    QStringList bespokemframlist;     // its lines
    tnamevaluelist bespokemframnv;
    int rimadjustmetal = 0;
    int rimadjustplastic = 0;
};

class zyglazedatadefn
{
public:
    zyglazedatadefn() = default;
    ~zyglazedatadefn() = default;
    zyglazedatadefn(const zyglazedatadefn &) = delete;
    zyglazedatadefn &operator=(const zyglazedatadefn &) = delete;

    zyglazedefaults df;
    bool monitoringnewjobs = false;
    int minjoblength = 0;
    bool evenformat = false;
    bool dropleadingzeros = false;
    bool RemoveFramfromglazingfile = false;
    bool AddFramtoglazingfile = false;
    bool usejobnumberforfiles = false;
    bool Testmode = false;
    QString vcaext;
    QString testfolder;
    QString vcafolder;
    QString externalfolder;
    QString hotelvcafolder;
    tGlazingcorrection *customercorr = nullptr; // not owned; see freecustomercorr
    bool UseLnamConversion = false;
    int smartcurvelimit = 0;
    int smartapplyabove = 0;
    int smartapplybelow = 0;
    int smartcyllimit = 0;
    bool externaltrayonly = false;
    bool ochtequalseght = false;
    bool ochtequalseght2 = false;
    bool adddecbyprism = false;
    bool sendframcode = false;
    QString unwantedtagstr;
    // Defaults by power: a title line and data lines, split on powerdelim. A data line holds an unread
    // first field, the lowest and highest power (dioptres, both included), then the values named by
    // the title's fields at the same places.
    QChar powerdelim;
    QString powertitle;
    QStringList powervals;
    bool bcocisfcoc = true;

    // Fills alist with name=value lines from the first data line whose range holds the power
    // (hundredths of a dioptre); empty when none does.
    void finddefaultsforpower(int power, QStringList &alist) const;
};

// The program-wide glazing defaults, made at start-up and freed at shut-down. Shut-down frees its
// customer corrections too only when freecustomercorr is set.
extern zyglazedatadefn *globalglazedata;
extern bool freecustomercorr;
void glazedatastartup();
void glazedatashutdown();
