// The form resizer, saved layouts and the form popup menu.

#include "foundation/ui/formresizer.h"

#include "foundation/ui/updlangfm.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "foundation/ui/chartwindowloader.h"
#include "foundation/ui/listviews.h"
#include "platform/debugger.h"
#include "platform/inifile.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace
{

// Set by attachformresizer to the resizer of the form attached last; a QPointer, so it reads as
// null once that resizer is deleted.
QPointer<TFormResizer> currentresizer;

// In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4. NaN,
// infinities and magnitudes above 1e9 give 0, which keeps the cast within the range of int.
int roundhalfeven(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return 0;
    return static_cast<int>(std::nearbyint(value));
}

bool islistcontrol(const QWidget *w)
{
    return qobject_cast<const QTreeWidget *>(w) || qobject_cast<const QListWidget *>(w) ||
           qobject_cast<const QTableWidget *>(w);
}

// A form of fixed size keeps its size and gets no saved layout.
bool fixedsize(const QWidget *form)
{
    // A widget without size limits has a minimum of 0 and a very large maximum, so the two are
    // equal only where the size was really pinned.
    return form->minimumSize() == form->maximumSize();
}

QString sectionof(const QWidget *form, const QWidget *control)
{
    // A list "lv" on the form "Main" gets the section "Main_lv". Saving, applying and Restore Font
    // all build the name here, so a change would orphan the sections already in users' files.
    return form->objectName() + QLatin1Char('_') + control->objectName();
}

// Colours as 24-bit numbers with red in the low byte.
int colournumber(const QColor &c)
{
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, and numbercolour splits it back
    // into the same three parts. Alpha is not kept.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
QColor numbercolour(int n)
{
    return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF);
}

// Labels draw with WindowText, edits and lists with Text, so both roles are set. writefont reads
// WindowText back, so that role must stay among them.
void setfontcolour(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

void writefont(platform::IniFile &ini, const QString &section, const QString &prefix, const QWidget *w)
{
    // pointSize() is -1 for a font sized in pixels. The -1 is stored as it is, and readfont then
    // leaves the size alone because it applies sizes above 0 only.
    ini.writeInteger(section, prefix + QStringLiteral("FontSize"), w->font().pointSize());
    ini.writeString(section, prefix + QStringLiteral("FontName"), w->font().family());
    ini.writeInteger(section, prefix + QStringLiteral("FontColor"),
                     colournumber(w->palette().color(QPalette::WindowText)));
}

// True when any of the three keys was present.
bool readfont(const platform::IniFile &ini, const QString &section, const QString &prefix, QWidget *w)
{
    // -999 marks a missing key: it is neither the -1 of a pixel-sized font nor a colour number,
    // which runs from 0 to 0xFFFFFF.
    const int size = ini.readInteger(section, prefix + QStringLiteral("FontSize"), -999);
    const QString name = ini.readString(section, prefix + QStringLiteral("FontName"), QString());
    const int colour = ini.readInteger(section, prefix + QStringLiteral("FontColor"), -999);
    QFont font = w->font();
    if (size > 0)
        font.setPointSize(size);
    if (!name.isEmpty())
        font.setFamily(name);
    // setFont is skipped when neither size nor name was stored, because setting a font, even the
    // same one, would stop the widget from following its parent's font.
    if (size > 0 || !name.isEmpty())
        w->setFont(font);
    if (colour != -999)
        setfontcolour(w, numbercolour(colour));
    return size != -999 || !name.isEmpty() || colour != -999;
}

// Controls a layout places are left to it; Qt's own inner widgets are not the form's controls.
bool resizable(const QWidget *w, const QWidget *form)
{
    if (w->isWindow() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    // The layout test comes before the form test, so a form that has a layout of its own yields no
    // resizable controls at all. Controls inside a plain container are accepted, each scaled
    // within that container.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->layout())
            return false;
        if (p == form)
            return true;
        if (qobject_cast<const QAbstractScrollArea *>(p) || qobject_cast<const QComboBox *>(p))
            return false;
    }
    return false;
}

QTreeWidget *listviewof(QWidget *w)
{
    // Starts with the widget itself and climbs, so a click on a list's viewport finds the list. A
    // null widget gives nullptr.
    for (; w; w = w->parentWidget())
        if (auto *tree = qobject_cast<QTreeWidget *>(w))
            return tree;
    return nullptr;
}

QString controltext(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    // A list box answers with its current row; without one, or for a kind of control not named
    // here, the text is empty.
    if (auto *lb = qobject_cast<QListWidget *>(w))
        return lb->currentItem() ? lb->currentItem()->text() : QString();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return QString();
}

// The trace of the control a copy was taken from, in "Popuplog.txt" in the local data folder: where
// the cursor was, the form, and the control with its bounds and parent.
void writepopuplog(QWidget *form, QWidget *target)
{
    const QPoint cursor = QCursor::pos();
    const QPoint client = form->mapFromGlobal(cursor);
    const QRect f = form->geometry();
    QStringList lines{
        QStringLiteral("Ascreenpos %1 %2").arg(cursor.x()).arg(cursor.y()),
        QStringLiteral("Form=") + form->objectName(),
        QStringLiteral("Form left %1 %2 %3 %4").arg(f.left()).arg(f.top()).arg(f.right()).arg(f.bottom()),
        QStringLiteral("getcursorpos:%1 %2").arg(cursor.x()).arg(cursor.y()),
        QStringLiteral("Screentoclient:%1 %2").arg(client.x()).arg(client.y())};
    if (target && target != form) {
        // geometry() is relative to the target's parent, so the line after it logs the cursor in
        // that parent's coordinates, where the two can be compared.
        const QRect b = target->geometry();
        lines << target->objectName() +
                     QStringLiteral(" %1 %2 %3 %4").arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom());
        if (QWidget *parent = target->parentWidget()) {
            const QPoint p = parent->mapFromGlobal(cursor);
            lines << parent->objectName() + QStringLiteral(" %1 %2").arg(p.x()).arg(p.y());
        }
    }
    savelisttofile(lines, getlocalfolder() + QStringLiteral("Popuplog.txt"));
}

} // namespace

// Replaceable, so a caller can answer without a dialog; HandlePopup also accepts an empty function
// and then does nothing. The font passed in is changed only when the dialog is accepted.
std::function<bool(QWidget *, QFont &)> TFormResizer::fontpicker = [](QWidget *owner, QFont &font) {
    bool ok = false;
    QFontDialog dialog(font, owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        font = dialog.selectedFont();
        // Keeps the choice within 6 to 24 points: picking 40 yields 24.
        font.setPointSize(std::clamp(font.pointSize(), 6, 24));
    }
    return ok;
};

std::function<bool(QWidget *, QString &)> TFormResizer::csvnamepicker = [](QWidget *owner,
                                                                           QString &filename) {
    const QString chosen = QFileDialog::getSaveFileName(
        owner, QString(), filename, QStringLiteral("CSV file (*.CSV);;Text file (*.txt)"));
    if (chosen.isEmpty())
        return false;
    // A name typed without an extension gets .CSV, so "report" becomes "report.CSV" while
    // "report.txt" stays. On cancel the caller's name is left as it was.
    filename = QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".CSV") : chosen;
    return true;
};

std::function<void(QTreeWidget *, const QString &)> TFormResizer::chartshower = showchartwindowbesideprogram;

// ---- Arithmetic -----------------------------------------------------------------------------------------

int resizedfontsize(int initsize, double heightratio, bool damped, int minimum, int maximum)
{
    double ratio = heightratio;
    // Damping lets only a third of the growth through and leaves shrinking alone. A size of 10 on
    // a form twice as high becomes 1.33 * 10, rounded to 13, instead of 20.
    if (damped && ratio > 1)
        ratio = (ratio - 1) * 0.33 + 1;
    int size = roundhalfeven(ratio * initsize);
    size = std::min(size, maximum);
    // The minimum is applied last, so it wins should the two limits ever cross.
    return std::max(size, minimum);
}

QRect resizedbounds(const QRect &initial, const tflex &flex, double heightratio, double widthratio)
{
    // Works from the initial bounds, not the current ones, so rounding does not add up over many
    // resizes. With everything flexible, a control at 10,20 sized 100x30 goes to 15,40 sized
    // 150x60 for a width ratio of 1.5 and a height ratio of 2.
    QRect r = initial;
    if (flex.height)
        r.setHeight(roundhalfeven(initial.height() * heightratio));
    if (flex.width)
        r.setWidth(roundhalfeven(initial.width() * widthratio));
    const int left = flex.horizpos ? roundhalfeven(initial.left() * widthratio) : initial.left();
    const int top = flex.vertpos ? roundhalfeven(initial.top() * heightratio) : initial.top();
    // moveTo shifts the rectangle without changing its size; setLeft or setTop would move one edge
    // and undo the size set above.
    r.moveTo(left, top);
    return r;
}

QRect defaultformplace(const QSize &form, const QRect &workarea, bool fixed)
{
    int capw = workarea.width();
    int caph = std::min(workarea.height(), 1024);
    // On a wide screen the form is sized as if for 1280x1024, so it does not swell with the
    // monitor; the centring below still uses the whole work area.
    if (workarea.width() > 1280) {
        capw = 1280;
        caph = 1024;
    }
    double scale = 1;
    if (!fixed && form.width() > 0 && form.height() > 0) {
        // The tighter direction decides. An 800x600 form on a 1920x1040 work area gets
        // min(1152/800, 922/600) = 1.44, below the cap of 1.5, so it becomes 1152x864 at left 384,
        // top 88. A form larger than 90 percent of the limits gets a scale below 1 and shrinks.
        scale = std::min(roundhalfeven(capw * 0.9) / double(form.width()),
                         roundhalfeven(caph * 0.9) / double(form.height()));
        scale = std::min(scale, form.width() < 600 ? 1.33 : 1.5);
    }
    const int w = roundhalfeven(form.width() * scale);
    const int h = roundhalfeven(form.height() * scale);
    // The lower bound of 1 applies before the work area's origin is added, so a form larger than
    // the area starts just inside its top left corner instead of outside it.
    const int top = std::max(roundhalfeven(workarea.height() / 2.0 - h / 2.0), 1) + workarea.top();
    const int left = std::max(roundhalfeven(workarea.width() / 2.0 - w / 2.0), 1) + workarea.left();
    return QRect(left, top, w, h);
}

QString defaultsinipath()
{
    // For a program file tool.exe this is "tooldefaults.ini" in the local data folder. The saved
    // layouts, fonts and revert requests in this code all live there.
    return getlocalfolder() + QFileInfo(getexename()).completeBaseName() + QStringLiteral("defaults.ini");
}

// ---- Single resizer -------------------------------------------------------------------------------------

TSingleResizer::TSingleResizer(QWidget *control, QWidget *, bool resizefonts, int minfontsize,
                               int maxfontsize)
    : component(control), sglresizefonts(resizefonts), sglminfontsize(minfontsize),
      sglmaxfontsize(maxfontsize)
{
    // These are the values every later resize scales from, so the object must be created while the
    // control still has its design bounds and font.
    initbounds = control->geometry();
    origfont = control->font();
    // pointSize() is -1 when a font was set in pixels. The unit is remembered so that resize
    // writes the new size back in the same one.
    fontinpixels = origfont.pointSize() <= 0;
    initfontsize = fontinpixels ? origfont.pixelSize() : origfont.pointSize();
    // A label's width comes from its text in resize. Clearing the flag also makes its font follow
    // the height ratio alone.
    if (qobject_cast<QLabel *>(control))
        flex.width = false;
}

void TSingleResizer::resize(double heightratio, double widthratio, bool backtoinitial)
{
    if (!component)
        return;
    // Starts from the present font, so a family or style chosen since is kept; the new size is
    // still worked out from initfontsize.
    QFont font = component->font();
    const bool fontset = component->testAttribute(Qt::WA_SetFont);
    if (backtoinitial) {
        // At the design size the recorded bounds and font are put back as they were, with no
        // rounding. A control with no font of its own is left to inherit.
        component->setGeometry(initbounds);
        if (sglresizefonts && fontset)
            component->setFont(origfont);
    } else {
        QRect bounds = resizedbounds(initbounds, flex, heightratio, widthratio);
        if (sglresizefonts && initfontsize > 0) {
            // A control whose width follows the form gets no larger a font than its width allows,
            // so a text that fits at the design size fits at every size.
            const double ratio = flex.width ? std::min(heightratio, widthratio) : heightratio;
            const int size = resizedfontsize(initfontsize, ratio, islistcontrol(component), sglminfontsize,
                                             sglmaxfontsize);
            if (fontinpixels)
                font.setPixelSize(size);
            else
                font.setPointSize(size);
            // The font goes on before the label is measured below, because sizeHint depends on it.
            component->setFont(font);
        }
        // A label sizes itself to its text, as wide as it was at least.
        if (qobject_cast<QLabel *>(component))
            bounds.setWidth(std::max(initbounds.width(), component->sizeHint().width()));
        component->setGeometry(bounds);
    }
}

void TSingleResizer::restoreoriginalfont()
{
    if (component)
        component->setFont(origfont);
}

// ---- Form resizer ---------------------------------------------------------------------------------------

TFormResizer::TFormResizer(QWidget *aform) : QObject(aform), form(aform)
{
    // Without a form there is nothing to resize; every operation then does nothing.
    if (form)
        form->installEventFilter(this);
}

TFormResizer::~TFormResizer()
{
    if (form)
        form->removeEventFilter(this);
}

QStringList TFormResizer::popupcaptions(QWidget *target) const
{
    // The captions double as command names: HandlePopup compares the chosen text with the same
    // literals, so a caption changed here must be changed there too.
    QStringList captions{QStringLiteral("Set Font"), QStringLiteral("Restore Font"),
                         QStringLiteral("Reset Screen")};
    if (platform::isDebuggerAttached())
        captions << QStringLiteral("Languages");
    captions << QStringLiteral("Copy Caption");
    // The list tools act on the list the menu was opened on: offered only there.
    if (listviewof(target))
        captions << QStringLiteral("Make chart") << QStringLiteral("Save Listview");
    if (FAdditional.contains(QLatin1Char('1')))
        captions << QStringLiteral("Save Report Settings");
    for (const auto &entry : extraentries)
        captions << entry.first;
    // Exit has no branch of its own in HandlePopup; choosing it just closes the menu, unless an
    // extra entry carries the same caption.
    captions << QStringLiteral("Exit");
    return captions;
}

void TFormResizer::AddAdditionalPopup(const QString &flag)
{
    // Flags are gathered in one string and a repeated flag is not added again; popupcaptions looks
    // for the character 1 in it.
    if (!FAdditional.contains(flag))
        FAdditional += flag;
}

void TFormResizer::AddAdditionalPoupupwithProc(const QString &caption, std::function<void()> handler)
{
    // HandlePopup finds the handler by caption, so of two entries with the same caption both
    // appear in the menu but the first one with a handler runs for either.
    extraentries.append({caption, std::move(handler)});
}

void TFormResizer::InitializeForm()
{
    if (!form)
        return;
    // The size now becomes the design size that all ratios are taken against, so this has to run
    // before the form is given its saved place.
    initsize = form->size();
    ResizerList.clear();
    const QList<QWidget *> all = form->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // A list's mouse and menu events arrive at its viewport, so the filter goes there. This
        // precedes the resizable test, so lists placed by a layout get the form's menu as well.
        if (auto *tree = qobject_cast<QTreeWidget *>(w))
            tree->viewport()->installEventFilter(this);
        if (!resizable(w, form))
            continue;
        // A label named as a link is underlined while the mouse is over it.
        if (qobject_cast<QLabel *>(w) &&
            w->objectName().endsWith(QLatin1String("LNK"), Qt::CaseInsensitive)) {
            w->setStyleSheet(QStringLiteral("QLabel:hover { text-decoration: underline }"));
            w->setCursor(Qt::PointingHandCursor);
        }
        ResizerList.append(std::make_shared<TSingleResizer>(w, form, ResizeFonts, MinFontSize, MaxFontSize));
    }
}

void TFormResizer::ResizeAll()
{
    // An empty initsize means InitializeForm has not run or the form had no area; going on would
    // divide by zero.
    if (!form || ResizeDisabled || resizing || initsize.isEmpty())
        return;
    // Enlarging the form below can send a Resize event that leads back here through eventFilter;
    // the flag makes that inner call return. It stays set during OnPostResize for the same reason.
    resizing = true;
    if (EnforceMinSize && (form->height() < initsize.height() || form->width() < initsize.width()))
        form->resize(std::max(form->width(), initsize.width()), std::max(form->height(), initsize.height()));
    // A form designed at 400x300 and now 600x300 gives a width ratio of 1.5 and a height ratio of
    // 1.
    const double wr = form->width() / double(initsize.width());
    const double hr = form->height() / double(initsize.height());
    const bool back = form->size() == initsize;
    for (const auto &single : ResizerList) {
        // Each entry copied the flag when it was created; refreshing it lets a later change of
        // ResizeFonts take effect. The font size limits are not refreshed and stay as they were at
        // InitializeForm.
        single->sglresizefonts = ResizeFonts;
        single->resize(hr, wr, back);
        if (OnPostResize && single->component)
            OnPostResize(single->component, hr, wr);
    }
    resizing = false;
}

void TFormResizer::exclude(QWidget *control)
{
    // The control then keeps its bounds and font when the form is resized. InitializeForm rebuilds
    // the list, so exclusions must be made after it.
    ResizerList.removeIf(
        [control](const std::shared_ptr<TSingleResizer> &single) { return single->component == control; });
}

void TFormResizer::RestoreOriginalfonts()
{
    for (const auto &single : ResizerList)
        single->restoreoriginalfont();
}

bool TFormResizer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        auto *menuevent = static_cast<QContextMenuEvent *>(event);
        QWidget *target = nullptr;
        // On the form the child under the mouse is looked up; on a list's viewport the list itself
        // is the target. Where neither finds a widget, such as bare form background, the form is
        // passed on.
        if (watched == form)
            target = form->childAt(menuevent->pos());
        else
            target = listviewof(qobject_cast<QWidget *>(watched));
        showpopup(target ? target : form, menuevent->globalPos());
        return true;
    }
    // The event is passed on after the controls are scaled, so the form still does its own resize
    // handling.
    if (watched == form && event->type() == QEvent::Resize)
        ResizeAll();
    return false;
}

void TFormResizer::showpopup(QWidget *target, const QPoint &globalpos)
{
    QMenu menu(form);
    menu.setObjectName(QStringLiteral("Formpopup"));
    for (const QString &caption : popupcaptions(target))
        menu.addAction(caption);
    // exec runs its own event loop, in which the target may be deleted. The guard then reads null
    // and the command falls back to the form.
    QPointer<QWidget> guard(target);
    if (QAction *chosen = menu.exec(globalpos))
        HandlePopup(chosen->text(), guard ? guard.data() : form);
}

void TFormResizer::HandlePopup(const QString &caption, QWidget *target)
{
    if (!form)
        return;
    QTreeWidget *view = listviewof(target);
    if (caption == QLatin1String("Set Font")) {
        // On a list the font belongs to that list alone, elsewhere to the whole form.
        QWidget *named = view ? static_cast<QWidget *>(view) : form;
        QFont font = named->font();
        if (fontpicker && fontpicker(form, font)) {
            named->setFont(font);
            // Writes the chosen font to the settings file, and applyformfonts then reads the
            // stored fonts back. Both return at once for a form of fixed size, so there the font
            // lasts only as long as the window.
            saveformfonts(form, nullptr, named);
            applyformfonts(form, nullptr);
        }
    } else if (caption == QLatin1String("Restore Font") || caption == QLatin1String("Reset Screen")) {
        platform::IniFile ini(defaultsinipath());
        if (view && caption == QLatin1String("Restore Font")) {
            // Only this list's section goes, with its column widths. An empty QFont drops the
            // list's own font so that it follows the form again.
            ini.eraseSection(sectionof(form, view));
            view->setFont(QFont());
            applyformfonts(form, &ini);
            return;
        }
        ini.eraseSection(form->objectName());
        // Leaves a request for saveformposition, which would otherwise write the present layout
        // back. It finds the flag, erases both sections and saves nothing that once.
        ini.writeBool(QStringLiteral("Revert") + form->objectName(), QStringLiteral("Request"), true);
        form->setFont(QFont());
        form->setPalette(QPalette());
        applyformfonts(form, &ini);
        ResizeAll();
        // Comes after ResizeAll, which would otherwise set scaled fonts over the original ones.
        // Reset Screen keeps the scaled fonts.
        if (caption == QLatin1String("Restore Font"))
            RestoreOriginalfonts();
        restoreformposition(form);
    } else if (caption == QLatin1String("Languages")) {
        openlanguageeditor(form, target);
    } else if (caption == QLatin1String("Copy Caption")) {
        QString text;
        if (view) {
            text = view->currentItem() ? view->currentItem()->text(0) : QString();
        } else {
            text = controltext(target);
            writepopuplog(form, target);
        }
        // A list with no current row leaves the clipboard as it was. For a list the first column
        // of the current row is copied.
        if (!view || view->currentItem())
            QApplication::clipboard()->setText(text);
    } else if (caption == QLatin1String("Make chart")) {
        if (view && chartshower)
            chartshower(view, form->windowTitle());
    } else if (caption == QLatin1String("Save Listview")) {
        if (!view)
            return;
        QString name;
        // Keeps ASCII letters and digits and turns every other character into an underscore, so a
        // title cannot bring path separators into the name: "Stock: A1" proposes "Stock__A1.CSV".
        for (const QChar c : form->windowTitle())
            name += (c.unicode() < 128 && c.isLetterOrNumber()) ? c : QLatin1Char('_');
        name += QStringLiteral(".CSV");
        if (csvnamepicker && csvnamepicker(form, name))
            savelistviewcsv(view, name);
    } else if (caption == QLatin1String("Save Report Settings")) {
        savereportsettings(form);
    } else {
        for (const auto &entry : extraentries)
            if (entry.first == caption && entry.second) {
                entry.second();
                break;
            }
    }
}

void savereportsettings(QWidget *form)
{
    if (!form)
        return;
    QDir().mkpath(getfilesfolder());
    platform::IniFile ini(getfilesfolder() + QStringLiteral("Autoreports.txt"));
    const QString section = form->objectName();
    // Starting from an empty section drops the keys of controls that no longer exist or were
    // renamed.
    ini.eraseSection(section);
    auto truefalse = [](bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    for (QWidget *control : form->findChildren<QWidget *>()) {
        const QString name = control->objectName();
        // The object name is the key, so a nameless control cannot be stored, and Qt's inner
        // widgets are skipped.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        QString value;
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // The line edit inside an editable combo box or a spin box belongs to it.
            if (qobject_cast<QComboBox *>(control->parentWidget()) ||
                qobject_cast<QAbstractSpinBox *>(control->parentWidget()))
                continue;
            value = edit->text();
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
            // An ini value takes one line, so line breaks are stored as bars: two lines "a" and
            // "b" become "a|b".
            value = memo->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char('|'));
        } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
            value = rich->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char('|'));
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // The position is stored, not the text, and is -1 when nothing is chosen; reordering
            // the choices changes what a saved number means.
            value = QString::number(combo->currentIndex());
        } else if (auto *list = qobject_cast<QListWidget *>(control)) {
            value = QString::number(list->currentRow());
        } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
            value = truefalse(check->isChecked());
        } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
            value = truefalse(radio->isChecked());
        } else if (auto *date = qobject_cast<QDateTimeEdit *>(control)) {
            // Two digits each for year, month, day, hour, minute and second, on the 24-hour clock:
            // 5 March 2031, 14:07:09 gives 310305140709.
            value = date->dateTime().toString(QStringLiteral("yyMMddhhmmss"));
        } else {
            continue;
        }
        ini.writeString(section, name, value);
    }
}

bool attachformresizer(QWidget *form, std::unique_ptr<TFormResizer> &resizer,
                       const QList<QWidget *> &leaveout)
{
    if (!form)
        return false;
    // A later call for the same form only makes its resizer current again; false tells the caller
    // that nothing was set up or restored.
    if (resizer) {
        currentresizer = resizer.get();
        return false;
    }
    // The resizer is also a QObject child of the form. Its unique_ptr must go before the form's
    // base class deletes its children, as a member of the form does, or the resizer would be
    // deleted twice.
    resizer = std::make_unique<TFormResizer>(form);
    currentresizer = resizer.get();
    // InitializeForm hands this flag to each entry, so it is set first.
    resizer->ResizeFonts = true;
    resizer->InitializeForm();
    for (QWidget *control : leaveout)
        resizer->exclude(control);
    // Last of the steps: the design size is recorded and the exclusions are made, so the size
    // change caused here scales just the controls that remain.
    restoreformposition(form);
    return true;
}

TFormResizer *currentformresizer()
{
    return currentresizer.data();
}

// ---- Saved layouts --------------------------------------------------------------------------------------

QMargins frameextra(const QWidget *form)
{
    // With the client area at 108,131 inside a frame starting at 100,100, the left margin is 8 and
    // the top 31. While the window has no frame yet, both rectangles agree and the margins are 0.
    const QRect inner = form->geometry();
    const QRect outer = form->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QRect fitplace(const QRect &place, const QMargins &frame, const QRect &workarea)
{
    // The room left for the client area inside the frame, at least 1x1 so that a size remains even
    // on a tiny work area.
    const QSize room = workarea.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    const QSize size = place.size().boundedTo(room);
    // QRect::right() is inclusive, hence the + 1. On a work area of 1920 with frame edges of 8, a
    // window 800 wide saved at left 2500 moves to 1919 - 8 - 800 + 1 = 1112, and its frame ends
    // exactly at 1920.
    const int left = std::clamp(place.left(), workarea.left() + frame.left(),
                                workarea.right() - frame.right() - size.width() + 1);
    const int top = std::clamp(place.top(), workarea.top() + frame.top(),
                               workarea.bottom() - frame.bottom() - size.height() + 1);
    return {QPoint(left, top), size};
}

void restoreformposition(QWidget *form)
{
    if (!form)
        return;
    platform::IniFile ini(defaultsinipath());
    // A maximized form keeps its geometry; only fonts, column widths and tab pages are applied.
    if (form->isMaximized()) {
        applyformfonts(form, &ini);
        return;
    }
    const QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const bool fixed = fixedsize(form);
    const QRect place = defaultformplace(form->size(), work, fixed);
    if (!fixed) {
        const QString section = form->objectName();
        // Each missing key falls back to the default place on its own, so a form without a saved
        // section opens centred at its default size.
        const int top = ini.readInteger(section, QStringLiteral("LastTop"), place.top());
        const int left = ini.readInteger(section, QStringLiteral("LastLeft"), place.left());
        const int height = ini.readInteger(section, QStringLiteral("LastHeight"), place.height());
        const int width = ini.readInteger(section, QStringLiteral("LastWidth"), place.width());
        // A place saved on another screen (larger, or placed beside this one) is brought onto this
        // screen: the window, its frame included, lies wholly inside the work area, smaller where it
        // must be. Its controls scale with it, so none is left below or beside the screen.
        if (height > 100 && width > 100)
            form->setGeometry(fitplace(QRect(left, top, width, height), frameextra(form), work));
        else
            form->setGeometry(fitplace(QRect(QPoint(left, top), form->size()), frameextra(form), work));
        // Maximized after the geometry is set, so that leaving the maximized state returns the
        // window to the saved place.
        if (ini.readBool(section, QStringLiteral("MAX"), false))
            form->setWindowState(form->windowState() | Qt::WindowMaximized);
    }
    applyformfonts(form, &ini);
}

void saveformposition(QWidget *form)
{
    if (!form || fixedsize(form))
        return;
    QDir().mkpath(getlocalfolder());
    platform::IniFile ini(defaultsinipath());
    const QString section = form->objectName();
    const QString revert = QStringLiteral("Revert") + section;
    // The request left by Restore Font or Reset Screen is used up here: with both sections erased,
    // the next opening starts from the default place and the next save works normally again.
    if (ini.readBool(revert, QStringLiteral("Request"), false)) {
        ini.eraseSection(section);
        ini.eraseSection(revert);
        return;
    }
    const QRect g = form->geometry();
    // Such a geometry is not worth returning to, so just the MAX flag is written and the last good
    // place stays in the file.
    if (form->isMaximized() || form->isMinimized() || g.top() < 0 || g.left() < 0 || g.height() <= 100 ||
        g.width() <= 100) {
        ini.writeBool(section, QStringLiteral("MAX"), form->isMaximized());
    } else {
        ini.writeInteger(section, QStringLiteral("LastTop"), g.top());
        ini.writeInteger(section, QStringLiteral("LastLeft"), g.left());
        ini.writeInteger(section, QStringLiteral("LastHeight"), g.height());
        ini.writeInteger(section, QStringLiteral("LastWidth"), g.width());
        ini.writeBool(section, QStringLiteral("MAX"), false);
    }
    // Uses the same ini object, and with no named widget it writes column widths and tab pages but
    // no font.
    saveformfonts(form, &ini, nullptr);
}

void saveformfonts(QWidget *form, platform::IniFile *given, QWidget *named)
{
    if (!form || fixedsize(form))
        return;
    // Holds the ini object when the caller gave none and releases it on return; a given one stays
    // the caller's.
    std::unique_ptr<platform::IniFile> own;
    if (!given) {
        QDir().mkpath(getlocalfolder());
        own = std::make_unique<platform::IniFile>(defaultsinipath());
        given = own.get();
    }
    platform::IniFile &ini = *given;
    for (QTreeWidget *view : form->findChildren<QTreeWidget *>()) {
        if (view->objectName().isEmpty())
            continue;
        const QString section = sectionof(form, view);
        // At least 1, since the widths are divided by it.
        const int total = std::max(view->viewport()->width(), 1);
        for (int c = 0; c < view->columnCount(); ++c)
            ini.writeInteger(section, QStringLiteral("LV%1").arg(c),
                             roundhalfeven(view->columnWidth(c) * 10000.0 / total));
        // A font is written just for the widget it was chosen for; the others gain no font keys
        // and go on following the form.
        if (named == view)
            writefont(ini, section, QStringLiteral("LV"), view);
    }
    for (QTabWidget *pages : form->findChildren<QTabWidget *>())
        if (!pages->objectName().isEmpty())
            ini.writeInteger(sectionof(form, pages), QStringLiteral("PGC"), pages->currentIndex());
    if (named == form)
        writefont(ini, form->objectName(), QString(), form);
}

void applyformfonts(QWidget *form, platform::IniFile *given)
{
    if (!form || fixedsize(form))
        return;
    std::unique_ptr<platform::IniFile> own;
    if (!given) {
        own = std::make_unique<platform::IniFile>(defaultsinipath());
        given = own.get();
    }
    const platform::IniFile &ini = *given;
    // Controls whose font was not set on their own follow the form's font.
    readfont(ini, form->objectName(), QString(), form);
    // Lists come after the form, so a list's own stored font replaces the one it would take from
    // the form.
    for (QTreeWidget *view : form->findChildren<QTreeWidget *>()) {
        const QString section = sectionof(form, view);
        if (view->objectName().isEmpty() || !ini.sectionExists(section))
            continue;
        const int total = view->viewport()->width();
        for (int c = 0; c < view->columnCount(); ++c) {
            // The default of 1 stands for a missing key. Values of 1 or less leave the column as
            // it is, so a column saved with width 0 is not collapsed.
            const int value = ini.readInteger(section, QStringLiteral("LV%1").arg(c), 1);
            if (value > 1)
                view->setColumnWidth(c, roundhalfeven(value / 10000.0 * total));
        }
        readfont(ini, section, QStringLiteral("LV"), view);
    }
    for (QTabWidget *pages : form->findChildren<QTabWidget *>()) {
        const QString section = sectionof(form, pages);
        if (pages->objectName().isEmpty() || !ini.sectionExists(section))
            continue;
        const int page = ini.readInteger(section, QStringLiteral("PGC"), 1);
        // A page number saved when there were more tabs is ignored and the current page stays.
        if (page >= 0 && page < pages->count())
            pages->setCurrentIndex(page);
    }
}
