#include <bit>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/option_tables.h"
#include "options/sound_ops_dialog.h"

namespace tram::options {
namespace {

constexpr int kTagChars = 29;  // an ID3 version 1 field
constexpr int kHelpContext = 25;

// The sample rates in kHz, shown in Hz.
std::span<const float> rates_khz() { return setting_allowed("MP3", "samplesPerSec")->reals; }
std::span<const uint32_t> bit_rates() { return setting_allowed("MP3", "bitsPerSample")->values; }

struct TagEdit {
    int label;
    const char* caption;
    int edit;
    std::string SessionOptions::*text;
};
// In the order they are shown and read.
constexpr TagEdit kTags[] = {
    {1368, "Album:", 1136, &SessionOptions::mp3Album},
    {1369, "Song:", 1366, &SessionOptions::mp3Title},
    {1367, "Artist:", 1138, &SessionOptions::mp3Artist},
    {1212, "Comment:", 1139, &SessionOptions::mp3Comment},
};

}  // namespace

// Opens on what the next encoding writes: the stored rates, channels and switches, and
// the tags of this run.
Mp3Dialog::Mp3Dialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("MP3"), true, owner) {
    const Mp3Settings& mp3 = settings().mp3;

    QStringList rates;
    for (float kilohertz : rates_khz()) rates << QString::number(qRound(kilohertz * 1000.0));
    auto* rate = dropDown(1068, rates);
    for (std::size_t i = 0; i < rates_khz().size(); ++i)
        if (std::bit_cast<uint32_t>(rates_khz()[i]) == mp3.samplesPerSec) rate->setCurrentIndex(int(i));
    QStringList bitRates;
    for (uint32_t b : bit_rates()) bitRates << QString::number(b);
    auto* bitRate = dropDown(1071, bitRates);
    bitRate->setCurrentIndex(position_of(bit_rates(), mp3.bitsPerSample));

    auto* stereo = tag(new QRadioButton(QStringLiteral("&Stereo"), this), 1162);
    auto* mono = tag(new QRadioButton(QStringLiteral("&Mono"), this), 1161);
    radioGroup({stereo, mono});
    (mp3.mono ? mono : stereo)->setChecked(true);
    auto* noVbr = tag(new QCheckBox(QStringLiteral("Disable VBR tag"), this), 1364);
    auto* high = tag(new QCheckBox(QStringLiteral("High quality"), this), 1365);
    noVbr->setChecked(mp3.disable_vbr != 0);
    high->setChecked(mp3.high_quality != 0);

    auto* grid = new QGridLayout;
    grid->addWidget(tag(new QLabel(QStringLiteral("Samplerate:"), this), 1328), 0, 0);
    grid->addWidget(rate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hz"), this), 0, 2);
    grid->addWidget(tag(new QLabel(QStringLiteral("Bitrate:"), this), 1329), 1, 0);
    grid->addWidget(bitRate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kb/s"), this), 1, 2);
    grid->addWidget(stereo, 0, 3);
    grid->addWidget(mono, 1, 3);
    grid->addWidget(noVbr, 0, 4);
    grid->addWidget(high, 1, 4);
    int row = 2;
    for (const auto& t : kTags) {
        auto* edit = tag(new QLineEdit(QString::fromStdString(context.session.*t.text), this), t.edit);
        grid->addWidget(tag(new QLabel(QString::fromUtf8(t.caption), this), t.label), row, 0);
        grid->addWidget(edit, row, 1, 1, 4);
        ++row;
    }

    auto* help = tag(new QPushButton(QStringLiteral("Help"), this), 1283);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [this] { openHelp(kHelpContext); });
    setDialogHelp(kHelpContext);
    auto* buttons =
        buttonRow({sound_ops_button(context, this), okButton(), cancelButton(QStringLiteral("&Cancel")), help});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void Mp3Dialog::confirm() {
    SessionOptions& session = context_.session;
    Mp3Settings& mp3 = settings().mp3;
    for (const auto& t : kTags) session.*t.text = text_cut(control<QLineEdit>(t.edit)->text(), kTagChars);

    mp3.disable_vbr = checked(control<QCheckBox>(1364)) ? 1 : 0;
    mp3.high_quality = checked(control<QCheckBox>(1365)) ? 1 : 0;
    const int rate = control<QComboBox>(1068)->currentIndex();
    if (rate >= 0) mp3.samplesPerSec = std::bit_cast<uint32_t>(rates_khz()[rate]);
    const int bitRate = control<QComboBox>(1071)->currentIndex();
    if (bitRate >= 0) mp3.bitsPerSample = bit_rates()[bitRate];
    mp3.stereo = checked(control<QRadioButton>(1162)) ? 1 : 0;
    mp3.mono = checked(control<QRadioButton>(1161)) ? 1 : 0;
    accept();
}

}  // namespace tram::options
