#include "platform/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include <utility>

#include "companions/common/parent_death.h"

namespace tram::desktop {
namespace {

std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> f;
    return f;
}

std::function<std::string(QWidget*, const std::string&, const std::string&)>& chooser() {
    static std::function<std::string(QWidget*, const std::string&, const std::string&)> f;
    return f;
}

QUrl to_url(const std::string& pathOrUrl) {
    const QString s = QString::fromStdString(pathOrUrl);
    if (s.startsWith("http://") || s.startsWith("https://") || s.startsWith("file:")) return QUrl(s);
    return QUrl::fromLocalFile(s);
}

// False only when the desktop's MIME database names no application for the file.
bool has_application(const QUrl& url) {
    if (!url.isLocalFile()) return true;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return true;  // nothing to ask: let the desktop try
    const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
    QProcess query;
    query.setChildProcessModifier([parent = ::getpid()] {
        if (!die_with_parent(parent)) ::_exit(127);
    });
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool open(const std::string& pathOrUrl) {
    if (opener()) return opener()(pathOrUrl);
    const QUrl url = to_url(pathOrUrl);
    return has_application(url) && QDesktopServices::openUrl(url);
}

std::string choose_folder(QWidget* owner, const std::string& title, const std::string& start) {
    if (chooser()) return chooser()(owner, title, start);
    const QString dir =
        QFileDialog::getExistingDirectory(owner, QString::fromStdString(title), QString::fromStdString(start),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    return dir.toStdString();
}

void set_opener(std::function<bool(const std::string&)> f) { opener() = std::move(f); }

void set_folder_chooser(std::function<std::string(QWidget*, const std::string&, const std::string&)> f) {
    chooser() = std::move(f);
}

}  // namespace tram::desktop
