// Feeds bytes to the task table reader: as one row in each layout, and as a whole file that is loaded,
// indexed and looked up.

#include "labdata/catalogue/taskmaster.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir scratch;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromLatin1(bytes);
    TaskMasterDefn row;
    row.decode(text);
    row.decode2(text);
    row.keydecode(text);
    TMObj::makeTMkey2(row.EyeshapeName, row.DBL, row.Sph, row.Cyl, row.Axis, row.OrdPD, row.OrdHt,
                      row.OverallAdd);

    const QString path = QDir(scratch.path()).filePath(QStringLiteral("tasks.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    TMObj tm;
    tm.loadfile(path);
    QString uid;
    tm.findTMdata2(row.EyeshapeName, row.DBL, row.Sph, row.Cyl, row.Axis, row.OrdPD, row.OrdHt,
                   row.OverallAdd, uid);
    tm.findTMdatabyUID(uid);
    tm.xfindTMdata(row.EyeshapeName, row.Sph, row.Cyl, row.OrdPD, row.OverallAdd);
    return 0;
}
