#include "platform/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <utility>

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
    if (s.startsWith("http://") || s.startsWith("https://") || s.startsWith("file:"))
        return QUrl(s);
    return QUrl::fromLocalFile(s);
}

}  // namespace

bool open(const std::string& pathOrUrl) {
    if (opener()) return opener()(pathOrUrl);
    return QDesktopServices::openUrl(to_url(pathOrUrl));
}

std::string choose_folder(QWidget* owner, const std::string& title, const std::string& start) {
    if (chooser()) return chooser()(owner, title, start);
    const QString dir = QFileDialog::getExistingDirectory(
        owner, QString::fromStdString(title), QString::fromStdString(start),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    return dir.toStdString();
}

void set_opener(std::function<bool(const std::string&)> f) { opener() = std::move(f); }

void set_folder_chooser(
    std::function<std::string(QWidget*, const std::string&, const std::string&)> f) {
    chooser() = std::move(f);
}

}  // namespace tram::desktop
