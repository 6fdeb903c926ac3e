#include "app/services/webviewloader.h"

#include "app/services/webfm.h"
#include "app/webengine/webengineview.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <memory>

#include <unistd.h>

QT_BEGIN_NAMESPACE
// Qt's own setter of the context that every GL context of the application shares with (what
// Qt::AA_ShareOpenGLContexts creates when it is set before the application object).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace
{

QOpenGLContext *ownsharecontext = nullptr;

void dropsharecontext()
{
    if (QOpenGLContext::globalShareContext() == ownsharecontext)
        qt_gl_set_global_share_context(nullptr);
    delete ownsharecontext;
    ownsharecontext = nullptr;
}

void adoptsharecontext()
{
    ownsharecontext = new QOpenGLContext;
    qt_gl_set_global_share_context(ownsharecontext);
    qAddPostRoutine(dropsharecontext);
}

// What the engine expects before its libraries load: the GL context its views share, made now.
void createsharedgl()
{
    if (!QOpenGLContext::globalShareContext())
        adoptsharecontext();
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (!shared->isValid()) {
        // Made before the application, it has no screen yet.
        if (!shared->screen())
            shared->setScreen(QGuiApplication::primaryScreen());
        shared->setFormat(QSurfaceFormat::defaultFormat());
        shared->create();
    }
}

using webviewentry = twebbrowser *(*)(QWidget *);

struct loaderstate {
    QString path;
    bool tried = false;
    webviewentry entry = nullptr;
};

} // namespace

void preparewebview()
{
    // With the attribute set, the application would make and create the shared context itself and
    // start GL at once; given one, it leaves it alone until the first web window creates it.
    if (!QOpenGLContext::globalShareContext())
        adoptsharecontext();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void installwebviewloader(const QString &modulepath)
{
    auto state = std::make_shared<loaderstate>();
    state->path = modulepath;
    setwebbrowserfactory([state](QWidget *parent) -> std::unique_ptr<twebbrowser> {
        if (!state->tried) {
            state->tried = true;
            // The engine's sandbox refuses to start as root and would end the program at the first page.
            if (::geteuid() == 0)
                qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            createsharedgl();
            QLibrary module(state->path);
            // Kept until the program ends: its objects live in the windows.
            module.setLoadHints(QLibrary::PreventUnloadHint);
            state->entry = reinterpret_cast<webviewentry>(module.resolve(ORBILEX_WEBVIEW_ENTRY));
            if (!state->entry)
                qWarning("The web view could not be loaded (%s); web pages open in the default browser.",
                         qUtf8Printable(module.errorString()));
        }
        return std::unique_ptr<twebbrowser>(state->entry ? state->entry(parent) : nullptr);
    });
}
