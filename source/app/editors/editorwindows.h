#pragma once
// The windows the trace list opens: the shape editor, the two drill-hole editors, the trace viewer
// and the digitizer. Each is made on first use and kept for the run (the digitizer is made for each
// showing).

#include "app/tracerfm.h"

#include <QPointer>

#include <memory>

class TTrace2Fm;
class TShpEditfm;
class TDrilleditfm;
class TDrillEEditFm;

class teditorwindows : public TTracerfm::traceeditorwindows
{
public:
    explicit teditorwindows(QWidget *owner);
    ~teditorwindows() override;
    teditorwindows(const teditorwindows &) = delete;
    teditorwindows &operator=(const teditorwindows &) = delete;

    int shapeeditor(const QString &path, const QString &reference, const QString &langfolder,
                    const QString &language) override;
    int drilleditor(const QString &path, const QString &reference) override;
    int drilleeditor(const QString &path, const QString &reference) override;
    void traceviewer(const QString &path, const QString &caption, const QString &langfolder,
                     const QString &language) override;
    int digitizer(const QString &outputfolder) override;
    void jobgone(const QString &path) override;
    void tracelistread(const QList<std::pair<QString, QString>> &renamed) override;

    TTrace2Fm *viewer();
    TShpEditfm *shapeeditorform();
    TDrilleditfm *drilleditorform();
    TDrillEEditFm *drilleeditorform();

private:
    QWidget *owner;
    std::unique_ptr<TTrace2Fm> trace2fm;
    std::unique_ptr<TShpEditfm> shpeditfm;
    std::unique_ptr<TDrilleditfm> drilleditfm;
    std::unique_ptr<TDrillEEditFm> drilleeditfm;
};
