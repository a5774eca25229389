#include "mainwindow/batch_panel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "convert/batch/size_target.h"
#include "platform/prompter.h"
#include "platform/registry_hive.h"

namespace tram::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string relative_to(const std::string& path, const std::string& folder) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

}  // namespace

BatchPanel::BatchPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BatchPanel"));
    auto* grid = grid_ = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Preset:"), this), 0, 0);
    presets_ = new QComboBox(this);
    presets_->setObjectName(QStringLiteral("PresetList"));
    presets_->setToolTip(QStringLiteral("A saved target, naming pattern and size target"));
    grid->addWidget(presets_, 0, 1, 1, 3);
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("PresetMenu"));
    menuButton_->setText(QStringLiteral("..."));
    menuButton_->setToolTip(QStringLiteral("Save, remove, export or import presets"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(menuButton_);
    menu_->setObjectName(QStringLiteral("PresetActions"));
    menu_->addAction(QStringLiteral("&Save the current choices as a preset..."), this, [this] { emit saveRequested(); })
        ->setObjectName(QStringLiteral("savePreset"));
    menu_->addAction(QStringLiteral("&Remove this preset"), this, [this] { removeCurrent(); })
        ->setObjectName(QStringLiteral("removePreset"));
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Export presets..."), this, [this] { askExport(); })
        ->setObjectName(QStringLiteral("exportPresets"));
    menu_->addAction(QStringLiteral("&Import presets..."), this, [this] { askImport(); })
        ->setObjectName(QStringLiteral("importPresets"));
    menuButton_->setMenu(menu_);
    grid->addWidget(menuButton_, 0, 4);

    grid->addWidget(new QLabel(QStringLiteral("Names:"), this), 1, 0);
    names_ = new QLineEdit(this);
    names_->setObjectName(QStringLiteral("NamePattern"));
    names_->setPlaceholderText(QStringLiteral("{name}"));
    names_->setToolTip(
        QStringLiteral("{name} {n} {n:3} {ext} {w} {h} {date:%Y-%m-%d} {artist} {title} {track}; "
                       "\"/\" makes subfolders of the target folder"));
    grid->addWidget(names_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("At most:"), this), 1, 2);
    maxSize_ = new QLineEdit(this);
    maxSize_->setObjectName(QStringLiteral("MaxSize"));
    maxSize_->setPlaceholderText(QStringLiteral("300K"));
    maxSize_->setToolTip(QStringLiteral("The size target of JPEG files: the highest quality whose file fits"));
    maxSize_->setMaximumWidth(maxSize_->fontMetrics().horizontalAdvance(QStringLiteral("0000000K")));
    grid->addWidget(maxSize_, 1, 3, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(presets_, qOverload<int>(&QComboBox::activated), this, [this](int i) { choose(i); });
    reloadPresets();
}

void BatchPanel::alignLabels(int width) { grid_->setColumnMinimumWidth(0, width); }

std::string BatchPanel::takeChoices(SessionOptions& session) const {
    session.namePattern = names_->text().trimmed().toStdString();
    session.maxBytes = 0;
    const std::string size = maxSize_->text().trimmed().toStdString();
    if (!size.empty()) {
        const std::optional<long long> bytes = parse_size(size);
        if (!bytes || *bytes < kLeastMaxBytes) return "The size target \"" + size + "\" is no size such as 300K or 2M.";
        session.maxBytes = static_cast<int>(*bytes);
    }
    return BatchSession::check(session);
}

void BatchPanel::reloadPresets(const std::string& current) {
    presets_->clear();
    presets_->addItem(QStringLiteral("(no preset)"));
    HiveRegistry hive;
    for (const std::string& name : preset_names(hive)) {
        presets_->addItem(q(name));
        if (name == current) presets_->setCurrentIndex(presets_->count() - 1);
    }
}

std::optional<Preset> BatchPanel::currentPreset() const {
    if (presets_->currentIndex() <= 0) return std::nullopt;
    HiveRegistry hive;
    return load_preset(hive, presets_->currentText().toStdString());
}

void BatchPanel::choose(int index) {
    if (index <= 0) return;
    HiveRegistry hive;
    std::optional<Preset> preset = load_preset(hive, presets_->itemText(index).toStdString());
    if (!preset) {
        prompter().tell(this, "The preset " + presets_->itemText(index).toStdString() + " cannot be read.",
                        PromptIcon::Error);
        return;
    }
    names_->setText(q(preset->namePattern));
    maxSize_->setText(preset->maxBytes ? q(size_text(preset->maxBytes)) : QString());
    emit presetChosen(*preset);
}

bool BatchPanel::savePreset(const std::string& name, const std::string& targetRow, std::string* error) {
    Preset p;
    p.name = name;
    p.target = targetRow;
    SessionOptions session;
    if (std::string e = takeChoices(session); !e.empty()) {
        if (error) *error = e;
        return false;
    }
    p.namePattern = session.namePattern;
    p.maxBytes = session.maxBytes;
    HiveRegistry hive;
    // What the window cannot show (options, actions of a preset saved by tramorine-batch)
    // is kept when the preset is saved again.
    if (std::optional<Preset> old = load_preset(hive, name)) {
        p.options = old->options;
        p.actions = old->actions;
    }
    if (!save_preset(hive, p, error)) return false;
    reloadPresets(name);
    return true;
}

void BatchPanel::removeCurrent() {
    if (presets_->currentIndex() <= 0) return;
    const std::string name = presets_->currentText().toStdString();
    if (prompter().ask(this, "Remove the preset " + name + "?", PromptIcon::Question, PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return;
    HiveRegistry hive;
    std::string error;
    if (!remove_preset(hive, name, &error)) prompter().tell(this, error, PromptIcon::Error);
    reloadPresets();
}

bool BatchPanel::exportPresets(const std::string& file, std::string* error) const {
    HiveRegistry hive;
    std::vector<Preset> all;
    for (const auto& name : preset_names(hive))
        if (auto p = load_preset(hive, name)) all.push_back(std::move(*p));
    const std::string text = presets_file_text(all);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
        if (error) *error = "The presets cannot be written to " + file + ".";
        return false;
    }
    return true;
}

bool BatchPanel::importPresets(const std::string& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "The file " + file + " cannot be read.";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string why;
    auto presets = parse_presets_file(text, &why);
    if (!presets) {
        if (error) *error = "The presets of " + file + " cannot be used: " + why;
        return false;
    }
    HiveRegistry hive;
    for (const Preset& p : *presets)
        if (!save_preset(hive, p, error)) return false;
    reloadPresets(presets->front().name);
    return true;
}

void BatchPanel::askExport() {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export presets"), QString(),
                                                      QStringLiteral("Presets (*.txt);;All files (*)"));
    if (file.isEmpty()) return;
    std::string error;
    if (!exportPresets(file.toStdString(), &error)) prompter().tell(this, error, PromptIcon::Error);
}

void BatchPanel::askImport() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Import presets"), QString(),
                                                      QStringLiteral("Presets (*.txt);;All files (*)"));
    if (file.isEmpty()) return;
    std::string error;
    if (!importPresets(file.toStdString(), &error)) prompter().tell(this, error, PromptIcon::Error);
}

NamePlanDialog::NamePlanDialog(const std::vector<PlannedTarget>& plan, const std::string& folder, QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("NamePlan"));
    setWindowTitle(QStringLiteral("Tramorine - the new names"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("These files will be written in %1:").arg(q(folder)), this));
    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("PlanList"));
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("File"), QStringLiteral("New name")});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    for (const PlannedTarget& line : plan) {
        const QString target = !line.error.empty()   ? q("(not written: " + line.error + ")")
                               : line.target.empty() ? QStringLiteral("(no target)")
                                                     : q(relative_to(line.target, folder));
        new QTreeWidgetItem(list, {q(line.source), target});
    }
    list->resizeColumnToContents(0);
    list->setMinimumSize(560, 260);
    layout->addWidget(list, 1);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("&Convert"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("PlanConvert"));
    box->addButton(QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, [this] { done(1); });
    connect(box, &QDialogButtonBox::rejected, this, [this] { done(0); });
    layout->addWidget(box);
}

}  // namespace tram::ui
