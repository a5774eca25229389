#include "mainwindow/batch_dialogs.h"

#include <filesystem>
#include <system_error>

#include "convert/batch/naming.h"
#include "convert/engine/paths.h"

#include <QApplication>

#include <algorithm>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "mainwindow/batch_report.h"
#include "mainwindow/busy_scope.h"
#include "mainwindow/control_ids.h"
#include "platform/centre.h"
#include "platform/prompter.h"

namespace tram::ui {
namespace {

QDialogButtonBox* ok_cancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(dialog);
    tag(box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), 1)->setDefault(true);
    tag(box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole), 2);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QString count_text(int n, int count) { return QStringLiteral("File # %1 / %2 selected").arg(n).arg(count); }

QProgressBar* bar(QWidget* parent, int id, int maximum) {
    auto* b = tag(new QProgressBar(parent), id);
    b->setRange(0, maximum);
    b->setValue(0);
    b->setTextVisible(false);
    b->setMinimumWidth(360);
    return b;
}

}  // namespace

WindowProgress::WindowProgress(ProgressBars bars, int count, QWidget* owner)
    : QDialog(owner), bars_(bars), count_(count) {
    quietEnd_.setSingleShot(true);
    connect(&quietEnd_, &QTimer::timeout, this, &WindowProgress::endQuiet);
    setObjectName(id_name(bars == ProgressBars::One ? 215 : 261));
    setWindowTitle(QStringLiteral("Tramorine"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tag(new QLabel(QStringLiteral("Please wait a few seconds..."), this), kCtlProgressCaption));
    auto* current = tag(new QLabel(this), kCtlProgressText);
    current->setWordWrap(true);
    current->setMinimumWidth(360);
    layout->addWidget(current);
    auto* frame = tag(new QLabel(this), kCtlProgressFrame);
    frame->hide();
    layout->addWidget(frame);
    fileBar_ = bar(this, 1262, 100);
    layout->addWidget(fileBar_);
    if (bars == ProgressBars::One) {
        current->hide();  // until the first file counter command
    } else {
        // Of the widest count's size, so that a new count repaints the line without a
        // relayout of the dialog.
        auto* line = tag(new QLabel(this), 1329);
        line->setFixedSize(line->fontMetrics().size(0, count_text(count, count)) + QSize(4, 2));
        layout->addWidget(line);
        batchBar_ = bar(this, 1332, count);
        layout->addWidget(batchBar_);
        // Of a fixed size too: a new time repaints the line alone.
        times_ = new QLabel(this);
        times_->setObjectName(QStringLiteral("times"));
        times_->setFixedSize(times_->fontMetrics().size(0, QString::fromStdString(time_line(359999, 359999))) +
                             QSize(4, 2));
        layout->addWidget(times_);
        layout->addWidget(tag(new QLabel(QStringLiteral("(Escape to stop the conversion)"), this), 1356));
    }
    adjustSize();
    centre_on_screen(this);
}

void WindowProgress::setTimes(double elapsed, double left) {
    if (!times_) return;
    times_->setText(QString::fromStdString(time_line(elapsed, left)));
    changed();
}

QLabel* WindowProgress::label(int control) const { return ui::control<QLabel>(this, control); }

void WindowProgress::command(int id, int value) {
    if (id == kCmdFileProgress) {
        fileBar_->setValue(std::clamp(value, fileBar_->minimum(), fileBar_->maximum()));
    } else if (id == kCmdCountProgress) {
        if (bars_ == ProgressBars::One) {
            label(kCtlProgressText)->show();
        } else {
            label(1329)->setText(count_text(value, count_));
            batchBar_->setValue(std::clamp(value, 0, batchBar_->maximum()));
        }
    }
    repaint();
}

void WindowProgress::setText(int control, const std::string& text) {
    if (!label(control)) return;
    if (control == 1329)
        label(control)->setText(QString::fromStdString(text));
    else
        texts_[control] = QString::fromStdString(text);
    changed();
}

std::string WindowProgress::text(int control) const {
    if (auto it = texts_.find(control); it != texts_.end()) return it->second.toStdString();
    const QLabel* l = label(control);
    return l ? l->text().toStdString() : std::string();
}

void WindowProgress::setFileBarRange(int maximum) {
    fileBar_->setRange(0, std::max(1, maximum));
    changed();
}

// The clock, not the timer, tells the quiet spell's end: a route converting here may
// report for a long while without letting the timer run.
bool WindowProgress::changed() {
    if (painted_.isValid() && painted_.elapsed() < kQuietMs) {
        dirty_ = true;
        return false;
    }
    paintNow();
    return true;
}

// Updates stay off during the quiet spell, so that the events delivered between files
// (the key poll) do not paint each change on their own.
void WindowProgress::paintNow() {
    for (const auto& [control, text] : texts_) {
        QLabel* l = label(control);
        l->setText(text);
        if (control == kCtlProgressFrame) l->setVisible(!text.isEmpty());
    }
    texts_.clear();
    if (layout()) layout()->activate();  // a text of more or fewer lines: the new geometry first
    setUpdatesEnabled(true);
    QDialog::repaint();
    setUpdatesEnabled(false);
    dirty_ = false;
    painted_.start();
    quietEnd_.start(kQuietMs);
}

void WindowProgress::endQuiet() {
    if (dirty_)
        paintNow();
    else
        setUpdatesEnabled(true);  // and the dialog repaints as any other window
}

void WindowProgress::repaint() {
    // With a paint the other windows get their events too (some 20 times a second): the
    // batch runs on this thread. Inside a batch, input is held back by the busy scope,
    // which queues key presses for the poll between files.
    if (!changed()) return;
    if (BusyScope::current())
        BusyScope::pump();
    else
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

FileExistsDialog::FileExistsDialog(const std::string& target, const std::string& source, QWidget* owner)
    : QDialog(owner) {
    setObjectName(id_name(352));
    setWindowTitle(QStringLiteral("Tramorine"));
    auto* layout = new QVBoxLayout(this);
    QString said = QStringLiteral("The file %1 already exists.").arg(QString::fromStdString(target));
    if (!source.empty())
        said += QStringLiteral("\nConverting %1 would write over it.").arg(QString::fromStdString(source));
    auto* text = tag(new QLabel(said, this), 233);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    layout->addWidget(text);
    layout->addWidget(tag(new QLabel(QStringLiteral("Do you want to:"), this), 1328));
    erase_ = tag(new QRadioButton(QStringLiteral("Erase it"), this), 1039);
    eraseAll_ = tag(new QRadioButton(QStringLiteral("Erase all"), this), kEraseAllButton);
    next_ = tag(new QRadioButton(QStringLiteral("Process the next file"), this), 1041);
    skipAll_ = tag(new QRadioButton(QStringLiteral("Skip all"), this), kSkipAllButton);
    rename_ = tag(new QRadioButton(QStringLiteral("Rename it"), this), 1335);
    skipNewer_ = new QRadioButton(QStringLiteral("Skip all whose target is newer than the source"), this);
    skipNewer_->setObjectName(QStringLiteral("SkipNewer"));
    skipNewer_->setToolTip(
        QStringLiteral("For the rest of this batch: keep a target modified after its source, "
                       "write over an older one"));
    eraseAll_->setToolTip(QStringLiteral("Erase every existing target of this batch without asking again"));
    skipAll_->setToolTip(QStringLiteral("Keep every existing target of this batch without asking again"));
    // Enter keeps the user's file: the new one takes a free name.
    const std::string free = free_target_name(target, [](const std::string& name) {
        std::error_code ec;
        return std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found;
    });
    newName_ = tag(new QLineEdit(QString::fromStdString(paths::split(free).base), this), 1136);
    newName_->setMaxLength(kTargetNameLimit);
    for (auto* b : {erase_, eraseAll_, next_, skipAll_, skipNewer_, rename_}) layout->addWidget(b);
    layout->addWidget(newName_);
    layout->addWidget(ok_cancel(this));
    connect(rename_, &QRadioButton::toggled, this, [this](bool on) {
        newName_->setEnabled(on);
        if (on) {
            newName_->setFocus();
            newName_->selectAll();
        }
    });
    rename_->setChecked(true);
}

void FileExistsDialog::accept() {
    if (rename_->isChecked()) {
        if (newName_->text().isEmpty()) {
            prompter().tell(this, "Please enter the new target file name...", PromptIcon::Error);
            return;
        }
        choice_ = {ExistsAction::Rename, newName_->text().left(kTargetNameLimit).toStdString()};
    } else if (skipNewer_->isChecked()) {
        choice_ = {ExistsAction::SkipIfNewer, {}};
        forAll_ = true;
    } else {
        const bool skip = next_->isChecked() || skipAll_->isChecked();
        choice_ = {skip ? ExistsAction::Next : ExistsAction::Erase, {}};
        forAll_ = eraseAll_->isChecked() || skipAll_->isChecked();
    }
    done(1);
}

UnreadableDialog::UnreadableDialog(const std::string& text, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Unreadable"));
    setWindowTitle(QStringLiteral("Tramorine"));
    auto* layout = new QVBoxLayout(this);
    auto* said = tag(new QLabel(QString::fromStdString(text), this), 233);
    said->setWordWrap(true);
    said->setMinimumWidth(420);
    said->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(said);
    auto* box = new QDialogButtonBox(this);
    QPushButton* skip = box->addButton(QStringLiteral("&Skip this file"), QDialogButtonBox::AcceptRole);
    skip->setObjectName(QStringLiteral("skip"));
    skip->setDefault(true);
    QPushButton* skipAll = box->addButton(QStringLiteral("Skip &all unreadable files"), QDialogButtonBox::ActionRole);
    skipAll->setObjectName(QStringLiteral("skipAll"));
    QPushButton* stop = box->addButton(QStringLiteral("S&top"), QDialogButtonBox::RejectRole);
    stop->setObjectName(QStringLiteral("stop"));
    connect(skip, &QPushButton::clicked, this, [this] { done(kSkip); });
    connect(skipAll, &QPushButton::clicked, this, [this] { done(kSkipAll); });
    connect(stop, &QPushButton::clicked, this, [this] { done(kStop); });
    layout->addWidget(box);
}

SingleTargetDialog::SingleTargetDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(id_name(263));
    setWindowTitle(QStringLiteral("Tramorine"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tag(
        new QLabel(QStringLiteral("The selected files will be converted and incorporated into a single file."), this),
        233));
    layout->addWidget(tag(new QLabel(QStringLiteral("Name of the file:"), this), 1328));
    edit_ = tag(new QLineEdit(this), 1136);
    edit_->setMaxLength(kTargetNameLimit);
    layout->addWidget(edit_);
    layout->addWidget(ok_cancel(this));
}

void SingleTargetDialog::accept() {
    if (edit_->text().isEmpty()) {
        prompter().tell(this, "You did not choose the target file name...", PromptIcon::Warning);
        return;
    }
    name_ = edit_->text().left(kTargetNameLimit).toStdString();
    done(1);
}

}  // namespace tram::ui
