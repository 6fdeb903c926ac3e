// A value written by Qt's settings into a file named by its path.
#include <QSettings>
#include <QString>

bool probeqsettingswrite(const QString &path, const QString &key, const QString &value)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
