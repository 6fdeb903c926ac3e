/*
 * Creates the empty message document and, as a separate step, rewrites saved XML text so that its
 * tags carry namespace prefixes. The rewriting works on characters, line by line, and not on the
 * element tree: prefixrheinxml loads the lines, prefixrheinline changes each one, and the result
 * is written out. The namespace setting is shared by the whole program and is read anew for each
 * start tag, so it has to be set before the pass runs.
 */
#include "orderfiles/xml/rhein_orderformat.h"

#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"

namespace
{

const QString schemainstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

trheinnamespaces &namespacesetting()
{
    static trheinnamespaces setting;
    return setting;
}

QString msgstarttag()
{
    const trheinnamespaces &ns = rheinnamespaces();
    // The result replaces all the text between the angle brackets, hence the leading element name.
    // Passing all values to one arg() call keeps a percent sequence inside a configured URI from
    // being taken for a placeholder.
    return QStringLiteral("Msg xsi:schemaLocation=\"%1 %2\" xmlns:xsi=\"%3\" xmlns:msg=\"%1\"")
        .arg(ns.messageuri, ns.messageschema, schemainstance);
}

QString salesorderstarttag()
{
    const trheinnamespaces &ns = rheinnamespaces();
    return QStringLiteral("SalesOrder xsi:schemaLocation=\"%1    %2\" xmlns:dta=\"%1\" xmlns:xsi=\"%3\"")
        .arg(ns.salesorderuri, ns.salesorderschema, schemainstance);
}

bool envelopetag(const QString &tag)
{
    // These names must match whole but in any letter case, so "DTA" covers the Dta element too.
    for (const char *name : {"Hdr", "Sender", "Name", "Subname", "Body", "DTA"})
        if (tag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return samestart(tag, QStringLiteral("Req ")) || samestart(tag, QStringLiteral("Msg "));
}

} // namespace

TXMLMsgType NewMsg()
{
    auto root = newxmldocument(QStringLiteral("Msg"));
    // Read before the move, which may leave root empty.
    txmlelement *element = root.get();
    return TXMLMsgType(std::move(root), element);
}

const trheinnamespaces &rheinnamespaces()
{
    return namespacesetting();
}

void setrheinnamespaces(const trheinnamespaces &namespaces)
{
    namespacesetting() = namespaces;
}

// Tag text is collected until '>' and written out then, so a tag has to close on the line where it
// opens. A line such as "<WhID>01</WhID>" becomes "<dta:WhID>01</dta:WhID>".
QString prefixrheinline(const QString &line)
{
    QString out;
    QString tag;
    bool intag = false;
    bool endtag = false;
    bool mayprefix = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!intag && c == QLatin1Char('<')) {
            intag = true;
            mayprefix = true;
            endtag = false;
            tag.clear();
            const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
            if (next == QLatin1Char('/')) {
                endtag = true;
                ++i;
            } else if (next == QLatin1Char('?')) {
                // The '?' stays in the tag text, so the XML declaration comes out unchanged.
                mayprefix = false;
            }
            continue;
        }
        if (intag && c == QLatin1Char('>')) {
            QString prefix = envelopetag(tag) ? QStringLiteral("msg:") : QStringLiteral("dta:");
            if (!endtag) {
                if (samestart(tag, QStringLiteral("Msg ")))
                    tag = msgstarttag();
                else if (samestart(tag, QStringLiteral("SalesOrder ")))
                    tag = salesorderstarttag();
            }
            if (!mayprefix)
                prefix.clear();
            out += QLatin1Char('<');
            if (endtag)
                out += QLatin1Char('/');
            out += prefix + tag + QLatin1Char('>');
            intag = false;
            continue;
        }
        if (intag)
            tag += c;
        else
            out += c;
    }
    return out;
}

bool prefixrheinxml(const QString &source, const QString &target, bool uselistwriter)
{
    // An unreadable source must not become an empty target.
    bool read = false;
    readexistingfilebytes(source, &read);
    if (!read)
        return false;
    QStringList lines;
    // All lines are in memory before the target is opened, which is what lets source and target be
    // the same file.
    loadlistfromfile(lines, source);
    if (lastfileerror != 0)
        return false;
    for (QString &line : lines)
        line = prefixrheinline(line);
    if (uselistwriter) {
        savelisttofile(lines, target);
        return lastfileerror == 0;
    }
    ttextfile f;
    if (!opentextfilewrite(f, target, false))
        return false;
    bool ok = true;
    for (const QString &line : std::as_const(lines)) {
        if (!f.write(line + QLatin1Char('\n')) || !f.file().flush()) {
            ok = false;
            break;
        }
    }
    // Closing comes first in the condition so that the file is closed after a failed write too.
    return closetextfile(f) && ok;
}
