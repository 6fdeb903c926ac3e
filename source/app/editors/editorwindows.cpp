// The windows the trace list opens.

#include "app/editors/editorwindows.h"

#include "app/editors/digitizefm.h"
#include "app/editors/drilleditfm.h"
#include "app/editors/shpeditfm.h"
#include "app/editors/trace2fm.h"
#include "foundation/ui/dialogs.h"

#include <QFileInfo>
#include <QLabel>

// Builds the editor windows on demand and passes the job path, reference and language settings
// into them before they are shown. The shape editor gets two callbacks that lead back into this
// object, so a drill editor started from there uses the same form as one started directly. The
// editors' entry points return the result of showformblocked, while the viewer is only told what
// to show.
teditorwindows::teditorwindows(QWidget *aowner) : owner(aowner) {}

// Defined here because the header only forward declares the forms, and unique_ptr needs their
// complete types to delete them.
teditorwindows::~teditorwindows() = default;

TTrace2Fm *teditorwindows::viewer()
{
    if (!trace2fm)
        trace2fm = std::make_unique<TTrace2Fm>(owner);
    return trace2fm.get();
}

TShpEditfm *teditorwindows::shapeeditorform()
{
    if (!shpeditfm) {
        shpeditfm = std::make_unique<TShpEditfm>(owner);
        // The callback captures this, so it must not run after this object is gone. The flags stay
        // set on the kept form, and drilleditor then shows that same form.
        shpeditfm->rundrilleditor = [this](const QString &path, const QString &reference) {
            drilleditorform()->updateoriginal = true;
            drilleditorform()->simpledrill = false;
            // Its Close ends with Cancel, also after its holes were written into the scratch job.
            return drilleditor(path, reference) == mrok || drilleditorform()->DrillUpdated;
        };
        // Close gives OK here whether or not holes were written, so the result is ignored and
        // Drillupdated answers instead.
        shpeditfm->rundrilleeditor = [this](const QString &path, const QString &reference) {
            drilleeditor(path, reference);
            return drilleeditorform()->Drillupdated;
        };
    }
    return shpeditfm.get();
}

int teditorwindows::shapeeditor(const QString &path, const QString &reference, const QString &langfolder,
                                const QString &language)
{
    TShpEditfm *form = shapeeditorform();
    // The form still holds the previous call's values, so all four are set again before each
    // showing.
    form->filenamelab->setText(path);
    form->Referencelab->setText(reference);
    form->Langfolder = langfolder;
    form->Language = language;
    return showformblocked(owner, form);
}

TDrilleditfm *teditorwindows::drilleditorform()
{
    if (!drilleditfm)
        drilleditfm = std::make_unique<TDrilleditfm>(owner);
    return drilleditfm.get();
}

TDrillEEditFm *teditorwindows::drilleeditorform()
{
    if (!drilleeditfm)
        drilleeditfm = std::make_unique<TDrillEEditFm>(owner);
    return drilleeditfm.get();
}

int teditorwindows::drilleditor(const QString &path, const QString &reference)
{
    TDrilleditfm *form = drilleditorform();
    form->filenamelab->setText(path);
    form->Referencelab->setText(reference);
    return showformblocked(owner, form);
}

int teditorwindows::drilleeditor(const QString &path, const QString &reference)
{
    TDrillEEditFm *form = drilleeditorform();
    form->filenamelab->setText(path);
    form->Referencelab->setText(reference);
    return showformblocked(owner, form);
}

void teditorwindows::traceviewer(const QString &path, const QString &caption, const QString &langfolder,
                                 const QString &language)
{
    viewer()->showjob(path, caption, langfolder, language);
}

void teditorwindows::jobgone(const QString &path)
{
    // Tests the pointer itself, since viewer() would create a window just to find nothing to
    // close.
    if (trace2fm && trace2fm->isVisible() && QFileInfo(trace2fm->shapefilename) == QFileInfo(path))
        trace2fm->close();
}

void teditorwindows::tracelistread(const QList<std::pair<QString, QString>> &renamed)
{
    if (trace2fm && trace2fm->isVisible())
        trace2fm->followjob(renamed);
}

int teditorwindows::digitizer(const QString &outputfolder)
{
    // A local form is enough because the call blocks until the window closes, and no state carries
    // over to the next showing.
    TDigitizeufm form(owner);
    form.omaoutputname = outputfolder;
    form.setWindowState(Qt::WindowMaximized);
    return showformblocked(owner, &form);
}
