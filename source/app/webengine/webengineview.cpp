#include "app/webengine/webengineview.h"

#include "app/services/webfm.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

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

extern "C" Q_DECL_EXPORT twebbrowser *orbilex_newwebbrowser(QWidget *parent)
{
    // Before the first view: the scene graph the engine draws with goes over OpenGL unless another
    // accelerated interface was chosen, as the engine arranges when it loads before the application.
    static const bool graphicsready = [] {
        const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan &&
            api != QSGRendererInterface::Metal && api != QSGRendererInterface::Direct3D11)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        return true;
    }();
    (void)graphicsready;
    return new tenginebrowser(parent);
}
