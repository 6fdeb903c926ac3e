#include "app/webengine/webengineview.h"

#include "app/services/webfm.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

namespace
{

class tenginebrowser : public twebbrowser
{
public:
    explicit tenginebrowser(QWidget *parent) : m_view(new QWebEngineView(parent)) {}
    QWidget *widget() override { return m_view; }
    void navigate(const QString &address) override
    {
        // Every visit loads afresh, as the ordering site expects.
        m_view->page()->profile()->setHttpCacheType(QWebEngineProfile::NoCache);
        m_view->load(QUrl(address));
    }

private:
    QWebEngineView *m_view; // owned by its parent
};

} // namespace

void preparewebengine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox refuses to start as root and would end the program at the first page.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void installwebengineview()
{
    setwebbrowserfactory([](QWidget *parent) { return std::make_unique<tenginebrowser>(parent); });
}
