// Typed text parsed by Qt's conversion of a text.
#include <QString>

double probeqstringtodouble(const QString &text)
{
    bool ok = false;
    return text.toDouble(&ok);
}
