#pragma once
// The form resizer of the editor windows: controls and fonts grow and shrink in proportion with the
// form; place, size, font, list-view column widths and active pages are kept in "defaults.ini"; a
// right-click menu offers the form tools (font, default layout, copy text, CSV export, bar chart).
//
// Controls placed by hand (not by a layout) are scaled; a control that a layout places is left to it.
// The arithmetic is in free functions so that it can be checked without a screen.

#include <QFont>
#include <QMargins>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QFontDialog;
class QMenu;
class QTreeWidget;
class QWidget;

namespace platform
{
class IniFile;
}

// ---- Arithmetic -----------------------------------------------------------------------------------------

// A font size at a height ratio: lists damp a growing ratio to (ratio - 1) x 0.33 + 1; the result is
// rounded (halves to even) and kept within minimum and maximum.
int resizedfontsize(int initsize, double heightratio, bool damped, int minimum, int maximum);

// A control's bounds at the form's ratios; only the flexible dimensions change.
struct tflex {
    bool height = true;
    bool horizpos = true;
    bool vertpos = true;
    bool width = true;
};
QRect resizedbounds(const QRect &initial, const tflex &flex, double heightratio, double widthratio);

// The default place of a form of the given size on a work area: scaled up to 90% of the work area
// (capped at 1280 x 1024), at most 1.5 times (1.33 for forms narrower than 600), never for a form of
// fixed size, and centred.
QRect defaultformplace(const QSize &form, const QRect &workarea, bool fixedsize);

// The place of a window's client area (frame: what its frame adds on each side) moved and, where it
// must be, made smaller so that the window with its frame lies wholly inside the work area.
QRect fitplace(const QRect &place, const QMargins &frame, const QRect &workarea);
// What the window's frame adds on each side of its client area (nothing before it is shown).
QMargins frameextra(const QWidget *form);

// "<local data folder><program name without extension>defaults.ini".
QString defaultsinipath();

// ---- Resizers -------------------------------------------------------------------------------------------

class TSingleResizer
{
public:
    // Records the control's bounds and font against the form's size.
    TSingleResizer(QWidget *control, QWidget *form, bool resizefonts, int minfontsize, int maxfontsize);

    void resize(double heightratio, double widthratio, bool backtoinitial);
    void restoreoriginalfont();

    QPointer<QWidget> component;
    tflex flex;
    bool sglresizefonts = true;
    int sglminfontsize = 6;
    int sglmaxfontsize = 48;
    QRect initbounds;
    QFont origfont;
    int initfontsize = 0; // points, or pixels when the font was set in pixels
    bool fontinpixels = false;
};

class TFormResizer : public QObject
{
    Q_OBJECT

public:
    explicit TFormResizer(QWidget *form);
    ~TFormResizer() override;
    TFormResizer(const TFormResizer &) = delete;
    TFormResizer &operator=(const TFormResizer &) = delete;

    void InitializeForm();
    void ResizeAll();
    // Leaves a control to its form (one the form sizes itself).
    void exclude(QWidget *control);
    void RestoreOriginalfonts();
    // A popup entry by its caption, for the control it was opened on.
    void HandlePopup(const QString &caption, QWidget *target);
    // The entries of the popup menu opened on target, in order; the list tools only on a list view.
    QStringList popupcaptions(QWidget *target = nullptr) const;
    // Extra popup entries: a "1" among the flags adds "Save Report Settings"; an entry with its own
    // action. Both go before the last entry ("Exit").
    void AddAdditionalPopup(const QString &flag);
    void AddAdditionalPoupupwithProc(const QString &caption, std::function<void()> handler);

    bool ResizeFonts = true;
    int MinFontSize = 6;
    int MaxFontSize = 48;
    bool EnforceMinSize = false;
    bool ResizeDisabled = false;
    std::function<void(QWidget *control, double heightratio, double widthratio)> OnPostResize;
    QList<std::shared_ptr<TSingleResizer>> ResizerList;
    QSize initsize;
    QString FAdditional; // the extra-entry flags

    // The font dialog of "Set Font" (tests replace it): true and the chosen font when confirmed.
    static std::function<bool(QWidget *owner, QFont &font)> fontpicker;
    // The save dialog of "Save Listview": true and the chosen name when confirmed.
    static std::function<bool(QWidget *owner, QString &filename)> csvnamepicker;
    // The chart window of "Make chart": shown modally with the list view and the title.
    static std::function<void(QTreeWidget *view, const QString &title)> chartshower;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *form;
    bool resizing = false;
    QList<QPair<QString, std::function<void()>>> extraentries;
    void showpopup(QWidget *target, const QPoint &globalpos);
};

// Attaches a resizer at a form's first activation and puts the form at its saved place. False when
// the form already has one. The controls in leaveout are left to the form.
bool attachformresizer(QWidget *form, std::unique_ptr<TFormResizer> &resizer,
                       const QList<QWidget *> &leaveout = {});
// The resizer of the form last activated, or nullptr.
TFormResizer *currentformresizer();

// The form's input controls, by name, into its section of "Autoreports.txt" in the files folder (the
// section is written afresh): edit texts, memo lines joined with '|', the selected index of combo boxes
// and lists, "TRUE"/"FALSE" for check boxes and radio buttons, dates and times as YYMMDDHHNNSS.
void savereportsettings(QWidget *form);

// Place, size and layout of a form in defaults.ini (sections named after the form's object name).
void restoreformposition(QWidget *form);
void saveformposition(QWidget *form);
// Column widths of list views and pages of tab widgets; with named, also that control's font (or the
// form's font when named is the form).
void saveformfonts(QWidget *form, platform::IniFile *ini, QWidget *named);
void applyformfonts(QWidget *form, platform::IniFile *ini);
