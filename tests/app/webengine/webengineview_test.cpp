// The web window over the program's own web view (Qt WebEngine), against an ordering site served on
// loopback: the address with the account and password encoded reaches the server, the page loads.
// The view comes from its module, loaded as the program loads it: this test program does not link
// the engine, so the view is reached through its meta-object.

#include "app/programsettings.h"
#include "app/services/webfm.h"
#include "app/services/webviewloader.h"
#include "app/tracerfm.h"
#include "app/uploadtestservers.h"
#include "app/windowfixture.h"
#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/httptestserver.h"
#include "foundation/switches.h"
#include "foundation/ui/scripteddialogs.h"
#include "webenginestart.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int loadtimeoutms = 30000;
const QByteArray pagetitle = "Loopback ordering";

// The ordering site: a page with a title of its own at /order (no favicon to ask for), 404 elsewhere.
httptest::response orderingsite(const httptest::request &req)
{
    if (req.path() != "/order")
        return httptest::response::text(404, "Not Found", "Not Found");
    httptest::response r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    r.body = "<!DOCTYPE html><html><head><title>" + pagetitle +
             "</title><link rel=\"icon\" href=\"data:,\"></head><body><p>Orders</p></body></html>";
    return r;
}

// The query as sent, split at "&" and "=" and each piece decoded: an unencoded "&" or "=" inside a
// value shows as an extra or broken pair.
std::vector<std::pair<std::string, std::string>> sentpairs(const QByteArray &target)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return pairs;
    for (const QByteArray &item : target.mid(mark + 1).split('&')) {
        const qsizetype eq = item.indexOf('=');
        pairs.emplace_back(QUrl::fromPercentEncoding(item.left(eq)).toStdString(),
                           QUrl::fromPercentEncoding(item.mid(eq + 1)).toStdString());
    }
    return pairs;
}

// The engine's view inside a window.
QWidget *webviewof(QWidget *window)
{
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->inherits("QWebEngineView"))
            return child;
    return nullptr;
}

class WebEngineView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listening());
    }
    // An upload ini with the site on loopback and the practice's account and password.
    void writelab(const QString &account, const QString &password)
    {
        QFile f(m_dir.filePath(QStringLiteral("lab1.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Data]\r\nWebsite=" + m_server.url(QStringLiteral("/order")).toLatin1() +
                "\r\nUserAccountnumber=" + account.toLatin1() + "\r\n[" + account.toLatin1() +
                "]\r\npassword=" + encrypttohex(password).toLatin1() + "\r\n");
    }
    void setup(TWebfm &web)
    {
        web.Weblabcb->addItem(QStringLiteral("Lab One"));
        web.weblabinilist.setstrings({QStringLiteral("Lab One=lab1.ini")});
        web.weblabinifolder = m_dir.path() + QLatin1Char('/');
        web.Weblabcb->setCurrentIndex(0);
        web.autostart = true;
    }
    // The requests for the ordering page.
    QList<httptest::request> orders() const
    {
        QList<httptest::request> found;
        for (const httptest::request &req : m_server.requests())
            if (req.path() == "/order")
                found.append(req);
        return found;
    }

    QTemporaryDir m_dir;
    httptest::server m_server{orderingsite};
};

TEST_F(WebEngineView, OpensTheOrderingSiteWithTheEncodedAccountAndLoadsIt)
{
    const QString account = QStringLiteral("AC 12&x");
    const QString password = QStringLiteral("p@ss/w rd");
    writelab(account, password);
    TWebfm web;
    setup(web);
    QWidget *view = webviewof(&web);
    ASSERT_NE(view, nullptr) << "the window shows the program's own web view";
    QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
    // Shown with a laboratory selected, the window goes to the site on its own.
    web.show();
    ASSERT_TRUE(loaded.wait(loadtimeoutms));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(view->property("title").toString(), QString::fromLatin1(pagetitle));

    const QList<httptest::request> got = orders();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().method.toStdString(), "GET");
    EXPECT_EQ(got.first().target.toStdString(), "/order?User=AC%2012%26x&Password=p%40ss%2Fw%20rd");
    const std::vector<std::pair<std::string, std::string>> expected{{"User", account.toStdString()},
                                                                    {"Password", password.toStdString()}};
    EXPECT_EQ(sentpairs(got.first().target), expected);
}

// "Upload to New Order" in the main window, started with INTERNAL: the trace goes to the laboratory's
// web service, then the web window opens the ordering site with the trace's reference.
class UploadToNewOrder : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        ASSERT_TRUE(m_server.listening());
        m_traces = local + QStringLiteral("Quarendeltraces/");
        m_labs = local + QStringLiteral("config_files/");
        QDir().mkpath(m_traces);
        QDir().mkpath(m_labs);
    }
    void TearDown() override { m_window.reset(); }

    static void writefile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The ordering page at /order, the laboratory's web service at /ws/soap.
    httptest::server m_server{[](const httptest::request &req) {
        return req.path() == "/ws/soap" ? uploadtest::soapservice()(req) : orderingsite(req);
    }};
    QString m_traces, m_labs;
    std::unique_ptr<TTracerfm> m_window;
};

// Closes the web window once its page has loaded (or at the time-out), noting how the load ended.
class webwindowwatch : public QObject
{
    Q_OBJECT
public:
    struct result {
        bool shown = false;
        bool loaded = false;
        QString title;
    };
    explicit webwindowwatch(result &r) : m_result(r) { qApp->installEventFilter(this); }
    ~webwindowwatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // By name: the web engine's own objects carry no type information for a dynamic_cast.
        if (event->type() != QEvent::Show || m_result.shown || !qobject_cast<QDialog *>(watched) ||
            watched->objectName() != QLatin1String("Webfm"))
            return false;
        m_web = static_cast<TWebfm *>(watched);
        m_result.shown = true;
        m_view = webviewof(m_web);
        if (!m_view) {
            QTimer::singleShot(0, m_web, [web = m_web] { web->reject(); });
            return false;
        }
        connect(m_view, SIGNAL(loadFinished(bool)), this, SLOT(loadfinished(bool)));
        QTimer::singleShot(loadtimeoutms, m_web, [web = m_web] { web->reject(); });
        return false;
    }

private slots:
    void loadfinished(bool ok)
    {
        m_result.loaded = ok;
        m_result.title = m_view->property("title").toString();
        m_web->reject();
    }

private:
    result &m_result;
    QPointer<TWebfm> m_web;
    QPointer<QWidget> m_view;
};

TEST_F(UploadToNewOrder, OpensTheWebWindowWithTheUploadedTracesReference)
{
    const QByteArray account = "AC 12&x";
    writefile(m_labs + QStringLiteral("wslabupload.ini"),
              "[Lab]\r\nName=WS Lab\r\n[Data]\r\nSite=www.quarendel.com\r\nPHP=0\r\nWebserviceUpload=" +
                  m_server.url(QStringLiteral("/ws/soap")).toLatin1() +
                  "\r\nWebsite=" + m_server.url(QStringLiteral("/order")).toLatin1() +
                  "\r\nHosttracefolder=private/traces\r\nUserAccountnumber=" + account + "\r\n[" + account +
                  "]\r\npassword=" + encrypttohex(QStringLiteral("p@ss/w rd")).toLatin1() +
                  "\r\n[Control]\r\nShape=0\r\n");
    writefile(
        m_traces + QStringLiteral("A%201.oma"),
        "REQ=FIL\r\nJOB=A 1\r\nVEN=SIM\r\nFTYP=2\r\nCIRC=150.00;150.20\r\nHBOX=50.00;50.00\r\n"
        "VBOX=30.00;30.00\r\nDBL=18.00\r\nTRCFMT=1;8;E;R;F\r\nR=2500;2500;2500;2500;2500;2500;2500;2500\r\n"
        "TRCFMT=1;8;E;L;F\r\nR=2500;2500;2500;2500;2500;2500;2500;2500\r\n");
    writefile(local + tracerininame,
              "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n");
    setcommandlineparams({QStringLiteral("INTERNAL")});
    m_window = std::make_unique<TTracerfm>();
    m_window->labconfigdownload = [](const QString &, const QString &) { return false; };
    windowfixture::startwindow(*m_window);
    m_window->RefreshTimer->stop();
    ASSERT_EQ(m_window->tracefolder, m_traces);

    const int lab = m_window->Labcb->findText(QStringLiteral("WS Lab"));
    ASSERT_GE(lab, 0);
    m_window->Labcb->setCurrentIndex(lab);
    m_window->RefreshbtnClick();
    m_window->ListView1->clearSelection();
    QTreeWidgetItem *row = m_window->findtracerow(QStringLiteral("A%201.oma"));
    ASSERT_TRUE(row);
    row->setSelected(true);

    scripteddialogs dialogs;
    webwindowwatch::result web;
    {
        const webwindowwatch watch(web);
        m_window->UploadWebbtnClick();
    }
    EXPECT_TRUE(dialogs.questions().isEmpty());
    ASSERT_TRUE(web.shown) << "the web window opened";
    EXPECT_TRUE(web.loaded);
    EXPECT_EQ(web.title, QString::fromLatin1(pagetitle));

    QList<QByteArray> orders;
    int uploadsbefore = 0;
    for (const httptest::request &req : m_server.requests()) {
        if (req.path() == "/order")
            orders << req.target;
        else if (orders.isEmpty() &&
                 uploadtest::readsoapcall(req.body).operation == QLatin1String("doUploadtracefile"))
            ++uploadsbefore;
    }
    EXPECT_EQ(uploadsbefore, 1) << "the trace went before the ordering site opened";
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.first().toStdString(),
              "/order?User=AC%2012%26x&Password=p%40ss%2Fw%20rd&Refer=A%201&TraceID=A%201&OT=2");
    EXPECT_TRUE(m_window->TraceSpecified.isEmpty()) << "the reference is used once";
}

// The program starts without the engine: its libraries and the GL context its views share come with
// the first web window.
TEST(WebViewModule, LoadsWithTheFirstWebWindowAndNotBefore)
{
    EXPECT_FALSE(webenginestart::atstart.engine) << "the engine's library is loaded at start";
    EXPECT_FALSE(webenginestart::atstart.sharedgl) << "the shared GL context is created at start";
    TWebfm web;
    EXPECT_NE(webviewof(&web), nullptr);
    const webenginestart::loadstate opened = webenginestart::now();
    EXPECT_TRUE(opened.engine);
    EXPECT_TRUE(opened.sharedgl);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

// A module that cannot be loaded is reported, and the window goes on without a browser control: it
// shows the address (the page goes to the default browser).
TEST(WebViewModule, WithoutItsModuleTheWindowShowsTheAddress)
{
    installwebviewloader(QStringLiteral("/nonexistent/orbilex_webview.so"));
    {
        const testsupport::ExpectLog reported(QStringLiteral("The web view could not be loaded"));
        TWebfm web;
        EXPECT_EQ(webviewof(&web), nullptr);
        EXPECT_NE(web.Addresslbl, nullptr);
    }
    installwebviewloader(QStringLiteral(ORBILEX_WEBVIEW_MODULE_FILE));
    TWebfm web;
    EXPECT_NE(webviewof(&web), nullptr);
}

} // namespace

#include "webengineview_test.moc"
