#include "resources/help/help_window.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>

namespace tram::help {
namespace {

// A window owned by a dialog goes with it; the next page makes a new one.
QPointer<HelpWindow>& the_window() {
    static QPointer<HelpWindow> w;
    return w;
}

// The window the help belongs to: the modal dialog that is open (a window of its own
// would be blocked by it and left behind it), else the active window.
QWidget* help_owner(const QWidget* help) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    if (owner == help) return help->parentWidget();
    return owner;
}

// The frame moved (and the window shrunk) until it lies wholly on the available area.
QRect fitted(QRect frame, const QRect& area) {
    frame.setSize(frame.size().boundedTo(area.size()));
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    return frame;
}

bool is_html(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

}  // namespace

HelpWindow& HelpWindow::instance() {
    static bool routine = false;
    if (!the_window()) {
        the_window() = new HelpWindow;
        if (!routine) {
            // Gone with the application.
            routine = true;
            qAddPostRoutine([] { delete the_window().data(); });
        }
    }
    return *the_window();
}

HelpWindow* HelpWindow::existing() { return the_window(); }

HelpWindow::HelpWindow() {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tramorine Help"));
    view_ = new QTextBrowser(this);
    view_->setObjectName(QStringLiteral("HelpView"));
    // Pages link to one another; only links out of the help folder go to the desktop.
    view_->setOpenLinks(true);
    view_->setOpenExternalLinks(true);
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(QStringLiteral("Help"));
    bar->setMovable(false);
    back_ = bar->addAction(QStringLiteral("< Back"), view_, &QTextBrowser::backward);
    back_->setShortcut(QKeySequence::Back);
    forward_ = bar->addAction(QStringLiteral("Forward >"), view_, &QTextBrowser::forward);
    forward_->setShortcut(QKeySequence::Forward);
    contents_ = bar->addAction(QStringLiteral("Contents"), this, [this] {
        if (contentsUrl_.isValid()) view_->setSource(contentsUrl_);
    });
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(view_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(view_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(view_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = view_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Tramorine Help") : title);
    });

    QSize size(760, 640);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(16, 40));
    resize(size);
}

bool HelpWindow::showPage(const QUrl& url, const QUrl& contents) {
    const QString file = url.toLocalFile();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return false;
    contentsUrl_ = contents.isValid() ? contents : url.adjusted(QUrl::RemoveFragment);
    contents_->setEnabled(contentsUrl_.isValid());
    if (is_html(file)) {
        view_->setSource(url, QTextDocument::HtmlResource);
    } else {
        // A read-me: shown as it is written.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return false;
        view_->clearHistory();
        view_->setPlainText(QString::fromUtf8(f.readAll()));
        setWindowTitle(QFileInfo(file).fileName());
    }
    bringUp();
    return true;
}

void HelpWindow::bringUp() {
    // Owned by the window the user is in, the help stays above it: a window manager keeps
    // a transient window over its owner, where a lone window may be put behind.
    QWidget* owner = help_owner(this);
    const bool moved = owner != parentWidget();
    if (moved) {
        const QRect was = geometry();
        setParent(owner, Qt::Window);
        setGeometry(was);
    }
    if (!placed_ || moved) {
        placed_ = true;
        QRect frame(QPoint(0, 0), size());
        const QRect over = owner ? owner->frameGeometry() : QRect();
        frame.moveCenter(over.isValid() ? over.center() : QPoint(frame.width() / 2, frame.height() / 2));
        move(frame.topLeft() + QPoint(24, 24));
    }
    const QScreen* s = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (s) {
        // The frame decoration is known only once shown: a margin for it meanwhile.
        const QMargins decoration =
            isVisible()
                ? QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                           frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom())
                : QMargins(8, 32, 8, 8);
        const QRect area = s->availableGeometry();
        const QRect frame = fitted(geometry() + decoration, area);
        setGeometry(frame - decoration);
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

}  // namespace tram::help
