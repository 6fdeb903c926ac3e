#include "foundation/ui/wheelguard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace
{

class twheelguard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->hasFocus() ||
            !(qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)))
            return false;
        // Given to the widget around it (a list or page that scrolls), as if the choice were not there.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (QWidget *around = widget->parentWidget()) {
            const QPointF at = widget->mapTo(around, wheel->position());
            QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                               wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                               wheel->source());
            QCoreApplication::sendEvent(around, &passed);
        }
        event->accept();
        return true;
    }
};

} // namespace

void installwheelguard(QCoreApplication *application)
{
    static QPointer<twheelguard> guard;
    if (!application || guard)
        return;
    guard = new twheelguard(application);
    application->installEventFilter(guard);
}
