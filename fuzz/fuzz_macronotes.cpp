// Feeds bytes to the product data's macro, notes and mapping readers as their files on disk; the
// first byte chooses the file: 0 the macro file (its free-form lenses and its questions), 1 the
// notes file, 2 a mapping file. Every question read back names a description and its fields; every note
// and mapping read is found again under its name.

#include "fuzzcheck.h"

#include "foundation/namevaluelist.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/inifile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{

QString folder()
{
    static const QString name = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/fuzz_macronotes_%1/").arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    return name;
}

bool put(const QString &name, const char *data, size_t size)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data, qint64(size)) == qint64(size);
}

// What the list holds is found again under each of its names.
void checkfound(const tnamevaluelist &list, const std::function<QString(const QString &)> &find)
{
    QStringList names;
    list.exportnames(names, true);
    check(names.size() == list.count());
    for (const QString &name : names)
        check(find(name) == list.getvalue(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *body = reinterpret_cast<const char *>(data) + 1;
    tdataobj d;
    d.filesfolder = folder();
    switch (data[0] % 3) {
    case 0: {
        if (!put(folder() + QStringLiteral("Macros.ini"), body, size - 1))
            return 0;
        QStringList log;
        d.CurrentMacrofilename = folder() + QStringLiteral("Macros.ini");
        check(d.LoadMacro(&log));
        check(d.Macroini && d.FFLenses);
        QStringList questions;
        check(d.loadquestionsforsupplier(QStringLiteral("Generic"), &log, &questions));
        check(questions.size() <= 98);
        for (const QString &line : questions) {
            QString description, fields;
            check(tdataobj::splitquestionline(line, description, fields));
            check(!description.isEmpty() && !fields.isEmpty());
            check(tdataobj::questionline(description, fields) == line);
        }
        check(d.FFLenses->size() == d.Macroini->readSection(QStringLiteral("Lenses")).size());
        break;
    }
    case 1:
        if (!put(folder() + QStringLiteral("notes.data"), body, size - 1))
            return 0;
        check(d.LoadNotes());
        checkfound(d.NotesNV, [&](const QString &name) { return d.FindNotes(name); });
        break;
    default:
        if (!put(folder() + QStringLiteral("mapping.txt"), body, size - 1))
            return 0;
        d.LoadMapping(folder() + QStringLiteral("mapping.txt"));
        check(d.Mappingloaded && d.Mappingnv);
        checkfound(*d.Mappingnv, [&](const QString &name) { return d.Mappingnv->getvalue(name); });
        break;
    }
    return 0;
}
