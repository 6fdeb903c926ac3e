// The windows the trace list opens.

#include "app/editors/editorwindows.h"

#include "app/editors/trace2fm.h"

teditorwindows::teditorwindows(QWidget *aowner) : owner(aowner) {}

teditorwindows::~teditorwindows() = default;

TTrace2Fm *teditorwindows::viewer()
{
    if (!trace2fm)
        trace2fm = std::make_unique<TTrace2Fm>(owner);
    return trace2fm.get();
}

int teditorwindows::shapeeditor(const QString &, const QString &, const QString &, const QString &)
{
    return 2;
}

int teditorwindows::drilleditor(const QString &, const QString &)
{
    return 2;
}

int teditorwindows::drilleeditor(const QString &, const QString &)
{
    return 2;
}

void teditorwindows::traceviewer(const QString &path, const QString &caption, const QString &langfolder,
                                 const QString &language)
{
    viewer()->showjob(path, caption, langfolder, language);
}

int teditorwindows::digitizer(const QString &)
{
    return 2;
}
