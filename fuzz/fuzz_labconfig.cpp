// Feeds bytes to the engine as the laboratory configuration file and checks the values the order
// checks rely on stay within their bounds whatever the file holds.

#include "fuzzcheck.h"

#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/labconfig.h"
#include "orderengine/engine/qvldatadefn.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unistd.h>

namespace
{

// The process id keeps fuzzers running side by side out of each other's folder. The path ends in a
// slash, so a file name can be appended directly.
QString scratchfolder()
{
    static const QString folder = QDir::tempPath() + QStringLiteral("/fuzz_labconfig_%1/").arg(::getpid());
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // QFile creates a missing file but not a missing folder, so the folder is made before the
    // first input.
    QDir().mkpath(scratchfolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static tQVLDatadefn engine(scratchfolder());
    {
        // The inner block closes the file at its end, so the bytes are written out before
        // findlabdata runs.
        QFile f(scratchfolder() + QStringLiteral("Labconfig.data"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    engine.findlabdata();
    const usersessiondefn &s = *engine.Usersessiondata;
    check(s.LabDataread);
    check(s.LabCutOffDays >= 21 && s.LabCutOffDays <= 93);
    check(s.LabMaxReferLength >= 1 && s.LabMaxReferLength <= 30);
    check(s.LabSafetyAllowance >= 0 && s.LabSafetyAllowance <= 400 &&
          labsafetyallowance == s.LabSafetyAllowance);
    check(supralimitmin <= supralimitmax);
    check(s.labstepbeveloptions && !s.labstepbeveloptions->isEmpty() &&
          s.labstepbeveloptions->first() == QStringLiteral("Use Lab Default"));
    // A negative CommentLength counts as 0, and the fixed comment must then be empty.
    check(s.FixedComment.size() <= std::max(s.CommentLength, 0));
    // The engine lives for the whole run, so its log is emptied here to keep it from growing.
    engine.QVLLoglist.clear();
    return 0;
}
