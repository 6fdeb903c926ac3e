// A value read by Qt's settings from a file named by its path: nothing is written.
#include <QSettings>
#include <QString>

QString probeqsettingsread(const QString &path, const QString &key)
{
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(key).toString();
}
