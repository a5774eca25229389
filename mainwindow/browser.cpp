#include "mainwindow/browser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include "mainwindow/control_ids.h"

namespace tram::ui {
namespace {

// "*.bmp" -> "*.[bB][mM][pP]": the file list matches type patterns in any case.
QString any_case(const std::string& pattern) {
    QString out;
    for (const QChar c : QString::fromStdString(pattern)) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            out += c;
    }
    return out;
}

}  // namespace

Browser::Browser(QWidget* parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setOption(QFileDialog::DontConfirmOverwrite);
    setWindowFlags(Qt::Widget);
    setSizeGripEnabled(false);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setDefaultSuffix(QStringLiteral("bmp"));
    if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) box->hide();
    // The detail view's columns fit what a folder shows once it is read, not the
    // dialog's default widths that cut the type and the date.
    if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::directoryLoaded, this, [this] { fitColumns(); });
    if (auto* combo = typeCombo()) {
        combo->setProperty("controlId", kSourceType);
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                [this](int index) { emit sourceTypeChanged(index); });
    }
}

void Browser::fitColumns() {
    // After the filter has been applied: a folder that lists nothing for a type would
    // shrink the columns to their headings.
    QTimer::singleShot(0, this, [this] {
        auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree || !tree->model()) return;
        for (int column = 0; column < tree->header()->count(); ++column) {
            const int before = tree->columnWidth(column);
            tree->resizeColumnToContents(column);
            if (tree->model()->rowCount(tree->rootIndex()) == 0)
                tree->setColumnWidth(column, std::max(before, tree->columnWidth(column)));
        }
    });
}

QString Browser::filterText(const std::string& label, const std::vector<std::string>& patterns) {
    QStringList any;
    for (const auto& p : patterns) any << any_case(p);
    return QString::fromStdString(label) + QStringLiteral(" (") + any.join(' ') + QStringLiteral(")");
}

void Browser::setSourceTypes(const std::vector<std::string>& labels,
                             const std::vector<std::vector<std::string>>& patterns) {
    filters_.clear();
    for (std::size_t i = 0; i < labels.size(); ++i)
        filters_ << filterText(labels[i], i < patterns.size() ? patterns[i] : std::vector<std::string>{});
    setNameFilters(filters_);
}

int Browser::sourceType() const { return typeCombo() ? typeCombo()->currentIndex() : 0; }

void Browser::setSourceType(int index) {
    if (index >= 0 && index < filters_.size()) selectNameFilter(filters_.at(index));
}

std::string Browser::sourceTypeText() const {
    return typeCombo() ? typeCombo()->currentText().toStdString() : std::string();
}

std::string Browser::folder() const { return directory().absolutePath().toStdString(); }

void Browser::setFolder(const std::string& folder) { setDirectory(QString::fromStdString(folder)); }

std::string Browser::fileField() const { return nameField() ? nameField()->text().toStdString() : std::string(); }

void Browser::setFileField(const std::string& text) {
    if (nameField()) nameField()->setText(QString::fromStdString(text));
}

void Browser::holdListing(bool hold) {
    auto* model = findChild<QFileSystemModel*>();
    if (!model) return;
    model->setOption(QFileSystemModel::DontWatchForChanges, hold);
    if (hold) return;
    // A root path left behind is read (and watched) again when it comes back; the dialog
    // does not see the detour.
    const QString folder = model->rootPath();
    const QString detour = QFileInfo(folder).dir().absolutePath();
    if (folder.isEmpty() || detour == folder) return;
    const QSignalBlocker unseen(model);
    model->setRootPath(detour);
    model->setRootPath(folder);
}

std::vector<std::string> Browser::listedFiles() const {
    std::vector<std::string> names;
    QListView* list = fileList();
    if (!list || !list->model()) return names;
    const QAbstractItemModel* model = list->model();
    const auto* fsModel = qobject_cast<const QFileSystemModel*>(model);
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        const bool isDir =
            fsModel ? fsModel->isDir(index) : QFileInfo(directory().filePath(index.data().toString())).isDir();
        if (!isDir) names.push_back(index.data().toString().toStdString());
    }
    return names;
}

QComboBox* Browser::typeCombo() const { return findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); }
QLineEdit* Browser::nameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
QListView* Browser::fileList() const { return findChild<QListView*>(QStringLiteral("listView")); }

QAbstractItemView* Browser::fileView() const {
    if (viewMode() == QFileDialog::Detail)
        if (auto* tree = findChild<QAbstractItemView*>(QStringLiteral("treeView"))) return tree;
    return fileList();
}

void Browser::accept() {
    // The completer's list is done with once Enter is pressed (it would stay up, empty,
    // over the file types after a folder was entered).
    if (QLineEdit* edit = nameField(); edit && edit->completer() && edit->completer()->popup())
        edit->completer()->popup()->hide();
    const std::string field = fileField();
    if (field.empty()) return;
    // A folder typed in the field is entered, as the dialog would.
    if (field.find('"') == std::string::npos) {
        const QString name = QString::fromStdString(field);
        const QFileInfo info(QDir::isAbsolutePath(name) ? name : directory().filePath(name));
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            setFileField({});
            return;
        }
    }
    emit filesChosen();
}

void Browser::reject() { emit leaveRequested(); }

void Browser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QFileDialog::keyPressEvent(event);
}

}  // namespace tram::ui
