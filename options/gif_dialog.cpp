#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "options/colour_swatch.h"
#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {
namespace {

// GIF/type by version and interlacing; black and white turns 89a's 25/26 into 28/29.
struct GifType {
    uint32_t interlaced, plain;
};
constexpr GifType kGif87a = {30, 31};
constexpr GifType kGif89a = {25, 26};
constexpr GifType kGif89aBlackWhite = {28, 29};
constexpr int kGifDelay = 1400;
constexpr int kGifLoop = 1401;
constexpr int kGifLoopCount = 1403;
constexpr uint32_t kGifDefaultDelay = 100;  // what an animation shows without a stored delay
constexpr int kGifHelp = 810;

}  // namespace

GifDialog::GifDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("GIF"), true, owner) {
    const GifSettings& gif = settings().gif;

    auto* version = tag(new QGroupBox(QStringLiteral("Version"), this), 1275);
    auto* v87 = tag(new QRadioButton(QStringLiteral("GIF 87a"), version), 1037);
    auto* v89 = tag(new QRadioButton(QStringLiteral("GIF 89a"), version), 1038);
    radioGroup({v87, v89});
    const bool is87 = gif.type == kGif87a.interlaced || gif.type == kGif87a.plain;
    v87->setChecked(is87);
    v89->setChecked(!is87);
    auto* versionBox = new QVBoxLayout(version);
    versionBox->addWidget(v87);
    versionBox->addWidget(v89);

    auto* interlacing = tag(new QGroupBox(QStringLiteral("Interlacing"), this), 1316);
    auto* interlaced = tag(new QRadioButton(QStringLiteral("Interlaced"), interlacing), 1110);
    auto* plain = tag(new QRadioButton(QStringLiteral("Noninterlaced"), interlacing), 1147);
    radioGroup({interlaced, plain});
    interlaced->setChecked(gif.interlace != 0);
    plain->setChecked(gif.interlace == 0);
    auto* interlacingBox = new QVBoxLayout(interlacing);
    interlacingBox->addWidget(interlaced);
    interlacingBox->addWidget(plain);

    auto* colours =
        dropDown(1201, {QStringLiteral("2 (Black and white)"), QStringLiteral("16"), QStringLiteral("256")});
    // What will be written: the stored count (none stored: up to 256).
    const int stored = position_of(setting_allowed("GIF", "nbcolors")->values, gif.nbcolors);
    colours->setCurrentIndex(stored >= 0 ? stored : 2);

    auto* transparency =
        tag(new QCheckBox(QStringLiteral("Transparency on color\n(version 89a interlaced only)"), this), 1041);
    transparency->setChecked(gif.transparency != 0);
    swatch_ = tag(new ColourSwatch(gif.color, this), 1158);
    auto* change = tag(new QPushButton(QStringLiteral("Change..."), this), 1117);
    change->setAutoDefault(false);
    change->setEnabled(false);

    auto* addComment = tag(new QCheckBox(QStringLiteral("Add a comment (version 89a only)"), this), 1212);
    addComment->setChecked(gif.comment != 0);
    auto* comment = commentEdit(1136, gif.commentTxt);
    comment->setEnabled(gif.comment != 0);

    // What an animation made with the single-target button does (several pictures, one GIF).
    auto* animation = tag(new QGroupBox(QStringLiteral("Animation (single target)"), this), 1402);
    auto* delay = digitsEdit(kGifDelay);
    delay->setMaxLength(5);
    delay->setText(QString::number(gif.interval == 0 ? kGifDefaultDelay : gif.interval));
    auto* loop = tag(new QCheckBox(QStringLiteral("&Repeat the animation endlessly"), animation), kGifLoop);
    loop->setChecked(gif.loop != 0);
    // Else it plays this many times (the GIF's loop count).
    auto* count = digitsEdit(kGifLoopCount);
    count->setMaxLength(5);
    count->setText(QString::number(gif.loopCount == 0 ? 1 : gif.loopCount));
    count->setEnabled(gif.loop == 0);
    auto* countLabel = new QLabel(QStringLiteral("Otherwise &played (times):"), animation);
    countLabel->setBuddy(count);
    auto* animationBox = new QGridLayout(animation);
    animationBox->addWidget(new QLabel(QStringLiteral("&Delay between pictures (1/100 s):"), animation), 0, 0);
    animationBox->addWidget(delay, 0, 1);
    animationBox->addWidget(loop, 1, 0, 1, 2);
    animationBox->addWidget(countLabel, 2, 0);
    animationBox->addWidget(count, 2, 1);
    connect(loop, &QCheckBox::toggled, count, [count](bool endless) { count->setEnabled(!endless); });
    static_cast<QLabel*>(animationBox->itemAtPosition(0, 0)->widget())->setBuddy(delay);

    connect(v87, &QRadioButton::clicked, this, [=] { enable({transparency, change, addComment}, false); });
    connect(v89, &QRadioButton::clicked, this, [=] { enable({transparency, change, addComment}, true); });
    connect(transparency, &QCheckBox::clicked, this, [=](bool on) { change->setEnabled(on); });
    connect(change, &QPushButton::clicked, this, [this] {
        if (const auto chosen = chooseColour()) {
            swatch_->setColour(*chosen);
            update();
        }
    });
    connect(addComment, &QCheckBox::clicked, this, [=](bool on) { comment->setEnabled(on); });

    auto* groups = new QHBoxLayout;
    groups->addWidget(version);
    groups->addWidget(interlacing);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(tag(new QLabel(QStringLiteral("Maximum of colors to be used:"), this), 1328));
    colourRow->addWidget(colours);
    colourRow->addStretch();
    auto* transparencyRow = new QHBoxLayout;
    transparencyRow->addWidget(transparency);
    transparencyRow->addStretch();
    transparencyRow->addWidget(swatch_);
    transparencyRow->addWidget(change);
    auto* help = tag(new QPushButton(QStringLiteral("&Help"), this), 1283);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [this] { openHelp(kGifHelp); });
    setDialogHelp(kGifHelp);
    auto* buttons = buttonRow({okButton(QStringLiteral("&OK")), cancelButton(QStringLiteral("&Cancel")), help});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(colourRow);
    layout->addLayout(transparencyRow);
    layout->addWidget(addComment);
    layout->addWidget(comment);
    layout->addWidget(animation);
    layout->addLayout(buttons);

    setHelpTable({{1037, 810}, {1038, 811}, {1201, 812}, {1041, 813}, {1158, 814}, {1117, 815}, {1212, 816}});
}

uint32_t GifDialog::workingColour() const { return swatch_->colour(); }

void GifDialog::confirm() {
    bool delayOk = false;
    const uint32_t delay = edit_number(control<QLineEdit>(kGifDelay), &delayOk);
    // An animation needs a delay: 0, which the store keeps, is refused here.
    const uint32_t longest = setting_allowed("GIF", "interval")->max;
    if (!delayOk || delay == 0 || delay > longest) {
        refuse(control<QLineEdit>(kGifDelay),
               QStringLiteral("The delay is a number from 1 to %1 (hundredths of a second).").arg(longest),
               PromptIcon::Information);
        return;
    }
    bool countOk = false;
    const uint32_t count = edit_number(control<QLineEdit>(kGifLoopCount), &countOk);
    const bool endless = checked(control<QCheckBox>(kGifLoop));
    if (!endless && (!countOk || count == 0 || count > 65535)) {
        refuse(control<QLineEdit>(kGifLoopCount), QStringLiteral("The animation is played from 1 to 65535 times."),
               PromptIcon::Information);
        return;
    }
    GifSettings& gif = settings().gif;
    gif = GifSettings{};
    gif.interval = delay;
    gif.loop = endless ? 1 : 0;
    gif.loopCount = endless || count == 1 ? 0 : count;

    const bool is87 = checked(control<QRadioButton>(1037));
    const bool interlaced = checked(control<QRadioButton>(1110));
    const GifType& version = is87 ? kGif87a : kGif89a;
    gif.type = interlaced ? version.interlaced : version.plain;
    gif.interlace = interlaced ? 1 : 0;

    const int position = control<QComboBox>(1201)->currentIndex();
    if (position >= 0) gif.nbcolors = setting_allowed("GIF", "nbcolors")->values[position];
    if (position == 0 && !is87) gif.type = interlaced ? kGif89aBlackWhite.interlaced : kGif89aBlackWhite.plain;

    store_transparency(checked(control<QCheckBox>(1041)), swatch_->colour(), gif.transparency, gif.color);

    if (checked(control<QCheckBox>(1212))) {
        if (!takeComment(1136, gif.commentTxt, QStringLiteral("Please don't forget the comment..."))) return;
        gif.comment = 1;
    }
    accept();
}

}  // namespace tram::options
