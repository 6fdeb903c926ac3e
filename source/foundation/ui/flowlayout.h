#pragma once
// A layout that places its items in a row, left to right, and starts a new row where the next item
// would pass the right edge: a row of check boxes whose captions grow with a translation wraps
// instead of widening its window.

#include <QLayout>
#include <QList>

class tflowlayout : public QLayout
{
public:
    explicit tflowlayout(QWidget *parent = nullptr, int spacing = -1);
    ~tflowlayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (only measures when place is false); returns the height used.
    int arrange(const QRect &rect, bool place) const;
    int gap() const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};
