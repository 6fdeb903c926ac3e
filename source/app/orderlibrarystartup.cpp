#include "app/orderlibrarystartup.h"

#include "labdata/catalogue/glazedata.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/config/zycommon.h"
#include "labdata/jar/jarsession.h"
#include "orderengine/codeconstants.h"
#include "orderfiles/edi/qvledi.h"
#include "orderfiles/layouts/layoutmanu.h"

namespace
{
bool started = false;
} // namespace

bool startorderlibrary()
{
    if (started)
        return false;
    started = true;
    jarstartup();
    glazedatastartup();
    shareddatadefn = nullptr; // the data module makes the one order engine when a laboratory is opened
    zycommonstartup();
    initcodeconstants();
    initlayoutunit(); // also installs the engine's order printer
    installediobjmaker();
    return true;
}

void stoporderlibrary()
{
    if (!started)
        return;
    started = false;
    finalizelayoutunit();
    zycommonshutdown();
    glazedatashutdown();
    jarshutdown();
}

bool orderlibrarystarted()
{
    return started;
}
