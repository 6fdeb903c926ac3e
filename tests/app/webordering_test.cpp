/*
 * Checks how the web address for ordering from a laboratory is built from its ini file, and that a
 * window opens it. Each test writes the ini file into a temporary folder, then calls the address
 * functions directly or drives a TWebfm whose browser merely logs where it is sent. The password
 * is stored enciphered in a section named after the account. Reference, account and password are
 * passed by reference, so what one call leaves in them reaches the next. The browser factory
 * outlives a window and has to be put back by the test that sets it.
 */
#include "app/services/webordering.h"

#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/inifile.h"
#include "platform/qtprint.h"
#include "windowfixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

class WebOrdering : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        ASSERT_TRUE(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("lab1.ini"));
    }
    // Replaces the whole file, so no key from an earlier case survives. The file is closed on
    // return, before the code under test reads it.
    void write(const QByteArray &text)
    {
        QFile f(m_ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir m_dir;
    QString m_ini;
};

TEST_F(WebOrdering, AddressCarriesEncodedAccountPasswordAndTheReferenceOnce)
{
    write("[Data]\r\nWebsite=https://order.example.test/shop\r\nUserAccountnumber=A 1&2\r\n[A "
          "1&2]\r\npassword=" +
          encrypttohex(QStringLiteral("p&w=1 %")).toLatin1() + "\r\n");
    QString trace = QStringLiteral("AB/7 X");
    QString account;
    QString password;
    // Reserved characters in the values must be encoded or they would break up the query: in
    // "p&w=1 %" the & becomes %26, the = %3D, the space %20 and the % %25.
    EXPECT_EQ(makelabweburl(QStringLiteral("Lab One"), m_ini, QString(), trace, account, password),
              QStringLiteral("https://order.example.test/shop?user=A%201%262&password=p%26w%3D1%20%25"
                             "&Refer=AB%2F7%20X&TraceID=AB%2F7%20X&OT=2&NoValid=1"));
    EXPECT_TRUE(trace.isEmpty()) << "the reference is used once";
    EXPECT_EQ(account, QStringLiteral("A 1&2"));
    EXPECT_EQ(password, QStringLiteral("p&w=1 %"));
    // With trace now empty, everything from &Refer to NoValid=1 drops out of the address.
    EXPECT_EQ(makelabweburl(QStringLiteral("Lab One"), m_ini, QString(), trace, account, password),
              QStringLiteral("https://order.example.test/shop?user=A%201%262&password=p%26w%3D1%20%25"));

    EXPECT_EQ(webwindowurl(QStringLiteral("https://o.test/"), QStringLiteral("a&b"), QString(),
                           referenceparameters(QStringLiteral("7/1"))),
              QStringLiteral("https://o.test/?User=a%26b&Refer=7%2F1&TraceID=7%2F1&OT=2"));
}

TEST_F(WebOrdering, OwnUrlNoSiteAndMissingAccountCases)
{
    // An address of the laboratory's own: used as it is, nothing asked.
    write("[Data]\r\nURL=https://lab.example.test/go\r\nWebsite=https://x.test\r\n");
    scripteddialogs dialogs;
    // Neither of the first two calls uses this up, which is why the third address still carries
    // Refer=1.
    QString trace = QStringLiteral("1");
    QString account;
    QString password;
    EXPECT_EQ(makelabweburl(QStringLiteral("L"), m_ini, QString(), trace, account, password),
              QStringLiteral("https://lab.example.test/go"));
    EXPECT_TRUE(dialogs.questions().isEmpty());

    write("[Data]\r\nWebsite=\r\n");
    dialogs.answer(mrok);
    EXPECT_TRUE(makelabweburl(QStringLiteral("L"), m_ini, QString(), trace, account, password).isEmpty());
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Web site is not configured"));

    // Account and password asked and stored (the password enciphered).
    write("[Data]\r\nWebsite=https://x.test\r\n");
    // The account is asked for first, then the password.
    dialogs.answer(mrok, QStringLiteral("77"));
    dialogs.answer(mrok, QStringLiteral("pw"));
    EXPECT_EQ(makelabweburl(QStringLiteral("Lab One"), m_ini, QString(), trace, account, password),
              QStringLiteral("https://x.test?user=77&password=pw&Refer=1&TraceID=1&OT=2&NoValid=1"));
    // Index 0 is the "not configured" message from the case before, as one object collects the
    // questions of all three cases.
    EXPECT_EQ(dialogs.questions().at(1).title, QStringLiteral("Missing Lab Account number for Lab One"));
    const platform::IniFile ini(m_ini);
    EXPECT_EQ(ini.readString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), QString()),
              QStringLiteral("77"));
    const QString stored = ini.readString(QStringLiteral("77"), QStringLiteral("password"), QString());
    EXPECT_NE(stored, QStringLiteral("pw"));
    EXPECT_EQ(decryptfromhex(stored), QStringLiteral("pw"));
}

} // namespace

#include "app/services/webfm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace
{

// A browser control that records where it was sent.
class recordingbrowser : public twebbrowser
{
public:
    // The label belongs to its Qt parent, and the log is held by reference, so the list must
    // outlive the browser.
    explicit recordingbrowser(QWidget *parent, QStringList &log) : m_widget(new QLabel(parent)), m_log(log) {}
    QWidget *widget() override { return m_widget; }
    void navigate(const QString &address) override { m_log << address; }

private:
    QLabel *m_widget;
    QStringList &m_log;
};

TEST_F(WebOrdering, WebWindowOpensTheSiteWithEncodedAccountAndReference)
{
    write("[Data]\r\nWebsite=https://order.example.test/\r\nUserAccountnumber=A/1 2\r\n[A/1 2]\r\npassword=" +
          encrypttohex(QStringLiteral("s&t")).toLatin1() + "\r\n");
    QStringList visited;
    setwebbrowserfactory(
        [&visited](QWidget *parent) { return std::make_unique<recordingbrowser>(parent, visited); });
    {
        // The inner block destroys the window, and its browser with it, while the visited list
        // still exists.
        TWebfm web;
        web.Weblabcb->addItems({QStringLiteral("Lab One"), QStringLiteral("Lab One:77")});
        // Maps the laboratory's name to its file. The folder set next needs its closing slash,
        // since together they must give the path that write() used.
        web.weblabinilist.setstrings({QStringLiteral("Lab One=lab1.ini")});
        web.weblabinifolder = m_dir.path() + QLatin1Char('/');
        web.UserParameterslist = referenceparameters(QStringLiteral("J 5"));
        web.Weblabcb->setCurrentIndex(0);
        web.autostart = true;
        web.show();
        // The window starts on its own once shown.
        QSignalSpy ticks(web.Timer1, &QTimer::timeout);
        ASSERT_TRUE(ticks.wait(5000));
        EXPECT_EQ(visited,
                  QStringList{QStringLiteral("https://order.example.test/?User=A%2F1%202&Password=s%26t"
                                             "&Refer=J%205&TraceID=J%205&OT=2")});
        // An entry that carries an account finds no laboratory: nothing is opened.
        web.Weblabcb->setCurrentIndex(1);
        // The list knows "Lab One" but not "Lab One:77", so the count of visits stays at 1.
        web.Webgobtn->click();
        EXPECT_EQ(visited.size(), 1);
    }
    // The factory captured a local list by reference, so it must not remain set after this test
    // returns.
    setwebbrowserfactory({});
}

} // namespace
