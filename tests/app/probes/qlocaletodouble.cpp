// Typed text parsed by Qt's conversion of a locale.
#include <QLocale>

double probeqlocaletodouble(const QString &text)
{
    return QLocale::system().toDouble(text);
}
