#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/colour_swatch.h"
#include "options/dialogs.h"
#include "options/option_tables.h"
#include "options/up_down.h"

namespace tram::options {
namespace {
constexpr uint32_t kQualityFallback = 75;
constexpr int kLowestSpun = 1;  // the arrows stop at 1; a typed 0 is kept
}  // namespace

PngDialog::PngDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("PNG"), false, owner) {
    const PngSettings& png = settings().png;

    auto* interlace = tag(new QCheckBox(QString::fromUtf8("Interlaced PNG entrelacé (type ADAM7)"), this), 1148);
    interlace->setChecked(png.interlace != 0);

    auto* quality = digitsEdit(1164);
    quality->setText(QString::number(png.quality));
    quality->setMaximumWidth(60);
    auto* spin = new UpDown(quality, kLowestSpun, static_cast<int>(setting_allowed("PNG", "quality")->max), this);

    auto* reduce = tag(new QCheckBox(QStringLiteral("Reduce the number of colors to:"), this), 1039);
    auto* colours = dropDown(1201, {"2", "8", "16", "32", "64", "128", "256"});
    // What will be written: the stored reduction, if any.
    const int stored = position_of(kPngColourCounts, png.nbcolors);
    reduce->setChecked(stored >= 0);
    colours->setCurrentIndex(stored >= 0 ? stored : colours->count() - 1);

    auto* transparency = tag(new QCheckBox(QStringLiteral("Transparency on color:"), this), 1041);
    transparency->setChecked(png.transparency != 0);
    swatch_ = tag(new ColourSwatch(png.color, this), 1158);
    auto* change = tag(new QPushButton(QStringLiteral("Change..."), this), 1117);
    change->setAutoDefault(false);
    change->setEnabled(png.transparency != 0);

    auto* addComment = tag(new QCheckBox(QStringLiteral("Add a comment"), this), 1212);
    addComment->setChecked(png.comment != 0);
    auto* comment = commentEdit(1136, png.commentTxt);
    auto* compress = tag(new QCheckBox(QStringLiteral("Compress the comment"), this), 1163);
    compress->setChecked(png.compresscomment != 0);
    auto* frames = tag(new QCheckBox(QStringLiteral("Save as frames - only valid for mng source "
                                                    "files\n(Saves as xx01.png, xx02.png, ...)"),
                                     this),
                       1333);

    connect(transparency, &QCheckBox::clicked, this, [=](bool on) { change->setEnabled(on); });
    connect(change, &QPushButton::clicked, this, [this] {
        if (const auto chosen = chooseColour()) {
            swatch_->setColour(*chosen);
            update();
        }
    });

    auto* grid = new QGridLayout;
    grid->addWidget(interlace, 0, 0, 1, 4);
    grid->addWidget(
        tag(new QLabel(QStringLiteral("Compression ratio:\n(higher compression = lower quality)."), this), 1328), 1, 0);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->setSpacing(0);
    qualityRow->addWidget(quality);
    qualityRow->addWidget(spin);
    qualityRow->addStretch();
    grid->addLayout(qualityRow, 1, 1, 1, 3);
    grid->addWidget(reduce, 2, 0);
    grid->addWidget(colours, 2, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(transparency, 3, 0);
    grid->addWidget(swatch_, 3, 1);
    grid->addWidget(change, 3, 2, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);

    auto* buttons = buttonRow({okButton()});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(addComment);
    layout->addWidget(comment);
    layout->addWidget(compress);
    layout->addWidget(frames);
    layout->addLayout(buttons);

    setHelpTable({{1148, 706}, {1039, 706}, {1201, 706}, {1041, 706}, {1117, 706}, {1212, 706}, {1163, 706}});
}

uint32_t PngDialog::workingColour() const { return swatch_->colour(); }

void PngDialog::confirm() {
    PngSettings& png = settings().png;
    png.interlace = checked(control<QCheckBox>(1148)) ? 1 : 0;
    png.nbcolors = checked(control<QCheckBox>(1039)) ? control<QComboBox>(1201)->currentText().toUInt() : 0;
    store_transparency(checked(control<QCheckBox>(1041)), swatch_->colour(), png.transparency, png.color);
    png.quality = edit_number(control<QLineEdit>(1164));
    if (!setting_refusal(*setting_allowed("PNG", "quality"), png.quality).empty()) png.quality = kQualityFallback;

    if (checked(control<QCheckBox>(1212))) {
        if (!takeComment(1136, png.commentTxt, QStringLiteral("Please don't forget the comment..."))) return;
        png.comment = 1;
        png.compresscomment = checked(control<QCheckBox>(1163)) ? 1 : 0;
    } else {
        png.comment = 0;  // the text stays for the next time
    }
    accept();
}

}  // namespace tram::options
