#pragma once
// The main window's pages: a tab widget whose every page scrolls inside its tab, so that no page, how
// many rows it shows, makes the window taller than the screen. The page is the widget callers know;
// the scroll area around it stays out of their sight: tabs are found, chosen and read by their pages.
//
// A hidden page is out of the user's reach: no key (Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown/PageUp,
// the arrow keys on the tab bar), no turn of the wheel over the tab bar and no shortcut makes it the
// page in front. Only the program chooses it, as it chooses any page.

#include <QTabWidget>

class TPageControl : public QTabWidget
{
    Q_OBJECT

public:
    explicit TPageControl(QWidget *parent = nullptr);

    // Adds the page, inside a scroll area of its own, as the last tab.
    int addpage(QWidget *page, const QString &caption);

    // As QTabWidget's, with the pages in place of their scroll areas.
    int indexOf(const QWidget *page) const;
    QWidget *widget(int index) const;
    QWidget *currentWidget() const;
    void setCurrentWidget(QWidget *page);

    // As QTabWidget's; a hidden tab is also taken out of every road the tab bar and the tab widget
    // offer the user from one tab to the next. A hidden tab in front gives way to a shown one.
    void setTabVisible(int index, bool visible);
};
