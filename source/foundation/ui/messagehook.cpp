#include "foundation/ui/messagehook.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace
{

tmessagehook &currenthook()
{
    static tmessagehook hook;
    return hook;
}

// Forwards every event of the application to the current hook.
class hookfilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const tmessagehook hook = currenthook(); // a copy: the hook may replace itself
        return hook ? hook(watched, event) : false;
    }
};

void ensurefilter()
{
    static QPointer<hookfilter> filter;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || filter)
        return;
    filter = new hookfilter;
    filter->setParent(app);
    app->installEventFilter(filter);
}

} // namespace

tmessagehook applicationmessagehook()
{
    return currenthook();
}

void setapplicationmessagehook(tmessagehook hook)
{
    currenthook() = std::move(hook);
    if (currenthook())
        ensurefilter();
}
