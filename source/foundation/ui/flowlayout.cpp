/*
 * Wraps items into rows with a single walk, arrange, which serves both measuring and placing:
 * heightForWidth runs it without moving anything and setGeometry runs it with placement, so the
 * height reported for a width matches the rows later laid out. Items stay in the order they were
 * added, and the layout deletes those it still holds when it is destroyed. Empty (hidden) items
 * remain in the list but take no room.
 */
#include "foundation/ui/flowlayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

tflowlayout::tflowlayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing) {}

tflowlayout::~tflowlayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void tflowlayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int tflowlayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *tflowlayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *tflowlayout::takeAt(int index)
{
    // An index out of range gives nullptr, which is what ends the destructor's loop once the list
    // is empty.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations tflowlayout::expandingDirections() const
{
    return {};
}

bool tflowlayout::hasHeightForWidth() const
{
    return true;
}

int tflowlayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// As narrow as its widest item: everything else wraps.
QSize tflowlayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// All items in one row when there is room.
QSize tflowlayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? gap() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void tflowlayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int tflowlayout::gap() const
{
    if (m_spacing >= 0)
        return m_spacing;
    const QWidget *owner = parentWidget();
    // A style may answer -1 when it has no single spacing value; 6 pixels then stand in.
    const int metric =
        owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : -1;
    return metric >= 0 ? metric : 6;
}

int tflowlayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int space = gap();
    int x = area.x();
    int y = area.y();
    int rowheight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1. In an area 100 wide with a gap
        // of 6, two items of 48 would end at 102, so the second wraps. The test on x keeps an item
        // wider than the area from leaving an empty row before it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowheight + space;
            rowheight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + space;
        rowheight = std::max(rowheight, hint.height());
    }
    const QMargins m = contentsMargins();
    // y already holds the rect's origin and the top margin, so the origin comes off and the bottom
    // margin is added.
    return y + rowheight - rect.y() + m.bottom();
}
