#include "app/pagecontrol.h"

#include <QScrollArea>
#include <QTabBar>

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

void TPageControl::setTabVisible(int index, bool visible)
{
    if (index < 0 || index >= count())
        return;
    // The tab bar's and the tab widget's steps from tab to tab (keys, wheel, shortcuts) pass over a
    // tab the bar has disabled, but not over one it only hides. The bar's tab alone is disabled: the
    // page keeps its own state, so the program can still fill and use it.
    tabBar()->setTabEnabled(index, visible);
    QTabWidget::setTabVisible(index, visible);
    if (visible || currentIndex() != index)
        return;
    // The page in front was hidden: the nearest shown page after it (else before it) comes forward.
    for (int step = 1; step < count(); ++step) {
        for (const int next : {index + step, index - step}) {
            if (next >= 0 && next < count() && isTabVisible(next)) {
                setCurrentIndex(next);
                return;
            }
        }
    }
}
