/*
 * Builds, reads and edits an XML document in memory and writes it out as indented lines. A handle
 * pairs the shared root, which keeps the tree alive, with a plain pointer to one element; a handle
 * without an element reads as empty and ignores writes. Lists hold no items of their own: each
 * call walks the parent's children again and picks those with the item tag, so edits made through
 * other handles show at once. Output runs from xml() through xmllines() to the recursive writer,
 * which escapes each value as it goes.
 */
#include "orderfiles/xml/xmlelementtree.h"

#include <QLocale>

#include <algorithm>

namespace
{

// A character XML 1.0 can carry at all (as itself or as a reference).
bool xmlchar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    // Surrogate halves are not characters. Real pairs have already been joined by toUcs4 when the
    // check runs.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

QString escaped(const QString &value, bool attribute)
{
    QString out;
    out.reserve(value.size() + 8);
    // Going by code points gives a character beyond 16 bits one reference, so U+1F600 becomes
    // &#128512;. Taken as two UTF-16 units, both halves would fail xmlchar and the character would
    // be lost.
    for (const char32_t c : value.toUcs4()) {
        if (!xmlchar(c))
            continue;
        switch (c) {
        case U'&':
            out += QLatin1String("&amp;");
            break;
        case U'<':
            out += QLatin1String("&lt;");
            break;
        case U'>':
            out += QLatin1String("&gt;");
            break;
        case U'"':
            // Only an attribute value is delimited by double quotes, so element text can keep them
            // as they are.
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        default:
            // Line ends and tabs must be references because an XML reader turns literal ones in an
            // attribute into blanks. A tab becomes &#9; and U+00E9 becomes &#233;.
            if (c < 0x20 || c > 0x7E)
                out += QLatin1String("&#") + QString::number(quint32(c)) + QLatin1Char(';');
            else
                out += QChar(char16_t(c));
        }
    }
    return out;
}

void writeelement(const txmlelement &e, int depth, QStringList &lines)
{
    const QString indent(2 * depth, QLatin1Char(' '));
    // Element and attribute names are written unescaped, so they must already be valid XML names.
    QString start = indent + QLatin1Char('<') + e.name;
    for (const auto &[name, value] : e.attributes)
        start +=
            QLatin1Char(' ') + name + QLatin1String("=\"") + xmlescapeattribute(value) + QLatin1Char('"');
    const QString end = QLatin1String("</") + e.name + QLatin1Char('>');
    // A childless element takes one line, <a/> when empty or <a>5</a> with text. With children,
    // the start tag and text share a line and the end tag gets its own, which is why only that one
    // needs the indent.
    if (e.children.empty()) {
        if (e.text.isEmpty())
            lines.append(start + QLatin1String("/>"));
        else
            lines.append(start + QLatin1Char('>') + xmlescapetext(e.text) + end);
        return;
    }
    lines.append(start + QLatin1Char('>') + xmlescapetext(e.text));
    for (const auto &c : e.children)
        writeelement(*c, depth + 1, lines);
    lines.append(indent + end);
}

} // namespace

QString xmlescapetext(const QString &value)
{
    return escaped(value, false);
}

QString xmlescapeattribute(const QString &value)
{
    return escaped(value, true);
}

QStringList xmlelementlines(const txmlelement &element)
{
    QStringList lines;
    writeelement(element, 0, lines);
    return lines;
}

std::shared_ptr<txmlelement> newxmldocument(const QString &rootname)
{
    auto root = std::make_shared<txmlelement>();
    root->name = rootname;
    return root;
}

// ---- txmlnode ------------------------------------------------------------------------------------------

QString txmlnode::nodename() const
{
    return m_element ? m_element->name : QString();
}

QString txmlnode::text() const
{
    return m_element ? m_element->text : QString();
}

void txmlnode::settext(const QString &value)
{
    if (m_element)
        m_element->text = value;
}

bool txmlnode::hasattribute(const QString &name) const
{
    if (!m_element)
        return false;
    return std::any_of(m_element->attributes.cbegin(), m_element->attributes.cend(),
                       [&](const auto &a) { return a.first == name; });
}

QString txmlnode::attribute(const QString &name) const
{
    // An absent attribute and one set to an empty value give the same result here; hasattribute
    // tells them apart.
    if (m_element)
        for (const auto &[n, v] : m_element->attributes)
            if (n == name)
                return v;
    return QString();
}

void txmlnode::setattribute(const QString &name, const QString &value)
{
    if (!m_element)
        return;
    // Overwriting in place keeps names unique and the order stable: setting a, b, then a again
    // still writes a before b.
    for (auto &a : m_element->attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    m_element->attributes.append({name, value});
}

int txmlnode::attributecount() const
{
    return m_element ? int(m_element->attributes.size()) : 0;
}

int txmlnode::childcount() const
{
    return m_element ? int(m_element->children.size()) : 0;
}

txmlnode txmlnode::childnode(int index) const
{
    if (!m_element || index < 0 || index >= childcount())
        return txmlnode();
    // The child handle takes the same root, so it keeps the whole document alive even after the
    // parent handle is gone.
    return txmlnode(m_root, m_element->children[size_t(index)].get());
}

QString txmlnode::xml() const
{
    return xmllines().join(QLatin1Char('\n'));
}

QStringList txmlnode::xmllines() const
{
    return m_element ? xmlelementlines(*m_element) : QStringList();
}

txmlelement *txmlnode::childelement(const QString &name) const
{
    if (!m_element)
        return nullptr;
    for (const auto &c : m_element->children)
        if (c->name == name)
            return c.get();
    auto c = std::make_unique<txmlelement>();
    c->name = name;
    m_element->children.push_back(std::move(c));
    return m_element->children.back().get();
}

QString txmlnode::childtext(const QString &name) const
{
    // The lookup adds a missing element, so even a read can change what is written later.
    const txmlelement *c = childelement(name);
    return c ? c->text : QString();
}

void txmlnode::setchildtext(const QString &name, const QString &value)
{
    if (txmlelement *c = childelement(name))
        c->text = value;
}

QString txmlnode::fromdouble(double value)
{
    // Uses the fewest digits that read back as the same double, where the default precision would
    // cut to six.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString txmlnode::fromvariant(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return fromdouble(value.toDouble());
    return value.toString();
}

qint64 txmlnode::toint64(const QString &text)
{
    return text.trimmed().toLongLong();
}

quint32 txmlnode::touint32(const QString &text)
{
    return text.trimmed().toUInt();
}

quint16 txmlnode::touint16(const QString &text)
{
    // A number out of range gives 0 instead of wrapping, so 70000 does not become 4464.
    return text.trimmed().toUShort();
}

double txmlnode::todouble(const QString &text)
{
    return text.trimmed().toDouble();
}

QVariant txmlnode::variantattribute(const QString &name) const
{
    // An absent attribute gives an invalid variant, an empty one a valid variant holding an empty
    // string.
    return hasattribute(name) ? QVariant(attribute(name)) : QVariant();
}

// ---- lists ---------------------------------------------------------------------------------------------

int txmlnodelist::count() const
{
    if (!m_parent)
        return 0;
    return int(std::count_if(m_parent->children.cbegin(), m_parent->children.cend(),
                             [&](const auto &c) { return c->name == m_itemtag; }));
}

txmlelement *txmlnodelist::itemelement(int index) const
{
    if (!m_parent || index < 0)
        return nullptr;
    // The index drops only on a matching tag. With children a, b, a, tag a and index 1, the first
    // a lowers it to 0, b is skipped and the second a is returned.
    for (const auto &c : m_parent->children)
        if (c->name == m_itemtag && index-- == 0)
            return c.get();
    return nullptr;
}

txmlnode txmlnodelist::node(int index) const
{
    return handle(itemelement(index));
}

txmlelement *txmlnodelist::additem()
{
    if (!m_parent)
        return nullptr;
    auto c = std::make_unique<txmlelement>();
    c->name = m_itemtag;
    m_parent->children.push_back(std::move(c));
    return m_parent->children.back().get();
}

txmlelement *txmlnodelist::insertitem(int index)
{
    // Without the clamp a negative index would find no item and append instead of inserting first.
    const txmlelement *before = itemelement(std::max(index, 0));
    if (!before)
        return additem();
    auto c = std::make_unique<txmlelement>();
    c->name = m_itemtag;
    auto &children = m_parent->children;
    // An item index is not a position among all children: with x, a, a, item 1 sits at position 2.
    // Hence the search by pointer.
    const auto at =
        std::find_if(children.begin(), children.end(), [&](const auto &e) { return e.get() == before; });
    return children.insert(at, std::move(c))->get();
}

void txmlnodelist::clear()
{
    if (m_parent)
        std::erase_if(m_parent->children, [&](const auto &c) { return c->name == m_itemtag; });
}

void txmlnodelist::deleteat(int index)
{
    remove(node(index));
}

// Matches by element identity, not by content, and counts only items of this tag: with x, a, a,
// removing the last a returns 1.
int txmlnodelist::remove(const txmlnode &item)
{
    if (!m_parent || item.isnull())
        return -1;
    int index = 0;
    auto &children = m_parent->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
        if ((*it)->name != m_itemtag)
            continue;
        if (it->get() == item.m_element) {
            // Erasing destroys the element and its subtree, so handles into it must not be used
            // afterwards. The iterator is invalid too, hence the immediate return.
            children.erase(it);
            return index;
        }
        ++index;
    }
    return -1;
}

txmlnode txmlvaluelist::Add(const QString &value)
{
    // On a list without a parent this is a null handle, and settext then does nothing.
    txmlnode n = handle(additem());
    n.settext(value);
    return n;
}

txmlnode txmlvaluelist::Insert(int index, const QString &value)
{
    txmlnode n = handle(insertitem(index));
    n.settext(value);
    return n;
}

QString txmlvaluelist::Items(int index) const
{
    return node(index).text();
}
