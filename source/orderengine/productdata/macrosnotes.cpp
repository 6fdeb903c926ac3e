// The product store's side files: the free-form macro file with its lens codes and supplier
// questions, the notes per frame OPC, the product mapping, the alternative messages and the
// standard frame shapes kept as VCA job files.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "orderengine/productdata/dataobj.h"

#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <exception>

namespace
{

void logline(QStringList *loglist, const QString &line)
{
    if (loglist)
        loglist->append(line);
}

// "Generic" and "General" name the general macro file, which has no supplier name.
QString macrosuppliername(const QString &SupplierSel)
{
    if (SupplierSel.compare(QLatin1String("Generic"), Qt::CaseInsensitive) == 0 ||
        SupplierSel.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return {};
    return SupplierSel;
}

} // namespace

namespace
{

// Finds the macro file and releases the one open; false (logged) when there is no file to read.
bool findmacrofile(tdataobj &d, QStringList *loglist)
{
    while (d.CurrentMacrofilename.isEmpty()) {
        d.CurrentMacrofilename = d.FindCurrentMacroname();
        if (d.MacroSuppliername.isEmpty())
            break;
        // The search falls back to the general file by itself; the supplier then has none of its own.
        const QString own = d.MacroSuppliername + QStringLiteral("Macros");
        if (d.CurrentMacrofilename.isEmpty() ||
            !QFileInfo(d.CurrentMacrofilename).fileName().startsWith(own, Qt::CaseInsensitive))
            d.MacroSuppliername.clear();
        else
            break;
    }
    if (d.CurrentMacrofilename.isEmpty() || !QFileInfo::exists(d.CurrentMacrofilename)) {
        logline(loglist, QStringLiteral("Cannot read macro:") + d.CurrentMacrofilename);
        return false;
    }
    if (d.Macroini) {
        logline(loglist, QStringLiteral("Release Macro:") + d.Macroini->fileName());
        d.Macroini.reset();
    }
    return true;
}

void macrowait(const tdataobj &d)
{
    if (d.Macrowait)
        d.Macrowait(200);
    else
        QThread::msleep(200);
}

} // namespace

bool tdataobj::LoadMacro(QStringList *loglist)
{
    if (!findmacrofile(*this, loglist))
        return false;
    bool result = false;
    for (int attempt = 0; attempt < 2 && !result; ++attempt) {
        try {
            logline(loglist, QStringLiteral("Macro create:") + CurrentMacrofilename);
            Macroini = std::make_unique<platform::IniFile>(CurrentMacrofilename);
            FFLenses = std::make_unique<QStringList>(Macroini->readSection(QStringLiteral("Lenses")));
            logline(loglist, QStringLiteral("FFLenses=") + inttostrpad6(int(FFLenses->size())));
            result = true;
        } catch (const std::exception &e) {
            logline(loglist, QStringLiteral("Load Macro:") + QString::fromLocal8Bit(e.what()));
            macrowait(*this);
        }
    }
    return result;
}

bool tdataobj::LoadMacroforsupplier(const QString &SupplierSel, QStringList *loglist)
{
    logline(loglist, QStringLiteral("Macro supplier:") + SupplierSel);
    const QString name = macrosuppliername(SupplierSel);
    if (name.compare(MacroSuppliername, Qt::CaseInsensitive) == 0)
        return true;
    CurrentMacrofilename.clear();
    MacroSuppliername = name;
    const bool result = LoadMacro(loglist);
    MacroSuppliername = name;
    return result;
}

bool tdataobj::loadquestionsforsupplier(const QString &SupplierSel, QStringList *loglist,
                                        QStringList *questionlist)
{
    logline(loglist, QStringLiteral("Macro supplier:") + SupplierSel);
    if (!questionlist)
        return true;
    MacroSuppliername = macrosuppliername(SupplierSel);
    CurrentMacrofilename.clear();
    if (!findmacrofile(*this, loglist))
        return false;
    // The file is opened once; its free-form lens list is read with it, so that the lens list always
    // belongs to the macro file in use (as LoadMacro keeps it) instead of being left empty.
    try {
        logline(loglist, QStringLiteral("Macro create:") + CurrentMacrofilename);
        Macroini = std::make_unique<platform::IniFile>(CurrentMacrofilename);
        FFLenses = std::make_unique<QStringList>(Macroini->readSection(QStringLiteral("Lenses")));
    } catch (const std::exception &e) {
        logline(loglist, QStringLiteral("Load Macro:") + QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Lines this run added, by description in lower case.
    QHash<QString, qsizetype> seen;
    for (int n = 1; n <= 98; ++n) {
        const QString section = QStringLiteral("Question") + QString::number(n);
        const QString field = Macroini->readString(section, QStringLiteral("Field"), QString());
        const QString description = Macroini->readString(section, QStringLiteral("Description"), QString());
        if (field.isEmpty() || description.isEmpty())
            continue;
        const QString key = description.toLower();
        const auto it = seen.constFind(key);
        if (it == seen.constEnd()) {
            seen.insert(key, questionlist->size());
            questionlist->append(questionline(description, field));
        } else {
            (*questionlist)[*it] += QLatin1Char('|') + field;
        }
    }
    return true;
}

QString tdataobj::questionline(const QString &description, const QString &fields)
{
    if (!description.contains(QLatin1Char('=')) && !description.startsWith(QLatin1Char('"')))
        return description + QLatin1Char('=') + fields;
    QString quoted = description;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1String("\"=") + fields;
}

bool tdataobj::splitquestionline(const QString &line, QString &description, QString &fields)
{
    if (line.startsWith(QLatin1Char('"'))) {
        QString text;
        for (qsizetype i = 1; i < line.size(); ++i) {
            if (line.at(i) != QLatin1Char('"')) {
                text += line.at(i);
            } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                text += QLatin1Char('"');
                ++i;
            } else {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('=')) {
                    description = text;
                    fields = line.mid(i + 2);
                    return true;
                }
                break; // not a quoted description: read as a plain line
            }
        }
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    description = line.left(eq);
    fields = line.mid(eq + 1);
    return true;
}

bool tdataobj::LoadNotes()
{
    CurrentNoteFilename = filesfolder + QStringLiteral("notes.data");
    if (!QFileInfo::exists(CurrentNoteFilename))
        return false;
    NotesNV.loadfromfile(CurrentNoteFilename);
    return true;
}

QString tdataobj::FindNotes(const QString &aOPC) const
{
    if (NotesNV.count() == 0)
        return {};
    return NotesNV.getvalue(aOPC);
}

void tdataobj::LoadMapping(const QString &Mappingname)
{
    Mappingloaded = true;
    if (!Mappingnv)
        Mappingnv = std::make_unique<tnamevaluelist>();
    Mappingnv->loadfromfile(Mappingname);
}

void tdataobj::LoadAltmessages(const QString &Altmessagesname)
{
    if (Altmessagelist)
        return;
    Altmessagelist = std::make_unique<QStringList>();
    const QString name = filesfolder + Altmessagesname;
    if (QFileInfo::exists(name))
        loadlistfromfile(*Altmessagelist, name);
}

bool tdataobj::LoadshapelistfromOMA(qint32 x)
{
    if (x == Currentloaded)
        return false;
    if (x == 99) {
        Currentshapelist.copyradii(UserShapelist);
        Currentloaded = -1;
        return false;
    }
    if (StandardShapefolder.isEmpty())
        StandardShapefolder = filesfolder + QStringLiteral("StandardShapes/");
    const QString name =
        StandardShapefolder + QStringLiteral("shape") + QString::number(x) + QStringLiteral(".oma");
    if (!QFileInfo::exists(name))
        return false;
    // A file that holds no readable shape is not taken as the loaded one (asking again retries), and
    // no part-read shape is left behind.
    if (!Currentshapelist.extractradiilistfromomafile(name, true)) {
        Currentshapelist.init();
        Currentloaded = -1;
        return false;
    }
    Currentloaded = x;
    return true;
}
