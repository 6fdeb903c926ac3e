#pragma once
// Building help shared by the main window's pages.

#include <QString>
#include <QWidget>

#include <type_traits>

namespace pagewidgets
{

// A new child widget of the given type with its object name (and caption, where the type takes one).
template <typename T> T *named(QWidget *parent, const QString &name, const QString &text = QString())
{
    T *widget = nullptr;
    if constexpr (std::is_constructible_v<T, QString, QWidget *>)
        widget = new T(text, parent);
    else
        widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace pagewidgets
