#pragma once
// The element tree under the typed XML order files: elements with attributes (kept in the order they
// were first set), their own text and child elements, shared by every handle into the document.
//
// A handle reading a child element that is not there yet creates it as the parent's last child, so the
// order of elements in a written file is the order in which its builder first touched them. The text is
// written re-indented: two blanks per level of depth, every element on a line of its own, an element
// holding only a value on one line.
//
// Values are escaped so that the written lines are plain ASCII and read back as set: the markup
// characters become entities, line ends and tabs character references, and so does every character
// beyond ASCII, so the file is right whether a reader takes it as UTF-8 or as Windows-1252. Control
// characters XML cannot carry at all are left out.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

struct txmlelement {
    QString name;
    QList<std::pair<QString, QString>> attributes;
    QString text;
    std::vector<std::unique_ptr<txmlelement>> children;
};

// Escaped forms of a value for element content and for a double-quoted attribute.
QString xmlescapetext(const QString &value);
QString xmlescapeattribute(const QString &value);
// The element and everything under it as re-indented lines, the element itself at depth 0.
QStringList xmlelementlines(const txmlelement &element);

// A handle on one element of a document. Copies share the document, which lives as long as any handle.
class txmlnode
{
public:
    txmlnode() = default;
    txmlnode(std::shared_ptr<txmlelement> root, txmlelement *element)
        : m_root(std::move(root)), m_element(element)
    {
    }

    bool isnull() const { return m_element == nullptr; }
    QString nodename() const;
    // The element's own text.
    QString text() const;
    void settext(const QString &value);
    bool hasattribute(const QString &name) const;
    QString attribute(const QString &name) const; // empty when absent
    void setattribute(const QString &name, const QString &value);
    int attributecount() const;
    int childcount() const;
    txmlnode childnode(int index) const; // a null handle out of range
    // The element's re-indented text, lines joined by line feeds, and the same as lines.
    QString xml() const;
    QStringList xmllines() const;

    bool operator==(const txmlnode &other) const { return m_element == other.m_element; }

protected:
    // The first child of that name, created as the last child when there is none.
    txmlelement *childelement(const QString &name) const;
    template <class T> T child(const QString &name) const { return T(m_root, childelement(name)); }
    QString childtext(const QString &name) const;
    void setchildtext(const QString &name, const QString &value);

    // Value conversions: written from the value, read from the text (0 or empty when ill-formed).
    static QString fromint64(qint64 value) { return QString::number(value); }
    static QString fromdouble(double value);
    static QString fromvariant(const QVariant &value);
    static qint64 toint64(const QString &text);
    static quint32 touint32(const QString &text);
    static quint16 touint16(const QString &text);
    static double todouble(const QString &text);
    QVariant variantattribute(const QString &name) const; // null when absent

    friend class txmlnodelist;
    std::shared_ptr<txmlelement> m_root;
    txmlelement *m_element = nullptr;
};

// A repeated child: its items are the parent's child elements of the item tag, no wrapper element.
class txmlnodelist
{
public:
    txmlnodelist() = default;
    txmlnodelist(const txmlnode &parent, const QString &itemtag)
        : m_root(parent.m_root), m_parent(parent.m_element), m_itemtag(itemtag)
    {
    }

    QString itemtag() const { return m_itemtag; }
    int count() const;
    txmlnode node(int index) const; // a null handle out of range
    void clear();
    void deleteat(int index); // ignored out of range
    // Removes the item the handle points at; its index before removal, or -1 when it is no item here.
    int remove(const txmlnode &item);

protected:
    txmlelement *itemelement(int index) const;
    txmlelement *additem();
    // Before the item at the index; an index past the end appends, a negative one puts it first.
    txmlelement *insertitem(int index);
    txmlnode handle(txmlelement *element) const { return txmlnode(m_root, element); }

    std::shared_ptr<txmlelement> m_root;
    txmlelement *m_parent = nullptr;
    QString m_itemtag;
};

// A list of item elements of a typed element kind.
template <class T> class txmlelementlist : public txmlnodelist
{
public:
    using txmlnodelist::txmlnodelist;
    T Add() { return T(m_root, additem()); }
    T Insert(int index) { return T(m_root, insertitem(index)); }
    T Items(int index) const { return T(m_root, itemelement(index)); }
    T operator[](int index) const { return Items(index); }
};

// A list of plain item elements that carry only text.
class txmlvaluelist : public txmlnodelist
{
public:
    using txmlnodelist::txmlnodelist;
    txmlnode Add(const QString &value);
    txmlnode Insert(int index, const QString &value);
    QString Items(int index) const; // empty out of range
    QString operator[](int index) const { return Items(index); }
};

// A new document whose document element has the given name.
std::shared_ptr<txmlelement> newxmldocument(const QString &rootname);
