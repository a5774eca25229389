#include <span>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {
namespace {

// By position of the (sorted) layer list: "Layer I", "Layer II".
constexpr std::span<const uint32_t> kLayerRates[] = {kLayer1Rates, kLayer2Rates};
constexpr int kLayer2 = 1;
constexpr uint32_t kStartBitRate = 128;
constexpr const char* kStartVbv = "20";

struct FrameRate {
    const char* entry;
    uint32_t code;
};
constexpr FrameRate kFrameRates[] = {
    {"NTSC 30", 5}, {"NTSC 29.97", 4}, {"PAL 25", 3}, {"FILM 23.976", 2}, {"FILM 24", 1},
};

}  // namespace

// Opens on the stored choices, what the next film is made with.
MpegAviDialog::MpegAviDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("Tramorine  -  MPEG"), true, owner) {
    const MpegAviSettings& avi = settings().mpegAvi;

    auto* note = tag(new QLabel(QStringLiteral("The AVI frame sizes must not be greater than 4096 "
                                               "pixels.\nUncompressed PCM audio only.\nAudio sample "
                                               "rate: 11.025, 22.05, and 44.1KHz"),
                                this),
                     233);
    auto* ignoreErrors = tag(new QCheckBox(QStringLiteral("Ignore bad frames"), this), 1345);
    ignoreErrors->setChecked(avi.ignore_avi_errors != 0);
    auto* noMmx = tag(new QCheckBox(QStringLiteral("Do not use MMX set"), this), 1349);
    noMmx->setChecked(avi.ignore_mmx != 0);

    auto* video = new QGroupBox(QStringLiteral("Video"), this);
    auto* videoOnly = tag(new QCheckBox(QStringLiteral("Video only"), video), 1344);
    videoOnly->setChecked(avi.video_only != 0);
    auto* keep = tag(new QRadioButton(QStringLiteral("Keep the same size"), video), 1161);
    auto* sized = tag(new QRadioButton(QStringLiteral("Produce with the following size:"), video), 1162);
    radioGroup({keep, sized});
    (avi.width != 0 ? sized : keep)->setChecked(true);
    auto* width = digitsEdit(1136);
    auto* height = digitsEdit(1137);
    if (avi.width != 0) {
        width->setText(QString::number(avi.width));
        height->setText(QString::number(avi.height));
    }
    enable({width, height}, avi.width != 0);
    width->setMaximumWidth(70);
    height->setMaximumWidth(70);
    QStringList rates;
    for (const auto& r : kFrameRates) rates << QString::fromUtf8(r.entry);
    auto* frameRate = dropDown(1068, rates);
    frameRate->setCurrentIndex(0);

    auto* audio = new QGroupBox(QStringLiteral("Audio"), this);
    auto* audioOnly = tag(new QCheckBox(QStringLiteral("Audio only (.wav)"), audio), 1361);
    audioOnly->setChecked(avi.audio_only != 0);
    auto* layer = dropDown(1071, {QStringLiteral("Layer I"), QStringLiteral("Layer II")});
    const int storedLayer = avi.layer == 1 ? 0 : kLayer2;
    layer->setCurrentIndex(storedLayer);
    auto* bitRate = dropDown(1346, {});
    auto fillRates = [bitRate](int layerPosition, uint32_t selected) {
        bitRate->clear();
        if (layerPosition < 0) return;
        for (uint32_t r : kLayerRates[layerPosition]) bitRate->addItem(QString::number(r));
        const int at = position_of(kLayerRates[layerPosition], selected);
        bitRate->setCurrentIndex(at >= 0 ? at : position_of(kLayerRates[layerPosition], kStartBitRate));
    };
    fillRates(storedLayer, avi.audio_bitrate);
    auto* joint = tag(new QCheckBox(QStringLiteral("Joint stereo mode"), audio), 1039);
    auto* vbv = digitsEdit(1348);
    vbv->setText(avi.vbv_buffer ? QString::number(avi.vbv_buffer) : QString::fromLatin1(kStartVbv));
    vbv->setMaximumWidth(70);

    // Any pick in the layer list, the same layer too, starts its rates afresh on "128".
    connect(layer, &QComboBox::activated, this, [fillRates](int position) { fillRates(position, kStartBitRate); });
    connect(keep, &QRadioButton::toggled, this, [=](bool on) { enable({width, height}, !on); });
    connect(sized, &QRadioButton::toggled, this, [=](bool on) {
        enable({width, height}, on);
        if (on) width->setFocus(Qt::OtherFocusReason);
    });
    const std::initializer_list<QWidget*> videoControls = {keep, sized, width, height, frameRate};
    const std::initializer_list<QWidget*> audioControls = {layer, bitRate, joint};
    const std::vector<QWidget*> videoList(videoControls), audioList(audioControls);
    auto setAll = [](const std::vector<QWidget*>& widgets, bool on) {
        for (auto* w : widgets) w->setEnabled(on);
    };
    connect(videoOnly, &QCheckBox::clicked, this, [=](bool on) {
        if (on) {
            setAll(videoList, true);
            audioOnly->setChecked(false);
            setAll(audioList, false);
        } else {
            setAll(audioList, true);
        }
    });
    connect(audioOnly, &QCheckBox::clicked, this, [=](bool on) {
        if (on) {
            setAll(audioList, true);
            videoOnly->setChecked(false);
            setAll(videoList, false);
        } else {
            setAll(videoList, true);
        }
    });
    if (avi.video_only)
        setAll(audioList, false);
    else if (avi.audio_only)
        setAll(videoList, false);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(width);
    sizeRow->addWidget(new QLabel(QStringLiteral("x"), video));
    sizeRow->addWidget(height);
    const SettingAllowed& sideRange = *setting_allowed("MPEG_AVI", "width");
    sizeRow->addWidget(
        tag(new QLabel(QStringLiteral("(From %1 to %2)").arg(sideRange.min).arg(sideRange.max), video), 1328));
    auto* rateRow = new QHBoxLayout;
    auto* rateLabel = new QLabel(QStringLiteral("Standard Video:"), video);
    rateRow->addWidget(rateLabel);
    rateRow->addWidget(frameRate);
    rateRow->addStretch();
    // The film keeps the AVI's own frame rate, and the MPEG audio encoder has no joint
    // stereo switch: neither is offered as if it changed the film (the rate is still stored).
    rateLabel->hide();
    frameRate->hide();
    joint->hide();
    auto* videoBox = new QVBoxLayout(video);
    videoBox->addWidget(videoOnly);
    videoBox->addWidget(keep);
    videoBox->addWidget(sized);
    videoBox->addLayout(sizeRow);
    videoBox->addLayout(rateRow);
    videoBox->addStretch();

    auto* audioGrid = new QGridLayout(audio);
    audioGrid->addWidget(audioOnly, 0, 0, 1, 2);
    audioGrid->addWidget(new QLabel(QString::fromUtf8("Méthode:"), audio), 1, 0);
    audioGrid->addWidget(layer, 1, 1);
    audioGrid->addWidget(new QLabel(QStringLiteral("Taux:\n(K / s)"), audio), 2, 0);
    audioGrid->addWidget(bitRate, 2, 1);
    audioGrid->addWidget(joint, 3, 0, 1, 2);
    audioGrid->setRowStretch(4, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(video);
    groups->addWidget(audio);
    auto* vbvRow = new QHBoxLayout;
    vbvRow->addWidget(tag(new QLabel(QStringLiteral("vbv buffer:\n(from 1 to 1023)"), this), 1347));
    vbvRow->addWidget(vbv);
    vbvRow->addStretch();
    auto* buttons = buttonRow({okButton(), cancelButton(QStringLiteral("&Cancel"))});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(ignoreErrors);
    layout->addWidget(noMmx);
    layout->addLayout(groups);
    layout->addLayout(vbvRow);
    layout->addLayout(buttons);
}

void MpegAviDialog::confirm() {
    MpegAviSettings& avi = settings().mpegAvi;
    auto* vbv = control<QLineEdit>(1348);
    const SettingAllowed& vbvRange = *setting_allowed("MPEG_AVI", "vbv_buffer");
    if (!setting_refusal(vbvRange, edit_number(vbv)).empty()) {
        refuse(vbv, QStringLiteral("The vbv buffer goes from %1 to %2.").arg(vbvRange.min).arg(vbvRange.max),
               PromptIcon::Error);
        return;
    }
    avi.audio_only = checked(control<QCheckBox>(1361)) ? 1 : 0;
    avi.video_only = checked(control<QCheckBox>(1344)) ? 1 : 0;
    avi.ignore_avi_errors = checked(control<QCheckBox>(1345)) ? 1 : 0;
    avi.layer = static_cast<uint32_t>(control<QComboBox>(1071)->currentIndex() + 1);
    avi.vbv_buffer = edit_number(vbv);
    avi.ignore_mmx = checked(control<QCheckBox>(1349)) ? 1 : 0;

    const int frameRate = control<QComboBox>(1068)->currentIndex();
    if (frameRate >= 0) avi.frame_rate = kFrameRates[frameRate].code;
    auto* bitRate = control<QComboBox>(1346);
    if (bitRate->currentIndex() >= 0) avi.audio_bitrate = bitRate->currentText().toUInt();

    if (checked(control<QRadioButton>(1161))) {
        avi.width = avi.height = 0;
        accept();
        return;
    }
    // Each side is stored as read, then checked.
    struct Side {
        int edit;
        uint32_t MpegAviSettings::*field;
        const char* name;
    };
    static constexpr Side kSides[] = {
        {1136, &MpegAviSettings::width, "width"},
        {1137, &MpegAviSettings::height, "height"},
    };
    const SettingAllowed& sides = *setting_allowed("MPEG_AVI", "width");
    for (const Side& side : kSides) {
        bool isNumber = false;
        auto* edit = control<QLineEdit>(side.edit);
        avi.*side.field = edit_number(edit, &isNumber);
        if (!isNumber || avi.*side.field < sides.min || avi.*side.field > sides.max) {
            refuse(edit,
                   QStringLiteral("The entered %1 is not correct.\nRight size from %2 to %3.")
                       .arg(QString::fromUtf8(side.name))
                       .arg(sides.min)
                       .arg(sides.max),
                   PromptIcon::Error);
            return;
        }
    }
    accept();
}

}  // namespace tram::options
