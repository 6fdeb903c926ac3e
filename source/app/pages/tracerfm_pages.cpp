// The main window's side of the pages in this folder: each page is built into its tab and given the
// window's services; the window's hooks (control traces, the single-job close-down, the control
// shapes of the laboratory reads) are installed here.

#include "app/tracerfm.h"

#include "app/pages/importexportpages.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/singlejob.h"
#include "platform/callerinform.h"
#include "platform/inifile.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

void TTracerfm::buildpages()
{
    {
        TLabsetuppage::services services;
        services.labfolder = [this] { return Labinifolder; };
        services.relist = [this] { setlabcb(false); };
        services.latest = [this](const QString &labid) { return GetLatestconfig(labid); };
        services.showmeasurements = [this](bool show) { settabvisible(Measurementstab, show); };
        Labsetuppage = new TLabsetuppage(labstv, std::move(services), ftpsetuptab);
        Secretgrp = Labsetuppage->Secretgrp;
        // The chosen laboratory's control-shape values are state of the window; the page shows the
        // laboratory clicked in the tree.
        ControlShapecb->setVisible(false);
        ControlUploadDatelbl->setVisible(false);
        qobject_cast<QBoxLayout *>(ftpsetuptab->layout())->addWidget(Labsetuppage, 1);
    }
    {
        timportexportservices services;
        services.tracefolder = [this] { return tracefolder; };
        services.relist = [this] { RefreshbtnClick(); };
        services.writeini = [this](const QString &section, const QString &key, const QString &value) {
            openini()->writeString(section, key, value);
        };
        services.showmess = [this](const QString &text) { showmess(text); };
        services.caption = [this] { return windowTitle(); };
        services.super = [this] { return startupswitch(QStringLiteral("SUPER")); };
        services.mess = &mess;
        Importpage = new TImportpage(services, Importtab);
        ImportFolderEd = Importpage->ImportFolderEd;
        ImportExtEd = Importpage->ImportExtEd;
        qobject_cast<QBoxLayout *>(Importtab->layout())->addWidget(Importpage, 1);
        Exportpage = new TExportpage(services, ExportTab);
        ExportFolderEd = Exportpage->ExportFolderEd;
        qobject_cast<QBoxLayout *>(ExportTab->layout())->addWidget(Exportpage, 1);
    }

    // The single-job close-down and the outside folder, after each poll of the main timer; the tick
    // itself then uploads Uploadrefs and closes.
    singlejobtick = [this] {
        if (!ScanFolder.isEmpty()) {
            stopmaintimer();
            const QString folder = ScanFolder;
            ScanFolder.clear();
            const QStringList names = copyexternaljobs(folder, tracefolder);
            ConfigsChecked = true;
            getlatestconfigs();
            if (!Uploadlab.isEmpty()) {
                selectlab(Measurementlabcb, Uploadlab);
                selectlab(Labcb, Uploadlab);
                if (Labcb->currentIndex() >= 0)
                    GetLabinfo(Labcb->currentText(), false);
            }
            if (!names.isEmpty()) {
                RefreshbtnClick();
                Uploadrefs = names.join(QLatin1Char(';'));
            } else if (v) {
                // Nothing came: the tracer link goes on as before.
                MainTimer->start();
            }
            return;
        }
        if (m_singlejobhandled)
            return;
        const tclosedown step = decideclosedown(SingleTraceClosedown, !Uploadlab.isEmpty(),
                                                startupswitch(QStringLiteral("UPLOAD")), UploadAnyway);
        if (step == tclosedown::wait)
            return;
        m_singlejobhandled = true;
        switch (step) {
        case tclosedown::uploadtolab:
            selectlab(Labcb, Uploadlab);
            selectlab(Measurementlabcb, Uploadlab);
            if (Labcb->currentIndex() >= 0)
                GetLabinfo(Labcb->currentText(), false);
            Uploadrefs = SingleTrace;
            break;
        case tclosedown::upload:
            Uploadrefs = SingleTrace;
            break;
        case tclosedown::informandclose:
            stopmaintimer();
            Informcallingprogram();
            close();
            break;
        case tclosedown::wait:
            break;
        }
    };
}

void TTracerfm::Informcallingprogram()
{
    if (Callingprogram.isEmpty())
        return;
    if (platform::informcaller(Callingprogram))
        addtolog(QStringLiteral("Calling program told: ") + Callingprogram);
    else
        addtolog(QStringLiteral("Calling program not reached: ") + Callingprogram);
}

int TTracerfm::exitstatus() const
{
    return singlejobexitstatus(!SingleTrace.isEmpty(), SingleTraceClosedown);
}
