// Feeds bytes to the product list loaders as a product data file on disk; the first byte chooses the
// kind (lenses, treatments, ranges, frames, technical data, glazing settings, contact lenses). The
// loader reads the file and builds its line index: whatever the file holds, the index names only
// data rows, never the header, and agrees with the data it was built from.

#include "fuzzcheck.h"

#include "orderengine/productdata/dataobj.h"
#include "orderengine/productdata/productindex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{

QString scratchname()
{
    static const QString name =
        QDir::tempPath() + QStringLiteral("/fuzz_productlists_%1.csv").arg(::getpid());
    return name;
}

// The index is built again for every input: its hash file goes into a folder that does not exist,
// so no input pays for a durable save (and none reads an index of an earlier input).
QString hashname()
{
    static const QString name = QDir::tempPath() + QStringLiteral("/missing-%1/index.hsh").arg(::getpid());
    return name;
}

void checkindex(const tstringlist &index, const QStringList &data, int column)
{
    QStringList sound;
    check(parseproductindex(index.strings(), int(data.size()), sound));
    if (!index.isempty())
        check(productindexagrees(index, data, column));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    {
        QFile f(scratchname());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data) + 1, qint64(size - 1));
    }
    tdataobj d;
    d.Loaders.Makealllists = nullptr;
    switch (data[0] % 7) {
    case 0:
        d.CurrentLensDatafilename = scratchname();
        d.CurrentLensHashfilename = hashname();
        d.Loadlenslist();
        checkindex(d.LensHashedlist, d.Lensdatalist, 0);
        break;
    case 1:
        d.CurrentTreatDatafilename = scratchname();
        d.CurrentTreatHashFilename = hashname();
        d.LoadTreatlist();
        checkindex(d.TreatHashedlist, d.TreatDatalist, 0);
        break;
    case 2:
        d.CurrentRangeDatafilename = scratchname();
        d.CurrentRangeHashfilename = hashname();
        d.LoadRangelist();
        checkindex(d.rangehashedlist, d.rangedatalist, 0);
        break;
    case 3:
        d.CurrentFramesDatafilename = scratchname();
        d.CurrentFramesHashfilename = hashname();
        d.LoadFramelist();
        checkindex(d.framehashedlist, d.Framedatalist, 0);
        break;
    case 4:
        d.CurrentTechnicalDatafilename = scratchname();
        d.CurrentTechnicalHashfilename = hashname();
        d.LoadTechnicallist();
        checkindex(d.TechnicalHashedlist, d.Technicaldatalist, 0);
        break;
    case 5:
        d.CurrentGlazeSettingDatafilename = scratchname();
        d.CurrentGlazeSettingHashfilename = hashname();
        d.LoadGlazesettinglist(QDir::tempPath());
        checkindex(d.GlazesettingHashedlist, d.GlazeSettingDatalist, 0);
        break;
    default:
        d.CurrentContactLensDatafilename = scratchname();
        d.CurrentContactLensHashfilename = hashname();
        d.LoadContactLenslist();
        checkindex(d.ContactLensHashedlist, d.Contactlensdatalist, 18);
        break;
    }
    return 0;
}
