// The options of the compressed sound targets: one dialog, the fields of the format chosen
// (FLAC level and bits, Opus bit rate and VBR, Vorbis quality, AAC bit rate), each kept to
// the range the option table gives it.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {
namespace {

struct CodecPage {
    const char* title;
    const char* group;
    int helpContext;
};
// By the dialog's parameter.
constexpr CodecPage kPages[] = {
    {"FLAC", "FLAC", kFlacHelp},
    {"Opus", "OPUS", kOpusHelp},
    {"Ogg Vorbis", "VORBIS", kVorbisHelp},
    {"AAC (M4A)", "AAC", kAacHelp},
};

const CodecPage& page_of(int parameter) { return kPages[parameter >= 1 && parameter <= 4 ? parameter - 1 : 0]; }

constexpr int kNumberId = 1400, kBitsId = 1401, kVbrId = 1402;

}  // namespace

SoundCodecDialog::SoundCodecDialog(OptionsContext& context, int parameter, QWidget* owner)
    : OptionDialog(context, QString::fromLatin1(page_of(parameter).title), false, owner), codec_(parameter) {
    const CodecPage& page = page_of(parameter);
    const Settings& s = settings();
    const char* numberName = codec_ == 1 ? "level" : codec_ == 3 ? "quality" : "bitrate";
    const SettingAllowed* allowed = setting_allowed(page.group, numberName);
    auto* number = tag(new QSpinBox(this), kNumberId);
    number->setRange(static_cast<int>(allowed->min), static_cast<int>(allowed->max));
    const uint32_t stored = codec_ == 1   ? s.flac.level
                            : codec_ == 2 ? s.opus.bitrate
                            : codec_ == 3 ? s.vorbis.quality
                                          : s.aac.bitrate;
    number->setValue(static_cast<int>(stored));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8(allowed->caption) + QStringLiteral(":"), this), 0, 0);
    grid->addWidget(number, 0, 1);
    if (codec_ == 1) {
        auto* bits =
            dropDown(kBitsId, {QStringLiteral("Bits of the source"), QStringLiteral("16"), QStringLiteral("24")});
        bits->setCurrentIndex(s.flac.bits == 16 ? 1 : s.flac.bits == 24 ? 2 : 0);
        grid->addWidget(new QLabel(QStringLiteral("Bits per sample:"), this), 1, 0);
        grid->addWidget(bits, 1, 1);
    }
    if (codec_ == 2) {
        auto* vbr = tag(new QCheckBox(QStringLiteral("&Variable bitrate"), this), kVbrId);
        vbr->setChecked(s.opus.vbr != 0);
        grid->addWidget(vbr, 1, 0, 1, 2);
    }
    auto* help = tag(new QPushButton(QStringLiteral("Help"), this), 1283);
    connect(help, &QPushButton::clicked, this, [this, &page] { openHelp(page.helpContext); });
    setDialogHelp(page.helpContext);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The source's tags and cover go into the file with the sound."), this));
    layout->addLayout(grid);
    layout->addLayout(buttonRow({okButton(), cancelButton(QStringLiteral("Cancel")), help}));
}

void SoundCodecDialog::confirm() {
    Settings& s = settings();
    const auto value = static_cast<uint32_t>(control<QSpinBox>(kNumberId)->value());
    switch (codec_) {
        case 1: {
            s.flac.level = value;
            const int bits = control<QComboBox>(kBitsId)->currentIndex();
            s.flac.bits = bits == 1 ? 16 : bits == 2 ? 24 : 0;
            break;
        }
        case 2:
            s.opus.bitrate = value;
            s.opus.vbr = checked(control<QCheckBox>(kVbrId)) ? 1 : 0;
            break;
        case 3:
            s.vorbis.quality = value;
            break;
        default:
            s.aac.bitrate = value;
            break;
    }
    accept();
}

}  // namespace tram::options
