// Feeds bytes to the engine as its account file: the user's details, sub-users and folders are read
// for an ordinary and a control account, and every folder made stays below the user files folder.

#include "fuzzcheck.h"

#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

// The directory is made on the first call and shared by each later input; its destructor removes
// it at process exit.
const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

// An empty folder passes as not set. Both paths are cleaned first, so ".." parts are resolved as
// text before the prefix test. The added slash keeps a sibling out: for base "/x/User_files",
// "/x/User_files/a" passes, but "/x/User_files2/a" and the base itself fail.
bool below(const QString &folder, const QString &base)
{
    return folder.isEmpty() || QDir::cleanPath(folder).startsWith(QDir::cleanPath(base) + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString files = scratch().path() + QStringLiteral("/files/");
    // Built once and kept for the whole run, so session and folder values left by one account or
    // input are still there when the next is read.
    static tQVLDatadefn *engine = [&] {
        QDir().mkpath(files);
        auto *e = new tQVLDatadefn(files);
        e->dataobj = std::make_shared<tdataobj>();
        e->dataobj->filesfolder = files;
        return e;
    }();
    QFile f(files + QStringLiteral("Users.data"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    // Closing flushes the buffered bytes, so a reader opening the file by name gets the whole
    // input.
    f.close();
    const QString userfiles = files + QStringLiteral("User_files");
    for (const QString &account : {QStringLiteral("anna"), QStringLiteral("boss")}) {
        engine->Usersessiondata->UserAccount = account;
        engine->finduserdetails();
        const tdataobj &d = *engine->dataobj;
        check(below(d.Userfilesfolder, userfiles));
        check(below(d.UserGroupfilesfolder, userfiles));
        check(below(d.UserFrameGroupfilesfolder, userfiles));
        check(!engine->Usersessiondata->UserShapeSources.isEmpty());
        if (engine->Usersessiondata->ControlAccount || engine->Usersessiondata->ViewUser)
            check(!engine->Usersessiondata->Usergroup.isEmpty());
        engine->finduserpreference(QStringLiteral("Columns"), QStringLiteral("3"));
    }
    // The engine outlives this call, so its log would otherwise grow with each input.
    engine->QVLLoglist.clear();
    return 0;
}
