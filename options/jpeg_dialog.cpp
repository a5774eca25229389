#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/option_tables.h"
#include "options/up_down.h"

namespace tram::options {
namespace {

struct ColourSpace {
    const char* entry;
    uint32_t code;
};
// No "YUV": a JPEG file stores its colours as YCbCr whatever it is given, so YUV pictures
// come out byte for byte as RGB ones.
constexpr ColourSpace kColourSpaces[] = {
    {"CMYK", 110},
    {"GRAY", 100},
    {"RGB", 102},
};
constexpr int kRgbPosition = 2;
}  // namespace

JpegDialog::JpegDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("JPEG"), true, owner) {
    const JpegSettings& jpeg = settings().jpeg;

    auto* compression = new QGroupBox(QStringLiteral("Compression"), this);
    auto* note = tag(new QLabel(QStringLiteral("Lowest compression for best quality, highest "
                                               "compression for lower quality."),
                                compression),
                     1328);
    note->setWordWrap(true);
    auto* quality = digitsEdit(1136);
    quality->setText(QString::number(jpeg.quality));
    quality->setMaximumWidth(60);
    const SettingAllowed& range = *setting_allowed("JPEG", "quality");
    auto* spin = new UpDown(quality, static_cast<int>(range.min), static_cast<int>(range.max), this);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->setSpacing(0);
    qualityRow->addWidget(tag(new QLabel(QStringLiteral("Quality:\n(0 to 100):"), compression), 1329));
    qualityRow->addSpacing(8);
    qualityRow->addWidget(quality);
    qualityRow->addWidget(spin);
    qualityRow->addStretch();
    auto* compressionBox = new QVBoxLayout(compression);
    compressionBox->addWidget(note);
    compressionBox->addLayout(qualityRow);

    QStringList entries;
    for (const auto& row : kColourSpaces) entries << QString::fromUtf8(row.entry);
    auto* colourSpace = dropDown(1201, entries);
    // What will be written: the stored colour space (RGB when none of the list is stored).
    int stored = kRgbPosition;
    for (int i = 0; i < static_cast<int>(std::size(kColourSpaces)); ++i)
        if (kColourSpaces[i].code == jpeg.colorspace) stored = i;
    colourSpace->setCurrentIndex(stored);

    auto* progressive = tag(new QCheckBox(QStringLiteral("Progressive display"), this), 1148);
    progressive->setChecked(jpeg.interlace != 0);
    auto* addComment = tag(new QCheckBox(QStringLiteral("Add a comment"), this), 1212);
    addComment->setChecked(jpeg.comment != 0);
    auto* comment = commentEdit(1137, jpeg.commentTxt);
    comment->setEnabled(jpeg.comment != 0);
    connect(addComment, &QCheckBox::clicked, this, [=](bool on) { comment->setEnabled(on); });

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(tag(new QLabel(QStringLiteral("Colorspace:"), this), 1165));
    colourRow->addWidget(colourSpace);
    colourRow->addStretch();
    auto* buttons = buttonRow({okButton()});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(compression);
    layout->addLayout(colourRow);
    layout->addWidget(progressive);
    layout->addWidget(addComment);
    layout->addWidget(comment);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    setHelpTable({{1212, 800}, {1137, 801}, {1148, 802}, {1136, 803}, {1201, 804}});
}

void JpegDialog::confirm() {
    JpegSettings& jpeg = settings().jpeg;
    jpeg = JpegSettings{};  // nbcolors stays 0: the dialog has no colour count

    const int position = control<QComboBox>(1201)->currentIndex();
    if (position >= 0) jpeg.colorspace = kColourSpaces[position].code;
    jpeg.interlace = checked(control<QCheckBox>(1148)) ? 1 : 0;
    jpeg.quality = edit_number(control<QLineEdit>(1136));
    // A quality out of range becomes the first value.
    const SettingAllowed& quality = *setting_allowed("JPEG", "quality");
    if (!setting_refusal(quality, jpeg.quality).empty()) jpeg.quality = quality.firstNumber;

    if (checked(control<QCheckBox>(1212))) {
        if (!takeComment(1137, jpeg.commentTxt, QStringLiteral("Please enter the comment..."))) return;
        jpeg.comment = 1;
    }
    accept();
}

}  // namespace tram::options
