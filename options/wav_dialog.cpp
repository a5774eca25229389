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
// The last entry (0) keeps the source's rate.
constexpr uint32_t kRates[] = {32000, 44100, 48000, 0};
constexpr uint32_t kBitRates[] = {320000, 256000, 224000, 192000, 160000, 128000, 112000};
constexpr int kStartBitRate = 3;  // "192"
}  // namespace

// Opens on what the next decoding writes: the stored rate and channels, the channel
// choices of this run, and "Channels of the source" when nothing else is chosen (the
// first value). Escape (there is no Cancel button) closes with 0.
WavDialog::WavDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("WAV"), true, owner) {
    const WavSettings& wav = settings().wav;
    const SessionOptions& session = context.session;
    auto* rates = dropDown(1068, {QStringLiteral("32000 Hz"), QStringLiteral("44100 Hz"),
                                  QStringLiteral("48000 Hz"), QStringLiteral("Rate of the source")});
    rates->setCurrentIndex(position_of(kRates, wav.samplesPerSec));
    QStringList bitRates;
    for (uint32_t r : kBitRates) bitRates << QString::number(r / 1000);
    auto* bits = dropDown(1071, bitRates);
    const int bitRate = position_of(kBitRates, wav.bitsPerSample);
    bits->setCurrentIndex(bitRate >= 0 ? bitRate : kStartBitRate);

    auto* stereo = tag(new QRadioButton(QStringLiteral("&Stereo"), this), 1162);
    auto* mono = tag(new QRadioButton(QStringLiteral("&Mono"), this), 1161);
    auto* left = tag(new QRadioButton(QStringLiteral("Left channel only"), this), 1278);
    auto* right = tag(new QRadioButton(QStringLiteral("Right channel only"), this), 1280);
    auto* source = tag(new QRadioButton(QStringLiteral("Channels of the source"), this), 1281);
    radioGroup({stereo, mono, left, right, source});
    if (wav.stereo) stereo->setChecked(true);
    else if (session.wavMono) mono->setChecked(true);
    else if (session.wavLeftOnly) left->setChecked(true);
    else if (session.wavRightOnly) right->setChecked(true);
    else source->setChecked(true);

    auto* grid = new QGridLayout;
    grid->addWidget(tag(new QLabel(QStringLiteral("Samples /second:"), this), 1328), 0, 0);
    grid->addWidget(rates, 0, 1);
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
    if (rate >= 0) wav.samplesPerSec = kRates[rate];
    const int bits = control<QComboBox>(1071)->currentIndex();
    if (bits >= 0) wav.bitsPerSample = kBitRates[bits];
    accept();
}

}  // namespace tram::options
