#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/option_tables.h"
#include "options/sound_ops_dialog.h"

namespace tram::options {
namespace {
std::span<const uint32_t> rates() { return setting_allowed("WAV", "samplesPerSec")->values; }
// The entry after the rates (0) keeps the source's rate.
int rate_position(uint32_t stored) {
    return stored == 0 ? static_cast<int>(rates().size()) : position_of(rates(), stored);
}
std::span<const uint32_t> bit_rates() { return setting_allowed("WAV", "bitsPerSample")->values; }
constexpr int kStartBitRate = 3;  // "192"
}  // namespace

// Opens on what the next decoding writes: the stored rate and channels, the channel
// choices of this run, and "Channels of the source" when nothing else is chosen (the
// first value). Escape (there is no Cancel button) closes with 0.
WavDialog::WavDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("WAV"), true, owner) {
    const WavSettings& wav = settings().wav;
    const SessionOptions& session = context.session;
    QStringList rateEntries;
    for (uint32_t r : rates()) rateEntries << QStringLiteral("%1 Hz").arg(r);
    rateEntries << QStringLiteral("Rate of the source");
    auto* rateList = dropDown(1068, rateEntries);
    rateList->setCurrentIndex(rate_position(wav.samplesPerSec));
    QStringList bitRates;
    for (uint32_t r : bit_rates()) bitRates << QString::number(r / 1000);
    auto* bits = dropDown(1071, bitRates);
    const int bitRate = position_of(bit_rates(), wav.bitsPerSample);
    bits->setCurrentIndex(bitRate >= 0 ? bitRate : kStartBitRate);

    auto* stereo = tag(new QRadioButton(QStringLiteral("&Stereo"), this), 1162);
    auto* mono = tag(new QRadioButton(QStringLiteral("&Mono"), this), 1161);
    auto* left = tag(new QRadioButton(QStringLiteral("Left channel only"), this), 1278);
    auto* right = tag(new QRadioButton(QStringLiteral("Right channel only"), this), 1280);
    auto* source = tag(new QRadioButton(QStringLiteral("Channels of the source"), this), 1281);
    radioGroup({stereo, mono, left, right, source});
    if (wav.stereo)
        stereo->setChecked(true);
    else if (session.wavMono)
        mono->setChecked(true);
    else if (session.wavLeftOnly)
        left->setChecked(true);
    else if (session.wavRightOnly)
        right->setChecked(true);
    else
        source->setChecked(true);

    auto* grid = new QGridLayout;
    grid->addWidget(tag(new QLabel(QStringLiteral("Samples /second:"), this), 1328), 0, 0);
    grid->addWidget(rateList, 0, 1);
    // The decoding writes 16-bit PCM, whose rate in bytes is the sample rate's: the stored
    // value is kept as it is, but no field pretends to set it.
    auto* bitsLabel = tag(new QLabel(QStringLiteral("Bytes / second:"), this), 1329);
    grid->addWidget(bitsLabel, 1, 0);
    grid->addWidget(bits, 1, 1);
    bitsLabel->hide();
    bits->hide();
    auto* channels = new QVBoxLayout;
    for (auto* r : {stereo, mono, left, right, source}) channels->addWidget(r);
    auto* buttons = buttonRow({sound_ops_button(context, this), okButton()});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(channels);
    layout->addLayout(buttons);
}

void WavDialog::confirm() {
    WavSettings& wav = settings().wav;
    SessionOptions& session = context_.session;
    wav = WavSettings{};
    session.wavMono = session.wavLeftOnly = session.wavRightOnly = false;

    wav.stereo = checked(control<QRadioButton>(1162)) ? 1 : 0;
    session.wavMono = checked(control<QRadioButton>(1161));
    session.wavLeftOnly = checked(control<QRadioButton>(1278));
    session.wavRightOnly = checked(control<QRadioButton>(1280));

    const int rate = control<QComboBox>(1068)->currentIndex();
    if (rate >= 0) wav.samplesPerSec = static_cast<std::size_t>(rate) < rates().size() ? rates()[rate] : 0;
    const int bits = control<QComboBox>(1071)->currentIndex();
    if (bits >= 0) wav.bitsPerSample = bit_rates()[bits];
    accept();
}

}  // namespace tram::options
