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
        if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !(qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)))
            return false;
        // A choice takes the focus from a click or the keyboard, never from the wheel: the system gives
        // a widget that takes the focus by the wheel its focus before the turn reaches it.
        if (event->type() == QEvent::Polish) {
            if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Given to the widget around it (a list or page that scrolls), as if the choice were not there.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // Outwards until one takes it, as the system passes on a turn a widget leaves.
        for (QWidget *around = widget->parentWidget(); around; around = around->parentWidget()) {
            const QPointF at = around->mapFromGlobal(wheel->globalPosition());
            QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                               wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                               wheel->source());
            passed.setAccepted(false);
            QCoreApplication::sendEvent(around, &passed);
            if (passed.isAccepted() || around->isWindow())
                break;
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
