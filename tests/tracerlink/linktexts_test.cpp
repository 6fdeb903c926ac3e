// What every tracer link says (its error text, and the reasons of the device layers under it that become
// part of it) reaches the status line and the log: each of its texts is given through the translation
// road. Read from the sources: a text put into a link's error around that road would be shown in English.

#include "common/testsupport.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace
{

struct tlinksources {
    QMap<QString, QString> files; // file name in source/tracerlink, its text
    QStringList transports;       // the classes that are a link
};

// The links are the classes that derive from the one stream interface; their sources are the files of
// those classes and of the tracerlink headers those include (the device layers a link opens through).
tlinksources linksources()
{
    QMap<QString, QString> all;
    testsupport::scansources(QStringLiteral("tracerlink"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             [&](const testsupport::tsourceline &s) { all.insert(s.file, s.text); });
    tlinksources found;
    const QRegularExpression derives(
        QStringLiteral("class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+tracertransport\\b"));
    const QRegularExpression includes(QStringLiteral("#include\\s+\"tracerlink/(\\w+)\\.h\""));
    QStringList pending;
    for (auto f = all.cbegin(); f != all.cend(); ++f) {
        for (auto m = derives.globalMatch(f.value()); m.hasNext();) {
            found.transports << m.next().captured(1);
            pending << QFileInfo(f.key()).completeBaseName();
        }
    }
    QSet<QString> units;
    while (!pending.isEmpty()) {
        const QString unit = pending.takeFirst();
        if (unit == QLatin1String("transport") || units.contains(unit))
            continue;
        units.insert(unit);
        for (const char *ext : {".h", ".cpp"}) {
            const QString name = unit + QLatin1String(ext);
            if (!all.contains(name))
                continue;
            found.files.insert(name, all.value(name));
            for (auto m = includes.globalMatch(all.value(name)); m.hasNext();)
                pending << m.next().captured(1);
        }
    }
    return found;
}

// Past the string or character literal that starts at text[at].
qsizetype pastliteral(const QString &text, qsizetype at)
{
    const QChar quote = text.at(at);
    for (++at; at < text.size() && text.at(at) != quote; ++at) {
        if (text.at(at) == QLatin1Char('\\'))
            ++at;
    }
    return at + 1;
}

// The text with its comments blanked out (their line breaks kept), literals as they are.
QString withoutcomments(const QString &text)
{
    QString out = text;
    for (qsizetype at = 0; at < out.size();) {
        const QChar c = out.at(at);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            at = pastliteral(out, at);
        } else if (out.mid(at, 2) == QLatin1String("//")) {
            for (; at < out.size() && out.at(at) != QLatin1Char('\n'); ++at)
                out[at] = QLatin1Char(' ');
        } else if (out.mid(at, 2) == QLatin1String("/*")) {
            const qsizetype end = out.indexOf(QLatin1String("*/"), at + 2);
            const qsizetype stop = end < 0 ? out.size() : end + 2;
            for (; at < stop; ++at) {
                if (out.at(at) != QLatin1Char('\n'))
                    out[at] = QLatin1Char(' ');
            }
        } else {
            ++at;
        }
    }
    return out;
}

// One assignment to a name: the name and the text from after its "=" to its ";".
struct tassignment {
    QString name;
    qsizetype from = 0;
    QString rhs;
};

QList<tassignment> assignments(const QString &text)
{
    static const QRegularExpression assign(QStringLiteral("(?<![\\w.>:])(\\w+)\\s*\\+?=(?!=)"));
    QList<tassignment> found;
    for (auto m = assign.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        qsizetype end = match.capturedEnd();
        while (end < text.size() && text.at(end) != QLatin1Char(';')) {
            if (text.at(end) == QLatin1Char('"') || text.at(end) == QLatin1Char('\''))
                end = pastliteral(text, end);
            else
                ++end;
        }
        found.append({match.captured(1), match.capturedStart(),
                      text.mid(match.capturedEnd(), end - match.capturedEnd())});
    }
    return found;
}

// The names that hold what a link says, for each file: the fields its error getters return and the text
// parameters its routines fill (QString &), in every file; and the text variables of the file put
// straight into one of those (a reason joined to the error).
QMap<QString, QSet<QString>> errornames(const QMap<QString, QString> &files)
{
    QSet<QString> names;
    const QRegularExpression getter(
        QStringLiteral("\\b(?:errortext|ErrorMessage|Errormessage)\\(\\)\\s*const\\s*"
                       "(?:override\\s*)?\\{\\s*return\\s+(\\w+)\\s*;"));
    const QRegularExpression parameter(QStringLiteral("(\\bconst\\s+)?\\bQString\\s*&\\s*(\\w+)\\s*[,)]"));
    const QRegularExpression local(QStringLiteral("\\bQString\\s+(\\w+)\\s*[;={]"));
    const QRegularExpression identifier(QStringLiteral("(?<![\\w.>:])\\w+"));
    for (const QString &text : files) {
        for (auto m = getter.globalMatch(text); m.hasNext();)
            names.insert(m.next().captured(1));
        for (auto m = parameter.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            if (match.captured(1).isEmpty())
                names.insert(match.captured(2));
        }
    }
    QMap<QString, QSet<QString>> byfile;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        QSet<QString> locals;
        for (auto m = local.globalMatch(f.value()); m.hasNext();)
            locals.insert(m.next().captured(1));
        QSet<QString> own = names;
        for (const tassignment &a : assignments(f.value())) {
            if (!names.contains(a.name))
                continue;
            QString code = a.rhs; // the literals' words are no names
            for (qsizetype at = 0; at < code.size();) {
                if (code.at(at) != QLatin1Char('"') && code.at(at) != QLatin1Char('\'')) {
                    ++at;
                    continue;
                }
                const qsizetype end = pastliteral(code, at);
                code.replace(at, end - at, QString(end - at, QLatin1Char(' ')));
                at = end;
            }
            for (auto m = identifier.globalMatch(code); m.hasNext();) {
                const QString word = m.next().captured();
                if (locals.contains(word))
                    own.insert(word);
            }
        }
        byfile.insert(f.key(), own);
    }
    return byfile;
}

// Every text with a letter put into one of the error names without going through translatedText, as
// "file:line: the text".
QStringList untranslated(const QMap<QString, QString> &sources)
{
    QMap<QString, QString> files;
    for (auto f = sources.cbegin(); f != sources.cend(); ++f)
        files.insert(f.key(), withoutcomments(f.value()));
    const QMap<QString, QSet<QString>> byfile = errornames(files);
    static const QRegularExpression road(
        QStringLiteral("translatedText\\(\\s*(?:(?:QStringLiteral|QLatin1String|u)\\(\\s*)?$"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    QStringList found;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        const QString &text = f.value();
        const QSet<QString> names = byfile.value(f.key());
        for (const tassignment &a : assignments(text)) {
            if (!names.contains(a.name))
                continue;
            bool translated = false; // of the literal before, when one is continued
            for (qsizetype at = 0; at < a.rhs.size();) {
                const QChar c = a.rhs.at(at);
                if (c == QLatin1Char('\'')) {
                    at = pastliteral(a.rhs, at);
                    continue;
                }
                if (c != QLatin1Char('"')) {
                    if (!c.isSpace())
                        translated = false;
                    ++at;
                    continue;
                }
                const qsizetype end = pastliteral(a.rhs, at);
                const QString literal = a.rhs.mid(at, end - at);
                const QString before = a.rhs.left(at).trimmed();
                translated = translated || road.match(before).hasMatch();
                if (!translated && literal.contains(letter)) {
                    const qsizetype line = text.left(a.from).count(QLatin1Char('\n')) + 1 +
                                           a.rhs.left(at).count(QLatin1Char('\n'));
                    found << f.key() + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") +
                                 a.name + QStringLiteral(" <- ") + literal;
                }
                at = end;
                // A literal continued by the next one keeps its road.
                qsizetype next = end;
                while (next < a.rhs.size() && a.rhs.at(next).isSpace())
                    ++next;
                if (next >= a.rhs.size() || a.rhs.at(next) != QLatin1Char('"'))
                    translated = false;
                else
                    at = next;
            }
        }
    }
    return found;
}

TEST(LinkTexts, TheScanFindsATextPutIntoALinksErrorAroundTheTranslation)
{
    const QMap<QString, QString> shapes{
        {QStringLiteral("link.h"),
         QStringLiteral("class link : public tracertransport {\n"
                        "    QString errortext() const override { return m_said; }\n"
                        "};\n")},
        {QStringLiteral("link.cpp"),
         QStringLiteral(
             "bool device::open(const QString &path, QString &why) {\n"
             "    why = QStringLiteral(\"No device at \") + path;\n"                   // 2
             "    m_said = translatedText(QStringLiteral(\"Not open %1\")).arg(1);\n"  // fine
             "    m_said = translatedText(QStringLiteral(\"A long \"\n  \"text\"));\n" // fine
             "    QString reason;\n"
             "    m_said = translatedText(QStringLiteral(\"Failed: %1\")).arg(reason);\n"         // fine
             "    reason = QStringLiteral(\"no endpoint\");\n"                                    // 7
             "    m_said = ok ? QString() : QLatin1String(\"Write failed\");\n"                   // 8
             "    m_said += QStringLiteral(\" (%1 bytes)\").arg(n);\n"                            // 9
             "    log(QStringLiteral(\"Open \") + path);\n"                                       // a log
             "    QString key = QStringLiteral(\"PORT\");\n"                                      // no error
             "    m_said = translatedText(QStringLiteral(\"%1: \")) + QStringLiteral(\"x y\");\n" // 13
             "    // m_said = QStringLiteral(\"in a comment\");\n"                                // no code
             "}\n")}};
    const QStringList found = untranslated(shapes);
    QStringList lines;
    for (const QString &f : found)
        lines << f.section(QLatin1Char(':'), 0, 1);
    EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(),
              "link.cpp:2 link.cpp:8 link.cpp:9 link.cpp:10 link.cpp:13")
        << found.join(QLatin1Char('\n')).toStdString();
}

TEST(LinkTexts, EveryTextALinkSaysGoesThroughTheTranslation)
{
    const tlinksources links = linksources();
    // Every kind of link the program opens: serial port, TCP client, TCP server, USB, and the USB
    // device layer under it.
    for (const char *link : {"tqvlserial", "TQVLNetwork", "TQVLNetwork2", "TQVLDualUSB"})
        EXPECT_TRUE(links.transports.contains(QLatin1String(link))) << link;
    for (const char *file :
         {"serialtransport.cpp", "networktransport.cpp", "usbtransport.cpp", "usbdevice.cpp"})
        EXPECT_TRUE(links.files.contains(QLatin1String(file))) << file;
    EXPECT_EQ(untranslated(links.files).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
