// The option dialogs of today's picture formats (WebP, HEIC and AVIF, JPEG XL) and of the
// developing of camera raw sources. Numbers are typed or stepped; one outside what its
// Setting allows is refused with that range named, and the dialog stays open.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/up_down.h"
#include "settings/setting_ranges.h"

namespace tram::options {
namespace {

// Control ids; each one's help context is on the format's help page.
enum : int {
    kQualityEdit = 2101,
    kLosslessBox = 2102,
    kEffortEdit = 2103,
    kAlphaBox = 2104,
    kSpeedEdit = 2105,
    kDepthList = 2106,
    kBalanceBox = 2107,
};

// A stored 0 stands for the value a new installation starts with.
uint32_t shown(uint32_t stored, uint32_t first) { return stored == 0 ? first : stored; }

}  // namespace

QString ModernDialog::title_of(int parameter) {
    switch (parameter) {
        case 1:
            return QStringLiteral("WebP");
        case 2:
            return QStringLiteral("HEIC");
        case 3:
            return QStringLiteral("AVIF");
        case 4:
            return QStringLiteral("JPEG XL");
        default:
            return QStringLiteral("Camera raw");
    }
}

QLineEdit* ModernDialog::numberRow(int id, const QString& caption, const char* name, uint32_t value) {
    const SettingAllowed* allowed = setting_allowed(group_, name);
    const int low = allowed ? int(allowed->min) : 0, high = allowed ? int(allowed->max) : 100;
    auto* edit = digitsEdit(id);
    edit->setText(QString::number(value));
    edit->setMaximumWidth(60);
    auto* cell = new QHBoxLayout;
    cell->setSpacing(0);
    cell->addWidget(edit);
    cell->addWidget(new UpDown(edit, low, high, this));
    cell->addStretch();
    const int row = grid_->rowCount();
    grid_->addWidget(new QLabel(caption + QStringLiteral(" (%1 to %2):").arg(low).arg(high), this), row, 0);
    grid_->addLayout(cell, row, 1);
    numbers_.push_back({id, name});
    return edit;
}

QCheckBox* ModernDialog::flagRow(int id, const QString& caption, bool on) {
    auto* box = tag(new QCheckBox(caption, this), id);
    box->setChecked(on);
    grid_->addWidget(box, grid_->rowCount(), 0, 1, 2);
    return box;
}

void ModernDialog::finish(std::vector<HelpRow> help, int dialogHelp) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid_);
    layout->addLayout(buttonRow({okButton(), cancelButton(QStringLiteral("Cancel"))}));
    setMinimumWidth(320);
    setHelpTable(std::move(help));
    setDialogHelp(dialogHelp);
}

bool ModernDialog::takeNumbers(std::vector<uint32_t>& values) {
    values.clear();
    for (const NumberRow& row : numbers_) {
        auto* edit = control<QLineEdit>(row.id);
        bool ok = false;
        const uint32_t value = edit_number(edit, &ok);
        const SettingAllowed* allowed = setting_allowed(group_, row.name);
        const std::string refusal = allowed ? setting_refusal(*allowed, value) : std::string();
        if (!ok || !refusal.empty() || value == 0) {
            refuse(edit, QString::fromStdString(refusal.empty() ? "Please type a number." : refusal),
                   PromptIcon::Error);
            return false;
        }
        values.push_back(value);
    }
    return true;
}

// parameter: 1 WebP, 2 HEIC, 3 AVIF, 4 JPEG XL, 5 camera raw sources.
ModernDialog::ModernDialog(OptionsContext& context, int parameter, QWidget* owner)
    : OptionDialog(context, title_of(parameter), true, owner), parameter_(parameter), grid_(new QGridLayout) {
    Settings& s = settings();
    switch (parameter_) {
        case 1:
            group_ = "WEBP";
            numberRow(kQualityEdit, QStringLiteral("Quality"), "quality", shown(s.webp.quality, 80));
            numberRow(kEffortEdit, QStringLiteral("Effort"), "effort", shown(s.webp.effort, 4));
            flagRow(kLosslessBox, QStringLiteral("Lossless"), s.webp.lossless != 0);
            flagRow(kAlphaBox, QStringLiteral("Keep transparency"), s.webp.dropAlpha == 0);
            finish({{kQualityEdit, 2401}, {kLosslessBox, 2402}, {kEffortEdit, 2403}, {kAlphaBox, 2404}}, 2400);
            break;
        case 2:
        case 3: {
            group_ = parameter_ == 2 ? "HEIC" : "AVIF";
            const HeifSettings& h = parameter_ == 2 ? s.heic : s.avif;
            numberRow(kQualityEdit, QStringLiteral("Quality"), "quality", shown(h.quality, 60));
            numberRow(kSpeedEdit, QStringLiteral("Speed"), "speed", shown(h.speed, 6));
            auto* depth = dropDown(kDepthList, {"8", "10", "12"});
            const uint32_t bits = shown(h.depth, 8);
            depth->setCurrentIndex(bits == 12 ? 2 : bits == 10 ? 1 : 0);
            const int row = grid_->rowCount();
            grid_->addWidget(new QLabel(QStringLiteral("Bits per colour:"), this), row, 0);
            grid_->addWidget(depth, row, 1);
            flagRow(kLosslessBox, QStringLiteral("Lossless"), h.lossless != 0);
            flagRow(kAlphaBox, QStringLiteral("Keep transparency"), h.dropAlpha == 0);
            finish(
                {{kQualityEdit, 2411}, {kLosslessBox, 2412}, {kSpeedEdit, 2413}, {kDepthList, 2414}, {kAlphaBox, 2415}},
                2410);
            break;
        }
        case 4:
            group_ = "JXL";
            numberRow(kQualityEdit, QStringLiteral("Quality"), "quality", shown(s.jxl.quality, 90));
            numberRow(kEffortEdit, QStringLiteral("Effort"), "effort", shown(s.jxl.effort, 7));
            flagRow(kLosslessBox, QStringLiteral("Lossless"), s.jxl.lossless != 0);
            finish({{kQualityEdit, 2421}, {kEffortEdit, 2422}, {kLosslessBox, 2423}}, 2420);
            break;
        default: {
            group_ = "RAW";
            auto* depth = dropDown(kDepthList, {"8", "16"});
            depth->setCurrentIndex(shown(s.cameraRaw.depth, 16) == 8 ? 0 : 1);
            grid_->addWidget(new QLabel(QStringLiteral("Bits per colour:"), this), 0, 0);
            grid_->addWidget(depth, 0, 1);
            flagRow(kBalanceBox, QStringLiteral("White balance as shot"), s.cameraRaw.daylight == 0);
            finish({{kDepthList, 2431}, {kBalanceBox, 2432}}, 2430);
            break;
        }
    }
}

void ModernDialog::confirm() {
    std::vector<uint32_t> numbers;
    if (!takeNumbers(numbers)) return;
    Settings& s = settings();
    const auto on = [this](int id) { return checked(control<QCheckBox>(id)) ? 1u : 0u; };
    switch (parameter_) {
        case 1:
            s.webp.quality = numbers[0], s.webp.effort = numbers[1];
            s.webp.lossless = on(kLosslessBox), s.webp.dropAlpha = 1 - on(kAlphaBox);
            break;
        case 2:
        case 3: {
            HeifSettings& h = parameter_ == 2 ? s.heic : s.avif;
            h.quality = numbers[0], h.speed = numbers[1];
            static const uint32_t kDepths[] = {8, 10, 12};
            h.depth = kDepths[std::clamp(control<QComboBox>(kDepthList)->currentIndex(), 0, 2)];
            h.lossless = on(kLosslessBox), h.dropAlpha = 1 - on(kAlphaBox);
            break;
        }
        case 4:
            s.jxl.quality = numbers[0], s.jxl.effort = numbers[1];
            s.jxl.lossless = on(kLosslessBox);
            break;
        default:
            s.cameraRaw.depth = control<QComboBox>(kDepthList)->currentIndex() == 0 ? 8 : 16;
            s.cameraRaw.daylight = 1 - on(kBalanceBox);
            break;
    }
    accept();
}

}  // namespace tram::options
