#include "mainwindow/aux_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSpinBox>
#include <QStyle>
#include <QSysInfo>
#include <QToolButton>
#include <QVBoxLayout>

#include "convert/batch/driver.h"
#include "mainwindow/control_ids.h"
#include "platform/desktop.h"
#include "platform/prompter.h"
#include "resources/help/help.h"

namespace tram::ui {
namespace {

// The files-at-once row of the Settings dialog.
constexpr int kCtlJobsLabel = 1390, kCtlJobs = 1391, kCtlJobsAutomatic = 1392;

constexpr int kPathLimit = 259;

QPushButton* dialog_button(QDialogButtonBox* box, const QString& text, int id, QDialogButtonBox::ButtonRole role) {
    auto* b = box->addButton(text, role);
    tag(b, id);
    return b;
}

QToolButton* browse_button(QWidget* parent, int id) {
    auto* b = tag(new QToolButton(parent), id);
    b->setIcon(QIcon(QStringLiteral(":/icons/browse.svg")));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(QStringLiteral("Browse"));
    return b;
}

}  // namespace

std::string product_description() {
    return "Graphic, text, sound file converter for Linux\n"
           "Release 1.62 - February 2000\n\n"
           "Conversions by ImageMagick, SoX, LAME, mpg123, FFmpeg, netpbm, hp2xx and HDF4.";
}

std::string system_version_line() {
    const QStringList parts = QSysInfo::kernelVersion().split('.');
    const QString version = parts.size() >= 2 ? parts[0] + '.' + parts[1] : QSysInfo::kernelVersion();
    return QStringLiteral("Linux %1 (%2)").arg(version, QSysInfo::prettyProductName()).toStdString();
}

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(id_name(104));
    setWindowTitle(QStringLiteral("About Tramorine"));
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/tramorine.svg")).pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* column = new QVBoxLayout;
    auto* description = tag(new QLabel(QString::fromStdString(product_description()), this), 202);
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(description);
    column->addWidget(tag(new QLabel(QString::fromStdString(system_version_line()), this), 1291));
    auto* buttons = new QDialogButtonBox(this);
    dialog_button(buttons, QStringLiteral("OK"), 1, QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    layout->addLayout(column);
}

SettingsDialog::SettingsDialog(Settings& settings, QWidget* owner) : QDialog(owner), settings_(settings) {
    setObjectName(id_name(103));
    setWindowTitle(QStringLiteral("Tramorine"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tag(new QLabel(QStringLiteral("Tramorine settings"), this), 233));

    auto* grid = new QGridLayout;
    grid->addWidget(tag(new QLabel(QStringLiteral("Default starting folder:"), this), 1328), 0, 0, 1, 2);
    launch_ = tag(new QLineEdit(QString::fromStdString(settings.root.pathLaunch), this), 1137);
    launch_->setMaxLength(kPathLimit);
    launch_->setMinimumWidth(320);
    grid->addWidget(launch_, 1, 0);
    auto* browseLaunch = browse_button(this, 1300);
    grid->addWidget(browseLaunch, 1, 1);
    grid->addWidget(tag(new QLabel(QStringLiteral("Default saving folder:"), this), 1329), 2, 0, 1, 2);
    save_ = tag(new QLineEdit(QString::fromStdString(settings.root.pathSave), this), 1136);
    save_->setMaxLength(kPathLimit);
    grid->addWidget(save_, 3, 0);
    auto* browseSave = browse_button(this, 1117);
    grid->addWidget(browseSave, 3, 1);
    layout->addLayout(grid);

    // Shown for completeness; the converter keeps no report list, so it stores nothing.
    auto* report = tag(new QCheckBox(QStringLiteral("Launch Tramorine with a report list"), this), 1039);
    report->setChecked(false);
    layout->addWidget(report);
    askIfExists_ = tag(new QCheckBox(QStringLiteral("Ask if the target file already exists"), this), 1041);
    askIfExists_->setChecked(settings.root.askIfExists != 0);
    layout->addWidget(askIfExists_);
    keepFolders_ = new QCheckBox(QStringLiteral("Keep the folders of a tree selection"), this);
    keepFolders_->setObjectName(QStringLiteral("keepFolders"));
    keepFolders_->setChecked(settings.root.keepFolders != 0);
    layout->addWidget(keepFolders_);
    keepOrientation_ =
        new QCheckBox(QStringLiteral("Keep pictures as stored (do not turn them as the camera says)"), this);
    keepOrientation_->setObjectName(QStringLiteral("keepOrientation"));
    keepOrientation_->setChecked(settings.root.keepOrientation != 0);
    layout->addWidget(keepOrientation_);
    bip_ = tag(new QCheckBox(QStringLiteral("Bip after conversion"), this), 1335);
    bip_->setChecked(settings.root.bip != 0);
    layout->addWidget(bip_);

    // Files a batch converts at once; Automatic (stored as 0) is one per processor core.
    auto* jobsRow = new QHBoxLayout;
    jobsRow->addWidget(tag(new QLabel(QStringLiteral("Files converted at once:"), this), kCtlJobsLabel));
    const bool automatic = settings.root.jobs == 0;
    jobs_ = tag(new QLineEdit(QString::number(automatic ? jobs_meant(0) : settings.root.jobs), this), kCtlJobs);
    jobs_->setMaxLength(3);
    jobs_->setEnabled(!automatic);
    jobsRow->addWidget(jobs_);
    jobsAutomatic_ = tag(new QCheckBox(QStringLiteral("Automatic"), this), kCtlJobsAutomatic);
    jobsAutomatic_->setChecked(automatic);
    jobsRow->addWidget(jobsAutomatic_);
    layout->addLayout(jobsRow);

    // PDF, PostScript and EPS pages become pictures at this resolution.
    auto* dpiRow = new QHBoxLayout;
    auto* dpiLabel = new QLabel(QStringLiteral("&Resolution of PDF and PostScript pages:"), this);
    dpiRow->addWidget(dpiLabel);
    pageDpi_ = new QSpinBox(this);
    pageDpi_->setObjectName(QStringLiteral("pageDpi"));
    pageDpi_->setRange(36, 1200);
    pageDpi_->setSuffix(QStringLiteral(" dpi"));
    pageDpi_->setValue(static_cast<int>(std::clamp<uint32_t>(settings.root.pageDpi, 36, 1200)));
    dpiLabel->setBuddy(pageDpi_);
    dpiRow->addWidget(pageDpi_);
    layout->addLayout(dpiRow);
    // Greyed, the field shows what Automatic means here, never a number it would refuse;
    // the user's own number comes back when Automatic is unticked.
    connect(jobsAutomatic_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            jobs_->setProperty("typed", jobs_->text());
            jobs_->setText(QString::number(jobs_meant(0)));
        } else if (const QString typed = jobs_->property("typed").toString(); !typed.isEmpty()) {
            jobs_->setText(typed);
        }
        jobs_->setEnabled(!on);
    });

    auto* buttons = new QDialogButtonBox(this);
    dialog_button(buttons, QStringLiteral("OK"), 1, QDialogButtonBox::AcceptRole)->setDefault(true);
    dialog_button(buttons, QStringLiteral("&Cancel"), 2, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(browseLaunch, &QToolButton::clicked, this, [this] { browse(launch_, "Default starting folder:"); });
    connect(browseSave, &QToolButton::clicked, this, [this] { browse(save_, "Default saving folder:"); });
}

void SettingsDialog::browse(QLineEdit* field, const char* title) {
    const std::string chosen = desktop::choose_folder(this, title, field->text().toStdString());
    if (!chosen.empty()) field->setText(QString::fromStdString(chosen));
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        help::open_context(settings_.helpPath, help::kSettings);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsDialog::accept() {
    std::optional<int> jobs =
        jobsAutomatic_->isChecked() ? std::optional<int>(0) : parse_jobs(jobs_->text().toStdString());
    if (!jobs || (!jobsAutomatic_->isChecked() && *jobs == 0)) {
        prompter().tell(this,
                        "Files converted at once: enter a number from 1 to " + std::to_string(kMostJobs) +
                            ", or tick Automatic for one per processor core.",
                        PromptIcon::Error);
        jobs_->setFocus();
        return;
    }
    settings_.root.jobs = static_cast<uint32_t>(*jobs);
    settings_.root.pathLaunch = launch_->text().left(kPathLimit).toStdString();
    settings_.root.pathSave = save_->text().left(kPathLimit).toStdString();
    settings_.root.askIfExists = askIfExists_->isChecked() ? 1 : 0;
    settings_.root.keepFolders = keepFolders_->isChecked() ? 1 : 0;
    settings_.root.keepOrientation = keepOrientation_->isChecked() ? 1 : 0;
    settings_.root.bip = bip_->isChecked() ? 1 : 0;
    settings_.root.pageDpi = static_cast<uint32_t>(pageDpi_->value());
    done(1);
}

ExitDialog::ExitDialog(std::function<void()> save, QWidget* owner) : QDialog(owner) {
    setObjectName(id_name(276));
    setWindowTitle(QStringLiteral("Tramorine"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = tag(new QLabel(this), 118);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/exit.svg")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    row->addWidget(
        new QLabel(QStringLiteral("You are going to close Tramorine.\n\nClick Cancel to return,\nOK to continue."),
                   this),
        1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    dialog_button(buttons, QStringLiteral("&Cancel"), 2, QDialogButtonBox::RejectRole);
    dialog_button(buttons, QStringLiteral("OK"), 1, QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (save) save();
}

}  // namespace tram::ui
