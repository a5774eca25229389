#include "resources/help/help_window.h"

#include <QAction>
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

HelpWindow*& the_window() {
    static HelpWindow* w = nullptr;
    return w;
}

bool is_html(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

}  // namespace

HelpWindow& HelpWindow::instance() {
    if (!the_window()) {
        the_window() = new HelpWindow;
        // Gone with the application.
        qAddPostRoutine([] {
            delete the_window();
            the_window() = nullptr;
        });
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
    show();
    raise();
    activateWindow();
    return true;
}

}  // namespace tram::help
