// The main window's side of the pages in this folder: each page is built into its tab and given the
// window's services; the window's hooks (control traces, the single-job close-down, the control
// shapes of the laboratory reads) are installed here.

#include "app/tracerfm.h"

#include "app/pages/importexportpages.h"
#include "app/pages/labsetuppage.h"
#include "platform/inifile.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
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
}
