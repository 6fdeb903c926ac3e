#include "app/pagecontrol.h"

#include <QScrollArea>

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent) {}

int TPageControl::addpage(QWidget *page, const QString &caption)
{
    // Unnamed: the tab's texts stay those of the page.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page fills its tab when it fits and scrolls when the tab is smaller than it.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return addTab(scroll, caption);
}

int TPageControl::indexOf(const QWidget *page) const
{
    for (int i = 0; i < count(); ++i) {
        if (widget(i) == page || QTabWidget::widget(i) == page)
            return i;
    }
    return -1;
}

QWidget *TPageControl::widget(int index) const
{
    QWidget *tab = QTabWidget::widget(index);
    auto *scroll = qobject_cast<QScrollArea *>(tab);
    return scroll && scroll->widget() ? scroll->widget() : tab;
}

QWidget *TPageControl::currentWidget() const
{
    return widget(currentIndex());
}

void TPageControl::setCurrentWidget(QWidget *page)
{
    const int index = indexOf(page);
    if (index >= 0)
        setCurrentIndex(index);
}
