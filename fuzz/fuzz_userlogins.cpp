// Feeds bytes to the logins. The first byte picks the use: as an account file for the web login and
// the two clean-ups, or as a secret whose every stored form must match it.

#include "fuzzcheck.h"

#include "orderengine/engine/qvlhash.h"
#include "orderengine/engine/qvluserobj.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    static platform::FakeClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 11, 12)));
    platform::ClockOverride guard(clock);
    if (data[0] % 2 == 0) {
        QFile f(QDir(scratch().path()).filePath(QStringLiteral("Users.data")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
        f.close();
        QStringList log;
        TQVLUserObj users(log);
        users.fFilesFolder = scratch().path();
        QString password = QStringLiteral("Secret1");
        users.CorrectWebUser(QStringLiteral("anna"), password, QString());
        users.CleanOnlyAutoAccounts(62);
        users.CleanAutoAccounts(30);
        for (const QString &line : log)
            check(!line.contains(QStringLiteral("Secret1")));
    } else {
        const QString secret = QString::fromUtf8(bytes);
        TQVLHash hash;
        hash.setPlainValue(secret);
        check(secret.isEmpty() || hash.InList(secret));
        check(secret.isEmpty() || hash.InList(hash.MakeSHA2(secret)));
        check(secret.isEmpty() || hash.InList(hash.MakeMD5(secret).toLower()));
        check(sha512t256(bytes).size() == 32);
    }
    return 0;
}
