// What a job file held when the user chose it.

#include "app/editors/jobstamp.h"

#include "app/userconst.h"
#include "platform/fileopen.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace
{

// Reduces a file's content to a SHA-256 digest and compares it later with what the file holds, so
// that an editor can tell whether it is still the same job. take notes path, existence and digest
// together; changed and heldby read the disk again through digestof, while holds judges bytes
// already in memory. The free functions only build the texts shown around such a check or a failed
// write.
bool digestof(const QString &path, QByteArray &digest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    digest = hash.result();
    return true;
}

} // namespace

void tjobstamp::take(const QString &path)
{
    m_path = path;
    m_digest.clear();
    // A file that cannot be opened is noted as missing: m_exists is false and the digest stays
    // empty.
    m_exists = digestof(path, m_digest);
}

bool tjobstamp::changed() const
{
    if (m_path.isEmpty())
        return false;
    return !heldby(m_path);
}

bool tjobstamp::heldby(const QString &path) const
{
    QByteArray now;
    const bool exists = digestof(path, now);
    // Missing then and missing now count as the same content, both digests being empty.
    return exists == m_exists && now == m_digest;
}

bool tjobstamp::holds(const QByteArray &bytes) const
{
    return m_exists && QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) == m_digest;
}

void tjobstamp::clear()
{
    m_path.clear();
    m_exists = false;
    m_digest.clear();
}

QString jobchangedquestion(const QString &path)
{
    return programmessage(
               QStringLiteral("The job file %1 has changed on disk since it was opened. Save anyway?"))
        .arg(QFileInfo(path).fileName());
}

QString filewritefailure(const QString &path, int code)
{
    return programmessage(QStringLiteral("Could not write ")) + path + QStringLiteral(" (") +
           platform::winErrorText(code != 0 ? code : 101) + QLatin1Char(')');
}

QString jobchangedtext(const QString &path, const QString &outcome)
{
    // Both values go in with one arg call, so a %1 or %2 inside the file name is not taken for a
    // marker.
    return programmessage(QStringLiteral("%1 changed on disk after it was chosen: %2"))
        .arg(QFileInfo(path).fileName(), outcome);
}

QString jobchangedreadquestion(const QString &path)
{
    return programmessage(
               QStringLiteral("The job file %1 has changed on disk since it was opened. Read it again?"))
        .arg(QFileInfo(path).fileName());
}
