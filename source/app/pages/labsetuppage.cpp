/*
 * Shows one laboratory's upload settings, lets the user change, delete or fetch them, and edits
 * its accounts in a panel laid over the fields. Values go from the laboratory's file through
 * readlabsetup and showlab into the widgets, and come back through shown, a chain of checks and
 * writelabsetup. The account fields have a shorter path of their own, updateaccount, which writes
 * without waiting for "Update". The lab id in Labidlab says which file is worked on; the name and
 * measurement folder remembered beside it tell an edit of that laboratory from the making of
 * another. After a write or a delete, labwritten has the lists built again and then chooses the
 * laboratory's row. While loadingdata is set the page itself is filling the fields, and
 * updateaccount does nothing.
 */
#include "app/pages/labsetuppage.h"

#include "app/pages/pagewidgets.h"

#include "app/labsettings.h"
#include "app/services/settingslocks.h"
#include "app/userconst.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/flowlayout.h"
#include "foundation/ui/listviews.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

using pagewidgets::named;

} // namespace

// The tree of laboratories is handed in, not made here, and may be null: then no click is
// connected and selectnode has nothing to choose. Each service may be left empty too, and is
// tested before it is called.
TLabsetuppage::TLabsetuppage(QTreeWidget *tree, services pageservices, QWidget *parent)
    : QWidget(parent), labstv(tree), m_services(std::move(pageservices))
{
    setObjectName(QStringLiteral("Labsetuppage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The password row has a widget of its own, so that it can be hidden as a whole;
    // FTPPassedChange then reads the lock's state from whether this widget is hidden.
    FTPPasspanel = named<QWidget>(this, QStringLiteral("FTPPasspanel"));
    auto *lock = new QHBoxLayout(FTPPasspanel);
    lock->setContentsMargins(0, 0, 0, 0);
    auto *locklabel = new QLabel(QStringLiteral("Password"), FTPPasspanel);
    FTPPassed = named<QLineEdit>(FTPPasspanel, QStringLiteral("FTPPassed"));
    FTPPassed->setEchoMode(QLineEdit::Password);
    locklabel->setBuddy(FTPPassed);
    lock->addWidget(locklabel);
    lock->addWidget(FTPPassed);
    lock->addStretch(1);
    outer->addWidget(FTPPasspanel);

    // One setEnabled on this widget locks or frees the fields together. That works because adding
    // a layout to its layout makes the widgets in it children of Labfieldspnl, although they were
    // made with the page as parent.
    Labfieldspnl = named<QWidget>(this, QStringLiteral("Labfieldspnl"));
    auto *layout = new QVBoxLayout(Labfieldspnl);
    layout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Labfieldspnl, 1);

    auto *form = new QFormLayout;
    FTPHosted = named<QLineEdit>(this, QStringLiteral("FTPHosted"));
    Labidlab = named<QLabel>(this, QStringLiteral("Labidlab"));
    Labid2lab = named<QLabel>(this, QStringLiteral("Labid2lab"));
    Labnameed = named<QLineEdit>(this, QStringLiteral("Labnameed"));
    Websiteed = named<QLineEdit>(this, QStringLiteral("Websiteed"));
    Controldatelab = named<QLabel>(this, QStringLiteral("Controldatelab"));
    for (QLabel *l : {Labidlab, Labid2lab, Controldatelab})
        holdsdata(l);
    form->addRow(named<QLabel>(this, QStringLiteral("Labidcaptionlbl"), QStringLiteral("Lab ID")), Labidlab);
    form->addRow(QStringLiteral("Name"), Labnameed);
    form->addRow(QStringLiteral("Online Site"), Websiteed);
    form->addRow(QStringLiteral("Site"), FTPHosted);
    layout->addLayout(form);

    Secretgrp = named<QGroupBox>(this, QStringLiteral("Secretgrp"));
    auto *secret = new QFormLayout(Secretgrp);
    FTPUsernameed = named<QLineEdit>(Secretgrp, QStringLiteral("FTPUsernameed"));
    FTPUserpassworded = named<QLineEdit>(Secretgrp, QStringLiteral("FTPUserpassworded"));
    FTPUserpassworded->setEchoMode(QLineEdit::Password);
    Tracefoldered = named<QLineEdit>(Secretgrp, QStringLiteral("Tracefoldered"));
    Measurementsfoldered = named<QLineEdit>(Secretgrp, QStringLiteral("Measurementsfoldered"));
    secret->addRow(named<QLabel>(this, QStringLiteral("Labid2captionlbl"), QStringLiteral("Lab ID")),
                   Labid2lab);
    secret->addRow(QStringLiteral("User Name"), FTPUsernameed);
    secret->addRow(QStringLiteral("Password"), FTPUserpassworded);
    secret->addRow(QStringLiteral("Folder"), Tracefoldered);
    secret->addRow(QStringLiteral("Measurements"), Measurementsfoldered);
    layout->addWidget(Secretgrp);

    // The boxes wrap onto a second row where their captions (longer in some languages) need it.
    auto *boxes = new tflowlayout;
    Labcontrolchk = named<QCheckBox>(this, QStringLiteral("Labcontrolchk"), QStringLiteral("Control Shape"));
    PHPChk = named<QCheckBox>(this, QStringLiteral("PHPChk"), QStringLiteral("PHP"));
    Nidekchk = named<QCheckBox>(this, QStringLiteral("Nidekchk"), QStringLiteral("Nidek"));
    Singlefolderchk =
        named<QCheckBox>(this, QStringLiteral("Singlefolderchk"), QStringLiteral("Single Folder"));
    MeasurementChk =
        named<QCheckBox>(this, QStringLiteral("MeasurementChk"), QStringLiteral("Show Measurement Page"));
    ForceAsciiChk =
        named<QCheckBox>(this, QStringLiteral("ForceAsciiChk"), QStringLiteral("Force ASCII Trace format"));
    UseLanLocalChk = named<QCheckBox>(this, QStringLiteral("UseLanLocalChk"), QStringLiteral("Local"));
    for (QCheckBox *box :
         {Labcontrolchk, PHPChk, Nidekchk, Singlefolderchk, MeasurementChk, ForceAsciiChk, UseLanLocalChk})
        boxes->addWidget(box);
    boxes->addWidget(Controldatelab);
    layout->addLayout(boxes);

    auto *user = new QFormLayout;
    Label18 = named<QLabel>(this, QStringLiteral("Label18"),
                            QStringLiteral("User Configuration (click to update)"));
    // A QLabel has no clicked signal, so the underline shows that it can be clicked and the page's
    // event filter catches the click. Label18Click takes the underline off again.
    QFont underlined = Label18->font();
    underlined.setUnderline(true);
    Label18->setFont(underlined);
    Label18->installEventFilter(this);
    Accounted = named<QLineEdit>(this, QStringLiteral("Accounted"));
    Passworded = named<QLineEdit>(this, QStringLiteral("Passworded"));
    Passworded->setEchoMode(QLineEdit::Password);
    Passivechk =
        named<QCheckBox>(this, QStringLiteral("Passivechk"), QStringLiteral("Passive(Firewall pass)"));
    SuppAlterchk = named<QCheckBox>(
        this, QStringLiteral("SuppAlterchk"),
        QStringLiteral("I wish to alter the size of trace before uploading to this supplier"));
    // The account controls stay disabled until Label18Click enables them; showlab changes their
    // values and leaves that state as it is.
    for (QWidget *w : {static_cast<QWidget *>(Accounted), static_cast<QWidget *>(Passworded),
                       static_cast<QWidget *>(Passivechk), static_cast<QWidget *>(SuppAlterchk)})
        w->setEnabled(false);
    user->addRow(Label18);
    user->addRow(QStringLiteral("Account number"), Accounted);
    user->addRow(QStringLiteral("Password"), Passworded);
    user->addRow(Passivechk);
    user->addRow(SuppAlterchk);
    layout->addLayout(user);

    Corrpnl = named<QWidget>(this, QStringLiteral("Corrpnl"));
    auto *corr = new QHBoxLayout(Corrpnl);
    corr->setContentsMargins(0, 0, 0, 0);
    // The edit is taken as a reference to the member pointer, so the call fills the member itself.
    // The caption's object name is made from the field's: "Plasticed" gives "Plasticedlbl". All
    // six pairs sit in Corrpnl, which showsecret shows or hides in one step.
    auto addcorr = [&](QLineEdit *&edit, const QString &name, const QString &caption) {
        edit = named<QLineEdit>(Corrpnl, name);
        corr->addWidget(named<QLabel>(Corrpnl, name + QStringLiteral("lbl"), caption));
        corr->addWidget(edit);
    };
    addcorr(Plasticed, QStringLiteral("Plasticed"), QStringLiteral("Plastic"));
    addcorr(Metaled, QStringLiteral("Metaled"), QStringLiteral("Metal"));
    addcorr(Rimlessed, QStringLiteral("Rimlessed"), QStringLiteral("Rimless"));
    addcorr(Supraed, QStringLiteral("Supraed"), QStringLiteral("Supra"));
    addcorr(Fullrimed, QStringLiteral("Fullrimed"), QStringLiteral("Full Rim"));
    addcorr(Patterned, QStringLiteral("Patterned"), QStringLiteral("Pattern"));
    layout->addWidget(Corrpnl);

    auto *buttons = new QHBoxLayout;
    Updateftpconfigbtn =
        named<QPushButton>(this, QStringLiteral("Updateftpconfigbtn"), QStringLiteral("Update"));
    Deleteftpbtn = named<QPushButton>(this, QStringLiteral("Deleteftpbtn"), QStringLiteral("Delete"));
    Latestbtn = named<QPushButton>(this, QStringLiteral("Latestbtn"), QStringLiteral("Latest"));
    buttons->addWidget(Updateftpconfigbtn);
    buttons->addWidget(Deleteftpbtn);
    buttons->addWidget(Latestbtn);
    Latestlbl = named<QLabel>(this, QStringLiteral("Latestlbl"));
    holdsdata(Latestlbl);
    Latestlbl->setWordWrap(true);
    buttons->addWidget(Latestlbl, 1);
    layout->addLayout(buttons);

    AccountsGB = named<QGroupBox>(this, QStringLiteral("AccountsGB"), QStringLiteral("Accounts"));
    auto *acc = new QVBoxLayout(AccountsGB);
    AccountsLV = named<QTreeWidget>(AccountsGB, QStringLiteral("AccountsLV"));
    AccountsLV->setHeaderLabels({QStringLiteral("Account"), QStringLiteral("Password")});
    AccountsLV->setRootIsDecorated(false);
    // Several rows can be selected for RemoveAccBtnClick, which deletes them together;
    // AccountsLVClick takes the current row alone.
    AccountsLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    acc->addWidget(AccountsLV);
    auto *accedits = new QHBoxLayout;
    AccountLEdit = named<QLineEdit>(AccountsGB, QStringLiteral("AccountLEdit"));
    PasswordLedit = named<QLineEdit>(AccountsGB, QStringLiteral("PasswordLedit"));
    UpdateAccBtn = named<QPushButton>(AccountsGB, QStringLiteral("UpdateAccBtn"), QStringLiteral("Update"));
    RemoveAccBtn = named<QPushButton>(AccountsGB, QStringLiteral("RemoveAccBtn"), QStringLiteral("Remove"));
    CloseAccBtn = named<QPushButton>(AccountsGB, QStringLiteral("CloseAccBtn"), QStringLiteral("Close"));
    for (QWidget *w : {static_cast<QWidget *>(AccountLEdit), static_cast<QWidget *>(PasswordLedit),
                       static_cast<QWidget *>(UpdateAccBtn), static_cast<QWidget *>(RemoveAccBtn),
                       static_cast<QWidget *>(CloseAccBtn)})
        accedits->addWidget(w);
    acc->addLayout(accedits);
    // The account editor opens over the fields, outside the layout: the fields stay where they are
    // while it is open, so no click meant for one lands on another.
    AccountsGB->setAutoFillBackground(true);
    // Label18Click gives the panel its place and size each time it opens it, since no layout does
    // so.
    AccountsGB->setVisible(false);
    layout->addStretch(1);

    // Tab follows the fields from top to bottom, as they stand on the page.
    const QList<QWidget *> taborder = {FTPPassed,      Labnameed,
                                       Websiteed,      FTPHosted,
                                       FTPUsernameed,  FTPUserpassworded,
                                       Tracefoldered,  Measurementsfoldered,
                                       Labcontrolchk,  PHPChk,
                                       Nidekchk,       Singlefolderchk,
                                       MeasurementChk, ForceAsciiChk,
                                       UseLanLocalChk, Accounted,
                                       Passworded,     Passivechk,
                                       SuppAlterchk,   Plasticed,
                                       Metaled,        Rimlessed,
                                       Supraed,        Fullrimed,
                                       Patterned,      Updateftpconfigbtn,
                                       Deleteftpbtn,   Latestbtn,
                                       AccountsLV,     AccountLEdit,
                                       PasswordLedit,  UpdateAccBtn,
                                       RemoveAccBtn,   CloseAccBtn};
    // The pairs must be linked in list order, because setTabOrder puts its second widget right
    // behind its first: A to B, then B to C. The loop starts at 1 as each step links a widget to
    // the one before it.
    for (qsizetype i = 1; i < taborder.size(); ++i)
        setTabOrder(taborder.at(i - 1), taborder.at(i));

    // The order of these steps matters: FTPPassedChange reveals the hidden settings but never
    // hides them, so showsecret(false) has to come before the first check. That first call also
    // sets whether the fields are enabled before anything is typed.
    connect(FTPPassed, &QLineEdit::textChanged, this, [this] { FTPPassedChange(); });
    showsecret(false);
    FTPPassedChange();

    if (labstv)
        connect(labstv, &QTreeWidget::itemClicked, this, [this] { labstvClick(); });
    connect(Updateftpconfigbtn, &QPushButton::clicked, this, [this] { UpdateftpconfigbtnClick(); });
    connect(Deleteftpbtn, &QPushButton::clicked, this, [this] { DeleteftpbtnClick(); });
    connect(Latestbtn, &QPushButton::clicked, this, [this] { LatestbtnClick(); });
    connect(AccountsLV, &QTreeWidget::itemClicked, this, [this] { AccountsLVClick(); });
    connect(UpdateAccBtn, &QPushButton::clicked, this, [this] { UpdateAccBtnClick(); });
    connect(RemoveAccBtn, &QPushButton::clicked, this, [this] { RemoveAccBtnClick(); });
    connect(CloseAccBtn, &QPushButton::clicked, this, [this] { CloseAccBtnClick(); });
    // The edits report when editing ends, not at each character, so a half-typed account is not
    // written while it is being typed. The boxes use clicked and not toggled: clicked comes from
    // the user, whereas setChecked in showlab would raise toggled as well.
    connect(Accounted, &QLineEdit::editingFinished, this, [this] { updateaccount(); });
    connect(Passworded, &QLineEdit::editingFinished, this, [this] { updateaccount(); });
    connect(Passivechk, &QCheckBox::clicked, this, [this] { updateaccount(); });
    connect(SuppAlterchk, &QCheckBox::clicked, this, [this] { updateaccount(); });
}

// Runs at each change of the text, so the right password opens the page without a button. Once
// opened it stays open: nothing here shows the password panel again.
void TLabsetuppage::FTPPassedChange()
{
    // The date is read at each check and handed over with the text, so the answer may depend on
    // the day.
    if (labsetupunlocked(FTPPassed->text(), platform::clock().now().date())) {
        FTPPasspanel->setVisible(false);
        showsecret(true);
    }
    // isHidden tells whether the panel itself was hidden. !isVisible() would not do: it is true as
    // well while the page is not yet on screen, as during the constructor, and would enable the
    // fields without the password.
    Labfieldspnl->setEnabled(FTPPasspanel->isHidden());
}

// The boxes and Corrpnl stand outside Secretgrp and have to be switched one by one; Labcontrolchk,
// the name and the two site fields stay visible in both states. Hiding does not empty a field:
// showlab still fills it and shown still reads it.
void TLabsetuppage::showsecret(bool show)
{
    Secretgrp->setVisible(show);
    for (QWidget *w : {static_cast<QWidget *>(PHPChk), static_cast<QWidget *>(MeasurementChk),
                       static_cast<QWidget *>(Nidekchk), static_cast<QWidget *>(UseLanLocalChk),
                       static_cast<QWidget *>(ForceAsciiChk), static_cast<QWidget *>(Singlefolderchk),
                       static_cast<QWidget *>(Corrpnl)})
        w->setVisible(show);
}

bool TLabsetuppage::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of the mouse button, then passes the event on, so the label handles it
    // as usual.
    if (watched == Label18 && event->type() == QEvent::MouseButtonRelease)
        Label18Click();
    return QWidget::eventFilter(watched, event);
}

QString TLabsetuppage::labfolder() const
{
    // Asked for at each use and not kept, so a change of folder is followed at once. Without the
    // service it is an empty string.
    return m_services.labfolder ? m_services.labfolder() : QString();
}

// Takes the fields as typed, without trimming or checking. The upload date, the webservice flag
// and measurementsworkedout keep their defaults, as no field is read for them;
// UpdateftpconfigbtnClick works out measurementsworkedout itself.
tlabsetupdata TLabsetuppage::shown() const
{
    tlabsetupdata d;
    // The id of the laboratory shown, even when its name has been retyped: "Update" settles
    // afterwards which laboratory is meant.
    d.labid = Labidlab->text();
    d.name = Labnameed->text();
    d.site = FTPHosted->text();
    d.username = FTPUsernameed->text();
    d.ftppassword = FTPUserpassworded->text();
    d.tracefolder = Tracefoldered->text();
    d.measurementsfolder = Measurementsfoldered->text();
    d.website = Websiteed->text();
    d.controlshape = Labcontrolchk->isChecked();
    d.php = PHPChk->isChecked();
    d.nidek = Nidekchk->isChecked();
    d.singlefolder = Singlefolderchk->isChecked();
    d.measurements = MeasurementChk->isChecked();
    d.forceascii = ForceAsciiChk->isChecked();
    d.uselanlocal = UseLanLocalChk->isChecked();
    d.passive = Passivechk->isChecked();
    d.applycorrection = SuppAlterchk->isChecked();
    d.accounts = Accounted->text();
    d.accountpasswords = Passworded->text();
    d.plastic = Plasticed->text();
    d.metal = Metaled->text();
    d.rimless = Rimlessed->text();
    d.supra = Supraed->text();
    d.fullrim = Fullrimed->text();
    d.pattern = Patterned->text();
    return d;
}

// Sets each field from d, also where d holds an empty value, so nothing of the laboratory shown
// before is left behind.
void TLabsetuppage::showlab(const tlabsetupdata &d)
{
    loadingdata = true;
    // These three values are what later edits are compared with: the name tells whether the same
    // laboratory is still meant, the folder whether Measurementsfoldered was left alone.
    // m_workedoutmeasurements doubles as a flag: it is filled when the folder was worked out and
    // empty when it was stored.
    m_shownname = d.name;
    m_workedoutmeasurements = d.measurementsworkedout ? d.measurementsfolder : QString();
    m_shownmeasurements = d.measurementsfolder;
    Labidlab->setText(d.labid);
    Labid2lab->setText(d.labid);
    Labnameed->setText(d.name);
    FTPHosted->setText(d.site);
    FTPUsernameed->setText(d.username);
    Passivechk->setChecked(d.passive);
    SuppAlterchk->setChecked(d.applycorrection);
    FTPUserpassworded->setText(d.ftppassword);
    Tracefoldered->setText(d.tracefolder);
    Measurementsfoldered->setText(d.measurementsfolder);
    Accounted->setText(d.accounts);
    Passworded->setText(d.accountpasswords);
    Websiteed->setText(d.website);
    Labcontrolchk->setChecked(d.controlshape);
    // 0 stands for no date and leaves the label blank. Counted as a day it would appear as 30
    // December 1899, with 1 as the 31st.
    Controldatelab->setText(
        d.controluploaddate == 0
            ? QString()
            : daystodate(d.controluploaddate).toString(platform::userFormatSettings().shortDateFormat));
    PHPChk->setChecked(d.php);
    Nidekchk->setChecked(d.nidek);
    ForceAsciiChk->setChecked(d.forceascii);
    Singlefolderchk->setChecked(d.singlefolder);
    UseLanLocalChk->setChecked(d.uselanlocal);
    MeasurementChk->setChecked(d.measurements);
    Plasticed->setText(d.plastic);
    Metaled->setText(d.metal);
    Rimlessed->setText(d.rimless);
    Supraed->setText(d.supra);
    Fullrimed->setText(d.fullrim);
    Patterned->setText(d.pattern);
    loadingdata = false;
}

void TLabsetuppage::labstvClick()
{
    const QTreeWidgetItem *node = labstv ? labstv->currentItem() : nullptr;
    if (!node)
        return;
    // The id is copied out of the row before the editor is closed: that can rebuild the tree and
    // delete the row, so node must not be used afterwards.
    const QString labid = node->text(0);
    Latestlbl->clear();
    // An open account editor holds the rows of the laboratory shown: they go into its file before
    // another laboratory is shown, never into the next one's. The lists are built again by that
    // write: the laboratory clicked is chosen in the new tree.
    if (m_accountsopen) {
        // Runs while Labidlab still holds the old laboratory, since updateaccount takes from there
        // the file it writes to.
        CloseAccBtnClick();
        selectnode(labid);
    }
    showlab(readlabsetup(labfolder(), labid));
}

void TLabsetuppage::labwritten(const QString &labid, bool controlcheck)
{
    // The lists are built first and the row chosen second, because rebuilding replaces the rows.
    // controlcheck is passed through; updateaccount gives false for it.
    if (m_services.relist)
        m_services.relist(controlcheck);
    // DeleteftpbtnClick passes an empty id, to have the lists rebuilt without naming a laboratory
    // to choose.
    selectnode(labid);
}

void TLabsetuppage::selectnode(const QString &labid)
{
    if (!labstv)
        return;
    // Compares the whole id, letter case included, with column 0 of the top-level rows; when none
    // matches, the current row stays. setCurrentItem does not raise itemClicked, so choosing a row
    // here does not run labstvClick and load the page again.
    for (int i = 0; i < labstv->topLevelItemCount(); ++i) {
        if (labstv->topLevelItem(i)->text(0) == labid) {
            labstv->setCurrentItem(labstv->topLevelItem(i));
            return;
        }
    }
}

// Settles first which laboratory is meant, then checks, then writes. Up to writelabsetup changes
// are made to the copy d alone, so a refusal at any step leaves the file as it was and the typed
// values in the fields for correction.
void TLabsetuppage::UpdateftpconfigbtnClick()
{
    tlabsetupdata d = shown();
    // With "A_B" shown for the name "A B", an unchanged name keeps "A_B"; changed to "C D" it
    // gives "C_D", which is another file. The id has to be settled here, as the later checks use
    // it to tell this laboratory from the others.
    d.labid = labsetupid(d.labid, m_shownname, d.name);
    if (d.labid.isEmpty())
        return;
    // A correction that is no number within the limits is named, and nothing is written.
    const QString refused = labsetupcorrectionsproblem(d);
    // The check also rewrites the accepted corrections inside d into the form that is stored, such
    // as "0.20"; the fields keep what was typed.
    if (!refused.isEmpty()) {
        warningmessage(refused, QString());
        return;
    }
    // Saving the shown laboratory under its unchanged name asks nothing, even where another
    // laboratory already has the same name. The question is for a name that is new to this
    // laboratory.
    const bool sameshown = d.labid == Labidlab->text() && d.name == m_shownname;
    const QString namedid = sameshown ? QString() : labidnamed(labfolder(), d.name, d.labid);
    if (!namedid.isEmpty()) {
        // A name is one laboratory's: the other laboratory of that name is replaced, or nothing is written.
        if (dialogmessage(
                programmessage(
                    QStringLiteral(
                        "A laboratory named \"%1\" exists already (Lab ID %2). Replace its settings?"))
                    .arg(d.name.trimmed(), namedid),
                tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0, tmsgdlgbtn::no) != mryes)
            return;
        // From here on the other laboratory is the target: the checks below and the write use its
        // id and its file, and the file of the laboratory shown is left alone.
        d.labid = namedid;
    } else if (d.labid != Labidlab->text() && labsetupexists(labfolder(), d.labid) &&
               dialogmessage(programmessage(
                                 QStringLiteral(
                                     "A laboratory with the Lab ID %1 exists already. Replace its settings?"))
                                 .arg(d.labid),
                             tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0,
                             tmsgdlgbtn::no) != mryes) {
        // Another laboratory's file is replaced only when the user says so.
        return;
    }
    // A measurement folder left as shown is worked out again from the trace folder written: for the
    // shown laboratory when it was worked out, and always for another laboratory, which never takes
    // the shown one's folder unless it was typed.
    const bool leftasshown = d.measurementsfolder == m_shownmeasurements;
    // Letter case is ignored, as in the look-up of the file: "North" and "NORTH" are the same
    // laboratory.
    const bool another = d.labid.compare(Labidlab->text(), Qt::CaseInsensitive) != 0;
    // Say A is shown with a stored folder that nobody touched. Saved as A, another is false and
    // the flag is empty, so the folder is written as it stands. Saved under a new name as B,
    // another is true and B's folder is worked out from its trace folder. A folder typed anew is
    // taken in both cases. This must be settled before the folder checks and the write, which go
    // by it.
    d.measurementsworkedout = leftasshown && (another || !m_workedoutmeasurements.isEmpty());
    // A measurement folder that is none of the laboratory's own is asked for, and nothing is written.
    // A value the file cannot hold would be lost, or would stop the write part way: nothing is written.
    if (const QStringList unstorable = labsetupunstorable(d); !unstorable.isEmpty()) {
        warningmessage(
            programmessage(QStringLiteral("The laboratory's file cannot hold these values as typed "
                                          "(a line break or a character it has no code for, \"=\" "
                                          "in a Name, \":\" or a double quote in an account): %1. "
                                          "Nothing was written."))
                .arg(unstorable.join(QStringLiteral(", "))),
            QString());
        return;
    }
    // Each entry of the lists names one laboratory: a Name or an account that makes another
    // laboratory's entry is refused.
    if (const QString twin = labsetupentryproblem(labfolder(), d); !twin.isEmpty()) {
        warningmessage(twin, QString());
        return;
    }
    // The message may be about either folder. Asking for the measurement folder's message again
    // and comparing the two texts tells which field gets the focus.
    const QString problem = labsetupfolderproblem(d);
    if (!problem.isEmpty()) {
        warningmessage(problem, QString());
        (labsetupmeasurementsproblem(d) == problem ? Measurementsfoldered : Tracefoldered)->setFocus();
        return;
    }
    // A copy-route folder that is one of the program's own, or another laboratory's, is named, and
    // nothing is written.
    const QList<townfolder> ownfolders =
        m_services.ownfolders ? m_services.ownfolders() : QList<townfolder>();
    // Filled in by the call below and read when it refuses, to put the focus into the field at
    // fault. The file handed over is the one about to be written, which need not be that of the
    // laboratory shown.
    bool infolder = false;
    if (const QString own =
            labsetupownfolderproblem(d, ownfolders, labsetupfile(labfolder(), d.labid), &infolder);
        !own.isEmpty()) {
        warningmessage(own, QString());
        (infolder ? Tracefoldered : Measurementsfoldered)->setFocus();
        return;
    }
    const tlabsetupwrite written = writelabsetup(labfolder(), d);
    // Errors do not always mean that nothing was written: single values may have failed while the
    // rest is stored. So the warning comes first, and written alone decides whether to go on.
    if (!written.errors.isEmpty())
        warningmessage(programmessage(QStringLiteral("These values could not be written into the laboratory's "
                                                     "file and keep what it held: %1"))
                           .arg(written.errors.join(QStringLiteral(", "))),
                       QString());
    if (!written.written)
        return;
    // The page now shows the laboratory just written, which may be a new one or the one replaced.
    // The remembered name has to follow, or updateaccount would take the name for a changed one
    // and stop writing the accounts.
    Labidlab->setText(written.labid);
    Labid2lab->setText(written.labid);
    m_shownname = d.name;
    loadingdata = true;
    // The writer may have worked this folder out, so the field takes the writer's result and not
    // what d held.
    Measurementsfoldered->setText(written.measurementsfolder);
    loadingdata = false;
    // The folder is stored by now and counts as the laboratory's own. If the trace folder alone is
    // changed later, the next "Update" keeps this measurement folder.
    m_workedoutmeasurements.clear();
    m_shownmeasurements = written.measurementsfolder;
    if (m_services.showmeasurements)
        m_services.showmeasurements(d.measurements);
    labwritten(written.labid);
}

void TLabsetuppage::DeleteftpbtnClick()
{
    // The laboratory shown is the one deleted, whichever row of the tree the keyboard moved to; the
    // question names it as its file does.
    const QString labid = Labidlab->text();
    if (labid.isEmpty() || !labsetupexists(labfolder(), labid))
        return;
    // A blank name in the file is replaced by the lab id, so the question does not show empty
    // quotes.
    const QString name = readlabsetup(labfolder(), labid).name.trimmed();
    if (dialogmessage(programmessage(QStringLiteral("Delete the laboratory \"%1\" (Lab ID %2)?"))
                          .arg(name.isEmpty() ? labid : name, labid),
                      tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0,
                      tmsgdlgbtn::no) != mryes)
        return;
    deletelabsetup(labfolder(), labid);
    if (Labidlab->text() == labid) {
        // The editor's rows were the deleted laboratory's.
        m_accountsopen = false;
        AccountsLV->clear();
        AccountsGB->setVisible(false);
        // With no id here updateaccount, "Delete" and "Latest" touch no file. The other fields
        // keep their text, and an "Update" now would make a laboratory from them, its id taken
        // from the name.
        Labidlab->clear();
        Labid2lab->clear();
        m_shownname.clear();
        m_workedoutmeasurements.clear();
        m_shownmeasurements.clear();
        Latestlbl->clear();
    }
    labwritten(QString());
}

void TLabsetuppage::LatestbtnClick()
{
    const QString labid = Labidlab->text();
    if (labid.isEmpty()) {
        Latestlbl->setText(QStringLiteral("No laboratory is shown: pick one in the list first."));
        return;
    }
    // The fetch puts the reason for a failure here. Where it gives none, or there is no fetch
    // service at all, the message says "no reply".
    QString why;
    // A merged file is shown again by the fetch itself (latestmerged).
    if (m_services.latest && m_services.latest(labid, why)) {
        Latestlbl->setText(QStringLiteral("The latest settings of ") + labid +
                           QStringLiteral(" were fetched and are shown."));
        // The merge may rename the laboratory or change its route: the lists and pages follow its file.
        labwritten(labid);
    } else {
        Latestlbl->setText(QStringLiteral("The latest settings of ") + labid +
                           QStringLiteral(" could not be fetched (") +
                           (why.isEmpty() ? QStringLiteral("no reply") : why) +
                           QStringLiteral("); the settings shown are unchanged."));
    }
}

// Called with the id of the laboratory whose file was merged. If the page shows another one by
// then, nothing happens and that one stays; otherwise the fields are filled from the file again,
// over anything typed and not yet saved.
void TLabsetuppage::latestmerged(const QString &labid)
{
    if (labid.isEmpty() || labid.compare(Labidlab->text(), Qt::CaseInsensitive) != 0)
        return;
    showlab(readlabsetup(labfolder(), Labidlab->text()));
}

// While the editor is open the list itself is the store of its rows: account in column 0, password
// in column 1. The order is kept, as joinaccounts pairs the two by position.
QList<tlabaccount> TLabsetuppage::accountrows() const
{
    QList<tlabaccount> rows;
    for (int i = 0; i < AccountsLV->topLevelItemCount(); ++i)
        rows.append({AccountsLV->topLevelItem(i)->text(0), AccountsLV->topLevelItem(i)->text(1)});
    return rows;
}

void TLabsetuppage::fillaccountslist(const QList<tlabaccount> &rows)
{
    // The tree owns its items: clear() deletes the old ones, and each new item adds itself through
    // its constructor, so none is deleted by hand.
    AccountsLV->clear();
    for (const tlabaccount &row : rows)
        new QTreeWidgetItem(AccountsLV, QStringList{row.account, row.password});
    AccountsLV->resizeColumnToContents(0);
    AccountsLV->resizeColumnToContents(1);
}

void TLabsetuppage::Label18Click()
{
    for (QWidget *w : {static_cast<QWidget *>(Accounted), static_cast<QWidget *>(Passworded),
                       static_cast<QWidget *>(Passivechk), static_cast<QWidget *>(SuppAlterchk)})
        w->setEnabled(true);
    QFont plain = Label18->font();
    plain.setUnderline(false);
    Label18->setFont(plain);
    // Starts from the fields, not from the file. Accounts "12:34" with passwords "x" give two
    // rows: 12 with x, and 34 with an empty password.
    fillaccountslist(splitaccounts(Accounted->text(), Passworded->text()));
    // At the left edge, at the height of the account number, as far as the page reaches.
    const QSize hint = AccountsGB->sizeHint();
    // Kept within the page: with the account number at 300, a page 400 high and a panel of 150,
    // the top is the smaller of 300 and 250, so 250. On a page 100 high it would be -50, and
    // becomes 0. mapTo is needed because Accounted lies inside Labfieldspnl and its own position
    // is relative to that.
    const int top = qMax(0, qMin(Accounted->mapTo(this, QPoint(0, 0)).y(), height() - hint.height()));
    AccountsGB->setGeometry(2, top, qMax(hint.width(), width() / 2), hint.height());
    // The panel and Labfieldspnl are both children of the page, so it has to be raised to lie
    // above the fields.
    AccountsGB->raise();
    AccountsGB->setVisible(true);
    m_accountsopen = true;
}

void TLabsetuppage::AccountsLVClick()
{
    QTreeWidgetItem *row = AccountsLV->currentItem();
    if (!row)
        return;
    // The row is not remembered, just its text. "Update" finds the row again by the account, so a
    // changed account number adds a row and leaves the old one.
    AccountLEdit->setText(row->text(0));
    PasswordLedit->setText(row->text(1));
}

// Changes the list in the editor alone; the file is written when the editor closes. A blank
// account is turned down, and both edits keep their text.
void TLabsetuppage::UpdateAccBtnClick()
{
    QList<tlabaccount> rows = accountrows();
    if (!updateaccountrow(rows, AccountLEdit->text(), PasswordLedit->text()))
        return;
    fillaccountslist(rows);
    AccountLEdit->clear();
    PasswordLedit->clear();
}

void TLabsetuppage::RemoveAccBtnClick()
{
    // selectedItems returns a list of its own, so rows can be deleted while it is walked; a
    // deleted item takes itself out of the tree.
    const QList<QTreeWidgetItem *> selected = AccountsLV->selectedItems();
    for (QTreeWidgetItem *row : selected)
        delete row;
    AccountLEdit->clear();
}

void TLabsetuppage::CloseAccBtnClick()
{
    // A closed editor holds no laboratory's rows: nothing to write.
    if (!m_accountsopen)
        return;
    // Lowered before the write, so that a second call, perhaps while a warning is open, finds the
    // editor closed and does not write again.
    m_accountsopen = false;
    QString accounts;
    QString passwords;
    // The rows must be read before the list is cleared, and the fields filled before
    // updateaccount, which takes its values from them. setText raises no editingFinished, hence
    // the direct call at the end.
    joinaccounts(accountrows(), accounts, passwords);
    Accounted->setText(accounts);
    Passworded->setText(passwords);
    AccountsLV->clear();
    AccountsGB->setVisible(false);
    updateaccount();
}

// Writes the four account controls into the file of the laboratory shown, without the rest of the
// page. Accounts that are refused are replaced by what the file holds; accepted ones are written
// and the lists rebuilt.
void TLabsetuppage::updateaccount()
{
    if (loadingdata || Labidlab->text().isEmpty())
        return;
    // Another name makes another laboratory: its values wait for "Update", which writes its own file;
    // the laboratory shown keeps its own.
    if (Labnameed->text() != m_shownname)
        return;
    // A fresh record holding just the account values: a half-typed folder or name elsewhere on the
    // page cannot cause a refusal here.
    tlabsetupdata accounts;
    accounts.accounts = Accounted->text();
    accounts.accountpasswords = Passworded->text();
    // The box as shown: in a folder the accounts share, an account holding "_" is refused.
    accounts.singlefolder = Singlefolderchk->isChecked();
    const QStringList refused = labsetupunstorable(accounts);
    if (!refused.isEmpty()) {
        warningmessage(programmessage(QStringLiteral("The accounts could not be written into the laboratory's "
                                                     "file: %1"))
                           .arg(refused.join(QStringLiteral(", "))),
                       QString());
        showheldaccounts();
        return;
    }
    // The entry check needs the id and the name: the id keeps the laboratory from being compared
    // with itself, and the name is the first half of its "name:account" entries.
    accounts.labid = Labidlab->text();
    accounts.name = Labnameed->text();
    if (const QString twin = labsetupentryproblem(labfolder(), accounts); !twin.isEmpty()) {
        warningmessage(twin, QString());
        showheldaccounts();
        return;
    }
    // The closing true is keepstored: an account whose password is missing here keeps the stored
    // one. Without it, saving such an account would replace its password with an empty one.
    if (!writelabaccounts(labfolder(), Labidlab->text(), Accounted->text(), Passworded->text(),
                          Passivechk->isChecked(), SuppAlterchk->isChecked(), true)) {
        warningmessage(programmessage(QStringLiteral("The accounts could not be written into the laboratory's "
                                                     "file: %1"))
                           .arg(Labidlab->text()),
                       QString());
        showheldaccounts();
    }
    // What was written (a failed write may have written a part) is what every page reads again; the
    // account fields change no control-shape setting.
    labwritten(Labidlab->text(), false);
}

void TLabsetuppage::showheldaccounts()
{
    // Accounts refused or not written are not the laboratory's: the fields show what its file holds,
    // which every upload reads.
    const tlabsetupdata held = readlabsetup(labfolder(), Labidlab->text());
    // Puts back the account controls alone, where showlab would also overwrite what the user has
    // typed into the other fields.
    loadingdata = true;
    Accounted->setText(held.accounts);
    Passworded->setText(held.accountpasswords);
    Passivechk->setChecked(held.passive);
    SuppAlterchk->setChecked(held.applycorrection);
    loadingdata = false;
}
