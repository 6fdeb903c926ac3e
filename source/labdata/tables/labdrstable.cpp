#include "labdata/tables/labdrstable.h"

#include "labdata/jar/jarsession.h"
#include "labdata/jar/jartable.h"

tdrsjartable *labdrsjartable = nullptr;
QDate basedate;

void labdrsstartup()
{
    basedate = QDate(1987, 1, 1).addDays(-1);
}

void labdrsshutdown()
{
    // After the jar layer's shut-down a table registered with a legacy database went with it.
    if (labdrsjartable && (jarsession || !labdrsjartable->owner)) {
        labdrsjartable->close();
        delete labdrsjartable;
    }
    labdrsjartable = nullptr;
}

namespace
{
struct tlabdrsunit {
    tlabdrsunit() { labdrsstartup(); }
    ~tlabdrsunit() { labdrsshutdown(); }
} labdrsunit;
} // namespace
