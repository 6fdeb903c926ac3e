#include "foundation/ui/blockform.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int minimumwidth = 300;
constexpr int minimumheight = 250;

// The client area of a form in global coordinates.
QRect clientrect(const QWidget *form)
{
    return QRect(form->mapToGlobal(QPoint(0, 0)), form->size());
}

int halfdifference(int outer, int inner)
{
    return static_cast<int>(std::nearbyint(outer / 2.0 - inner / 2.0));
}

} // namespace

TBlockFrm::TBlockFrm(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("BlockFrm"));
    setWindowOpacity(150 / 255.0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(pal);
    setAutoFillBackground(true);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TBlockFrm::TimerTimer);
}

TBlockFrm::~TBlockFrm() = default;

int TBlockFrm::ShowForm(QWidget *aCallingForm, QDialog *aSubForm)
{
    if (!aCallingForm || !aSubForm)
        return 2;
    Localform = false;
    raise();
    setWindowOpacity(200 / 255.0);
    setWindowFlag(Qt::FramelessWindowHint, true);

    // Cover the calling form's client area.
    const QRect client = clientrect(aCallingForm);
    const int h = std::max(client.height(), minimumheight);
    const int w = std::max(client.width(), minimumwidth);
    int top = client.top();
    int left = client.left();

    // Kept on the calling form's monitor.
    if (const QScreen *screen = aCallingForm->screen()) {
        const QRect monitor = screen->geometry();
        if (left < monitor.left() || left > monitor.left() + w)
            left = monitor.left();
        if (top < monitor.top() || top > monitor.top() + h)
            top = monitor.top();
    }
    setGeometry(left, top, w, h);

    pCallingForm = aCallingForm;
    pSubForm = aSubForm;
    raise();
    const int result = exec();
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

void TBlockFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer->start();
}

void TBlockFrm::reject()
{
    // The overlay ends only with its dialog.
}

void TBlockFrm::TimerTimer()
{
    Timer->stop();
    if (!pSubForm || !pCallingForm) {
        done(2);
        return;
    }
    QDialog *dialog = pSubForm;
    const QRect client = clientrect(pCallingForm);

    // The dialog stays above the overlay without becoming its child.
    dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    dialog->winId();
    if (QWindow *handle = dialog->windowHandle())
        handle->setTransientParent(windowHandle());

    if (client.width() < dialog->width())
        dialog->resize(client.width() - 50, dialog->height());
    if (client.height() < dialog->height())
        dialog->resize(dialog->width(), client.height() - 50);
    dialog->move(client.left() + halfdifference(width(), dialog->width()),
                 client.top() + halfdifference(height(), dialog->height()));

    const int result = dialog->exec();
    done(result);
}
