#include "foundation/ui/blockform.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int minimumwidth = 300;
constexpr int minimumheight = 250;
// The tint, and how much of it covers the owner (200 of 255).
const QColor tint(166, 202, 240, 200);

int halfdifference(int outer, int inner)
{
    return static_cast<int>(std::nearbyint(outer / 2.0 - inner / 2.0));
}

} // namespace

TBlockFrm::TBlockFrm(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("BlockFrm"));
    // Painted over what the owner shows; the owner stays visible through it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    hide();
}

TBlockFrm::~TBlockFrm() = default;

void TBlockFrm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), tint);
}

bool TBlockFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pCallingForm && event->type() == QEvent::Resize)
        cover();
    return QWidget::eventFilter(watched, event);
}

// Covers the calling form's client area, at least 300 by 250.
void TBlockFrm::cover()
{
    if (!pCallingForm)
        return;
    setGeometry(0, 0, std::max(pCallingForm->width(), minimumwidth),
                std::max(pCallingForm->height(), minimumheight));
    raise();
}

int TBlockFrm::ShowForm(QWidget *aCallingForm, QDialog *aSubForm)
{
    if (!aCallingForm || !aSubForm)
        return 2;
    pCallingForm = aCallingForm;
    pSubForm = aSubForm;
    if (parentWidget() != aCallingForm)
        setParent(aCallingForm);
    aCallingForm->installEventFilter(this);
    cover();
    show();

    // The dialog is a window of its own above the owner's, centred on the overlay, and cut to the
    // owner less 50 pixels when it is larger.
    QDialog *dialog = aSubForm;
    dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    dialog->winId();
    if (QWindow *handle = dialog->windowHandle())
        handle->setTransientParent(aCallingForm->window()->windowHandle());
    const QSize client = aCallingForm->size();
    if (client.width() < dialog->width())
        dialog->resize(client.width() - 50, dialog->height());
    if (client.height() < dialog->height())
        dialog->resize(dialog->width(), client.height() - 50);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    dialog->move(origin.x() + halfdifference(width(), dialog->width()),
                 origin.y() + halfdifference(height(), dialog->height()));

    const int result = dialog->exec();

    if (pCallingForm)
        pCallingForm->removeEventFilter(this);
    hide();
    // The covered form is active again at once, so a question that follows finds it.
    if (pCallingForm && pCallingForm->isVisible()) {
        QWidget *form = pCallingForm->window();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        QApplication::setActiveWindow(form);
#endif
        form->activateWindow();
    }
    return result;
}
