#include <span>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/dialogs.h"

namespace tram::options {
namespace {

constexpr int kHelpContext = 26;
constexpr const char* kMpeg1BitRate = "1152000";
constexpr const char* kMpeg2BitRate = "5000000";

struct Entry {
    const char* text;
    uint32_t value;
};

// How a stored value picks its entry when the dialog opens.
enum class Pick {
    ByValue,  // the entry with that value
    Colour,   // 1 and 2 pick position value-1, others value-2 (0 picks none)
    Profile,  // 4 picks "Main profile", anything else "Simple profile"
    Level,    // 4, 6, 8 by value, anything else "Low (SIF video)"
};

struct List {
    int label;
    const char* caption;
    int id;
    std::span<const Entry> entries;
    uint32_t MpegSettings::*field;
    Pick pick;
};

constexpr Entry kFrameRates[] = {
    {"NTSC encapsulated film", 1}, {"NTSC video", 2},        {"Standard cinéma", 3},       {"PAL video (625/50)", 4},
    {"progressive PAL", 5},        {"NTSC double frame", 6}, {"NTSC drop frame video", 7},
};
constexpr Entry kAspects[] = {{"square", 1}, {"4:3", 2}, {"16:9", 3}, {"2.21:1", 4}};
constexpr Entry kTransfers[] = {
    {"ITU-R Rec. 709", 1}, {"unspecified", 2}, {"ITU-R Rec. 624-4 System M", 4}, {"ITU-R Rec. 624-4 System B, G", 5},
    {"SMPTE 170M", 6},     {"SMPTE 240M", 7},  {"transfert linéaire", 8},
};
constexpr Entry kSources[] = {{"Video camera", 0}, {"Film", 1}};
constexpr Entry kPrimaries[] = {
    {"ITU-R Rec. 709", 1}, {"unspecified", 2}, {"ITU-R Rec. 624-4 System M", 4}, {"ITU-R Rec. 624-4 System B, G", 5},
    {"SMPTE 170M", 6},     {"SMPTE 240M", 7},
};
constexpr Entry kPrecisions[] = {{"8 bit", 1}, {"9 bit", 2}, {"10 bit", 3}, {"11 bit", 4}};
constexpr Entry kMatrices[] = {
    {"ITU-R Rec. 709", 1}, {"unspecified", 2}, {"FCC", 4}, {"ITU-R Rec. 624-4 System B, G", 5},
    {"SMPTE 170M", 6},     {"SMPTE 240M", 7},
};
constexpr Entry kFields[] = {{"bottom field first", 0}, {"top field first", 1}};
// The two sorted lists, in their sorted order.
constexpr Entry kProfiles[] = {{"Main profile", 4}, {"Simple profile", 5}};
constexpr Entry kLevels[] = {
    {"High (HDTV production)", 4},
    {"High 1440 (HDTV consumer)", 6},
    {"Low (SIF video)", 10},
    {"Main (CCIR 601)", 8},
};

// In the order of the dialog's two columns, left then right.
const List kLists[] = {
    {1359, "Frame rate:", 1371, kFrameRates, &MpegSettings::frame_rate_code, Pick::ByValue},
    {1379, "Display aspect ratio:", 1311, kAspects, &MpegSettings::aspect_ratio, Pick::ByValue},
    {1363, "Opto-electronic transfert characteristics:", 1373, kTransfers, &MpegSettings::trans_characteristics,
     Pick::Colour},
    {1380, "Source:", 1378, kSources, &MpegSettings::interlaced_video, Pick::ByValue},
    {1381, "Chromacity coordinates of the source primaries:", 1374, kPrimaries, &MpegSettings::color_primaries,
     Pick::Colour},
    {1383, "DC coefficients in intra coded macroblocks:", 1376, kPrecisions, &MpegSettings::intra_dc_precision,
     Pick::ByValue},
    {1382, "Matrix coefficients:", 1375, kMatrices, &MpegSettings::matrix_coeff, Pick::Colour},
    {1384, "Top field first:", 1377, kFields, &MpegSettings::top_field, Pick::ByValue},
    {1388, "Profile ID:", 1387, kProfiles, &MpegSettings::profile_id, Pick::Profile},
    {1389, "Level ID:", 1390, kLevels, &MpegSettings::level_id, Pick::Level},
};

// The lists that only MPEG-2 has. The display aspect stays: MPEG-1 tags it as the shape
// of its pixels.
constexpr int kMpeg2Only[] = {1376, 1387};

int position_for(const List& list, uint32_t value) {
    const int count = static_cast<int>(list.entries.size());
    auto byValue = [&](uint32_t v) {
        for (int i = 0; i < count; ++i)
            if (list.entries[i].value == v) return i;
        return -1;
    };
    switch (list.pick) {
        case Pick::ByValue:
            return byValue(value);
        case Pick::Colour: {
            const int position = value <= 2 ? static_cast<int>(value) - 1 : static_cast<int>(value) - 2;
            return position >= 0 && position < count ? position : -1;
        }
        case Pick::Profile:
            return byValue(value == 4 ? 4 : 5);
        case Pick::Level:
            return byValue(value == 4 || value == 6 || value == 8 ? value : 10);
    }
    return -1;
}

}  // namespace

// The template's own captions stay, the French buttons among them.
MpegDialog::MpegDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("Tramorine  -  MPEG"), true, owner) {
    const MpegSettings& mpeg = settings().mpeg;

    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < std::size(kLists); ++i) {
        const List& list = kLists[i];
        QStringList entries;
        for (const Entry& e : list.entries) entries << QString::fromUtf8(e.text);
        auto* combo = dropDown(list.id, entries);
        combo->setCurrentIndex(position_for(list, mpeg.*list.field));
        const int row = static_cast<int>(i / 2) * 2;
        const int column = static_cast<int>(i % 2);
        grid->addWidget(tag(new QLabel(QString::fromUtf8(list.caption), this), list.label), row, column);
        grid->addWidget(combo, row + 1, column);
    }

    auto* mpeg1 = tag(new QCheckBox(QStringLiteral("format MPEG-1"), this), 1312);
    auto* bitRate = tag(new QLineEdit(this), 1386);
    bitRate->setEnabled(false);
    auto showFormat = [this, bitRate](bool isMpeg1) {
        for (int id : kMpeg2Only) control<QComboBox>(id)->setEnabled(!isMpeg1);
        bitRate->setText(QString::fromLatin1(isMpeg1 ? kMpeg1BitRate : kMpeg2BitRate));
    };
    mpeg1->setChecked(mpeg.MPEG_1 != 0);
    showFormat(mpeg.MPEG_1 != 0);
    // The bit rate of this run, when one was chosen, is what the next film gets.
    if (context.session.mpegBitRate > 0)
        bitRate->setText(QString::number(static_cast<qulonglong>(context.session.mpegBitRate)));
    connect(mpeg1, &QCheckBox::clicked, this, showFormat);

    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(tag(new QLabel(QStringLiteral("Bitrate:"), this), 1385));
    rateRow->addWidget(bitRate);
    rateRow->addSpacing(16);
    rateRow->addWidget(mpeg1);
    rateRow->addStretch();

    auto* help = tag(new QPushButton(QStringLiteral("Aide"), this), 1283);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [this] { openHelp(kHelpContext); });
    setDialogHelp(kHelpContext);
    auto* buttons = buttonRow({okButton(), cancelButton(QStringLiteral("&Annuler")), help});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(rateRow);
    layout->addLayout(buttons);
}

void MpegDialog::confirm() {
    MpegSettings& mpeg = settings().mpeg;
    context_.session.mpegBitRate = static_cast<float>(edit_number(control<QLineEdit>(1386)));
    mpeg.MPEG_1 = checked(control<QCheckBox>(1312)) ? 1 : 0;
    for (const List& list : kLists) {
        const int position = control<QComboBox>(list.id)->currentIndex();
        if (position >= 0) mpeg.*list.field = list.entries[position].value;
    }
    accept();
}

}  // namespace tram::options
