// The web window over the program's own web view (Qt WebEngine), against an ordering site served on
// loopback: the address with the account and password encoded reaches the server, the page loads.

#include "app/services/webfm.h"
#include "app/services/webordering.h"
#include "foundation/cipher.h"
#include "foundation/httptestserver.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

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
    auto *view = web.findChild<QWebEngineView *>();
    ASSERT_NE(view, nullptr) << "the window shows the program's own web view";
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    // Shown with a laboratory selected, the window goes to the site on its own.
    web.show();
    ASSERT_TRUE(loaded.wait(loadtimeoutms));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(view->title(), QString::fromLatin1(pagetitle));

    const QList<httptest::request> got = orders();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().method.toStdString(), "GET");
    EXPECT_EQ(got.first().target.toStdString(), "/order?User=AC%2012%26x&Password=p%40ss%2Fw%20rd");
    const std::vector<std::pair<std::string, std::string>> expected{{"User", account.toStdString()},
                                                                    {"Password", password.toStdString()}};
    EXPECT_EQ(sentpairs(got.first().target), expected);
}

} // namespace
