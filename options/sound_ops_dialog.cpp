#include "options/sound_ops_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tram::options {
namespace {

// The first entry (0) keeps the source's.
constexpr int kRates[] = {0, 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000};
constexpr int kChannels[] = {0, 1, 2};

QDoubleSpinBox* level(QWidget* owner, int id, double low, double high, double value, const QString& unit) {
    auto* spin = new QDoubleSpinBox(owner);
    spin->setObjectName(id_name(id));
    spin->setRange(low, high);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setValue(value);
    spin->setSuffix(QStringLiteral(" ") + unit);
    return spin;
}

template <size_t N>
int index_of(const int (&values)[N], int value) {
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value) return int(i);
    return 0;
}

}  // namespace

// Opens on the run's choices; Cancel leaves them as they were.
SoundOpsDialog::SoundOpsDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("Sound operations"), true, owner) {
    const SoundOperations& ops = context.session.sound;

    auto* loudness = tag(new QGroupBox(QStringLiteral("&Normalise the loudness (EBU R128)"), this), kLoudnessBox);
    loudness->setCheckable(true);
    loudness->setChecked(ops.loudness);
    auto* target = level(loudness, kLoudnessTarget, -70, -5, ops.targetLufs, QStringLiteral("LUFS"));
    auto* peak = level(loudness, kTruePeak, -9, 0, ops.truePeakDb, QStringLiteral("dBTP"));
    auto* perFile = tag(new QRadioButton(QStringLiteral("Each &file to the target"), loudness), kPerFile);
    auto* album = tag(new QRadioButton(QStringLiteral("One gain for the whole &selection (album)"), loudness), kAlbum);
    radioGroup({perFile, album});
    (ops.album ? album : perFile)->setChecked(true);
    auto* loudnessForm = new QFormLayout(loudness);
    loudnessForm->addRow(QStringLiteral("&Target:"), target);
    loudnessForm->addRow(QStringLiteral("True &peak at most:"), peak);
    loudnessForm->addRow(perFile);
    loudnessForm->addRow(album);

    QStringList rateNames;
    for (int r : kRates) rateNames << (r ? QStringLiteral("%1 Hz").arg(r) : QStringLiteral("Rate of the source"));
    auto* rates = dropDown(kRateList, rateNames);
    rates->setCurrentIndex(index_of(kRates, ops.rate));
    auto* channels = dropDown(kChannelList, {QStringLiteral("Channels of the source"),
                                             QStringLiteral("Mono (a mix of all)"), QStringLiteral("Stereo")});
    channels->setCurrentIndex(index_of(kChannels, ops.channels));

    auto* trim = tag(new QGroupBox(QStringLiteral("T&rim the silence at both ends"), this), kTrimBox);
    trim->setCheckable(true);
    trim->setChecked(ops.trimSilence);
    auto* trimForm = new QFormLayout(trim);
    trimForm->addRow(QStringLiteral("Silence is &below:"),
                     level(trim, kSilenceLevel, -90, -20, ops.silenceDb, QStringLiteral("dBFS")));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sample r&ate:"), rates);
    form->addRow(QStringLiteral("&Channels:"), channels);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(loudness);
    layout->addLayout(form);
    layout->addWidget(trim);
    layout->addLayout(buttonRow({okButton(QStringLiteral("&OK")), cancelButton(QStringLiteral("&Cancel"))}));
}

void SoundOpsDialog::confirm() {
    SoundOperations ops;
    auto* loudness = control<QGroupBox>(kLoudnessBox);
    ops.loudness = loudness->isChecked();
    ops.targetLufs = float(control<QDoubleSpinBox>(kLoudnessTarget)->value());
    ops.truePeakDb = float(control<QDoubleSpinBox>(kTruePeak)->value());
    ops.album = checked(control<QRadioButton>(kAlbum));
    const int rate = control<QComboBox>(kRateList)->currentIndex();
    ops.rate = rate >= 0 ? kRates[rate] : 0;
    const int channels = control<QComboBox>(kChannelList)->currentIndex();
    ops.channels = channels >= 0 ? kChannels[channels] : 0;
    ops.trimSilence = control<QGroupBox>(kTrimBox)->isChecked();
    ops.silenceDb = float(control<QDoubleSpinBox>(kSilenceLevel)->value());
    context_.session.sound = ops;
    accept();
}

QPushButton* sound_ops_button(OptionsContext& context, QWidget* owner) {
    auto* button = new QPushButton(QStringLiteral("Sound o&perations..."), owner);
    button->setObjectName(QStringLiteral("soundOperations"));
    QObject::connect(button, &QPushButton::clicked, owner, [&context, owner] {
        SoundOpsDialog dialog(context, owner);
        dialog.exec();
    });
    return button;
}

}  // namespace tram::options
