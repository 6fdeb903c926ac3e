// Feeds a query text ("name=value&name=value") to the order-parameter readers: every key of the table
// read both ways, then the whole web order intake over an empty laboratory. Every value read stays
// trimmed where its way trims, and no path made from the input leaves its root.

#include "fuzzcheck.h"

#include "foundation/textroutines.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/intake/userparamkeys.h"
#include "orderengine/intake/weborderintake.h"
#include "orderengine/order/inputdefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

bool trimmed(const QString &text)
{
    return trimblanksandcontrols(text) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    const QString query = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList list = query.split(QLatin1Char('&'));

    for (const tkeyreader reader : {tkeyreader::web, tkeyreader::engine}) {
        for (const tuserparamkey &row : userparamkeytable()) {
            const QString key = QString::fromLatin1(row.key);
            const tkeyread how = reader == tkeyreader::web ? row.web : row.engine;
            if (how == tkeyread::pair || how == tkeyread::pairplain) {
                const tpairvalue v = readuserpair(list, key, reader, false);
                // A left part "~" takes the right part: "~" stays only where it is the right part too (a
                // value that is "~" alone is that text for both eyes).
                check(!v.given || (trimmed(v.right) && trimmed(v.left) &&
                                   (v.left != QLatin1String("~") || v.right == QLatin1String("~"))));
            } else if (how == tkeyread::single || how == tkeyread::trimmed || how == tkeyread::mm) {
                check(trimmed(readuserkey(list, key, reader)));
            }
        }
        tInputdefn inp;
        for (int step = 1; step <= 26; ++step)
            applyuserkeys(list, inp, reader, step, false);
    }

    const QString traceroot = root.path() + QStringLiteral("/trace_files");
    for (const QString &line : std::as_const(list)) {
        QString error;
        const QString path = confinedpath(traceroot, line, error);
        check(path.isEmpty() ? !error.isEmpty() : pathinside(traceroot, path));
    }

    tdataobj store;
    store.filesfolder = root.path() + QStringLiteral("/main/");
    store.Userfilesfolder = root.path() + QStringLiteral("/user_files/u/");
    tweborderintake intake(store);
    intake.filesfolder = root.path() + QLatin1Char('/');
    usersessiondefn session;
    tInputdefn inp;
    tradiilist shape;
    QStringList actions;
    QString error;
    const bool result = intake.createfromuserparams(list, actions, inp, session, shape, error, false);
    check(!actions.isEmpty() && actions.first() == QLatin1String("1"));
    check(result || !error.isEmpty());
    if (QFileInfo(inp.tracefilename).isAbsolute())
        check(pathinside(root.path(), inp.tracefilename));
    return 0;
}
