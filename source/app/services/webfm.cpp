/*
 * Reads the chosen laboratory's site and account from its upload ini and opens the signed-in
 * address, in a browser control made by an installed factory or else through the desktop. Go runs
 * the whole path: WeblabcbClick fills site, account and password, webwindowurl joins them, and
 * navigate or openwebaddress takes the result. With autostart set, showing the window runs the
 * same path through a timer. The factory must be installed before a window is constructed, since
 * the constructor asks for the control just once.
 */
#include "app/services/webfm.h"

#include "app/services/webordering.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

twebbrowserfactory &factory()
{
    static twebbrowserfactory f;
    return f;
}

} // namespace

void setwebbrowserfactory(twebbrowserfactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<twebbrowser> makewebbrowser(QWidget *parent)
{
    return factory() ? factory()(parent) : nullptr;
}

TWebfm::TWebfm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Webfm"));
    setWindowTitle(QStringLiteral("Run Web"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Lab"), this));
    Weblabcb = new QComboBox(this);
    Weblabcb->setObjectName(QStringLiteral("Weblabcb"));
    Weblabcb->setEditable(true);
    Webgobtn = new QPushButton(QStringLiteral("Go"), this);
    Webgobtn->setObjectName(QStringLiteral("Webgobtn"));
    Closebtn = new QPushButton(QStringLiteral("Close"), this);
    Closebtn->setObjectName(QStringLiteral("Closebtn"));
    bar->addWidget(Weblabcb, 1);
    bar->addWidget(Webgobtn);
    bar->addWidget(Closebtn);
    layout->addLayout(bar);
    m_browser = makewebbrowser(this);
    if (m_browser) {
        layout->addWidget(m_browser->widget(), 1);
    } else {
        Addresslbl = new QLabel(this);
        Addresslbl->setObjectName(QStringLiteral("Addresslbl"));
        Addresslbl->setWordWrap(true);
        layout->addWidget(Addresslbl, 1);
    }
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    // The timer repeats by default, so it is stopped first: processing events, or a question for a
    // missing account, could otherwise let it fire again and start a second Go.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        QCoreApplication::processEvents();
        WebgobtnClick();
    });
    connect(Webgobtn, &QPushButton::clicked, this, [this] { WebgobtnClick(); });
    connect(Closebtn, &QPushButton::clicked, this, [this] { close(); });
}

TWebfm::~TWebfm() = default;

void TWebfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (autostart && Weblabcb->currentIndex() >= 0)
        Timer1->start();
}

void TWebfm::WeblabcbClick()
{
    // Cleared before the early returns, because WebgobtnClick takes an empty site as nothing to
    // open; typed text that matches no entry ends that way.
    labwebsite.clear();
    const QString lab = Weblabcb->currentText();
    if (lab.isEmpty())
        return;
    // The last entry of that name; an entry that carries an account finds none.
    QString file;
    for (int i = 0; i < weblabinilist.count(); ++i) {
        if (weblabinilist.nameat(i) == lab)
            file = weblabinilist.valueat(i);
    }
    if (file.isEmpty())
        return;
    readweblab(weblabinifolder + file, lab, true, labwebsite, useraccountnumber, useraccountpassword);
}

void TWebfm::WebgobtnClick()
{
    // Override cursors stack, so a return added between here and the restore would leave the wait
    // cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    WeblabcbClick();
    if (!labwebsite.isEmpty()) {
        // The reference goes only to the laboratory its job was sent to.
        const bool carried = referencelab.isEmpty() || Weblabcb->currentText() == referencelab;
        lastaddress = webwindowurl(labwebsite, useraccountnumber, useraccountpassword,
                                   carried ? UserParameterslist : QStringList());
        if (m_browser) {
            m_browser->navigate(lastaddress);
        } else {
            // The label gets the bare site, since lastaddress carries the password.
            Addresslbl->setText(QStringLiteral("Opened in your web browser: ") + labwebsite);
            openwebaddress(lastaddress);
        }
    }
    QGuiApplication::restoreOverrideCursor();
}
