#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {
namespace {

// A tag longer than this does not fit its field; OK refuses it rather than cut it.
constexpr int kTagChars = 80;

struct Compression {
    const char* entry;
    uint32_t code;
    bool blackAndWhite;
};
constexpr Compression kCompressions[] = {
    {"No compression", 7, false}, {"Fax 3", 12, true}, {"Group 4", 13, true}, {"RunLength Encoding", 10, true},
    {"JPEG", 43, false},          {"LZW", 3, false},   {"ZIP", 1, false},
};

// One text tag: its check box, its edit, its fields and its message, in the order OK takes them.
struct TextTag {
    int box;
    const char* caption;
    int edit;
    uint32_t TiffSettings::*flag;
    std::string TiffSettings::*text;
    const char* emptyMessage;
    const char* longMessage;
};
constexpr TextTag kTags[] = {
    {1212, "Add a comment:", 1138, &TiffSettings::comment, &TiffSettings::commentTxt,
     "'Add a comment' option selected but field empty...", "The comment is too long.\nAt most 80 characters."},
    {1292, "Add an author name:", 1137, &TiffSettings::author, &TiffSettings::authorTxt,
     "'Add an author' name option selected but field empty...", "The author name is too long.\nAt most 80 characters."},
    {1276, "Add a copyright:", 1136, &TiffSettings::copyright, &TiffSettings::copyrightTxt,
     "'Add a copyright' option selected but field empty...", "The copyright is too long.\nAt most 80 characters."},
};
// The order the tags are shown in.
constexpr int kShownOrder[] = {0, 2, 1};

}  // namespace

TiffDialog::TiffDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("TIFF"), false, owner) {
    const TiffSettings& tiff = settings().tiff;

    QStringList entries;
    for (const auto& row : kCompressions) entries << QString::fromUtf8(row.entry);
    auto* compression = dropDown(1249, entries);
    const uint32_t last = settings().root.defaultTiffCompression;
    compression->setCurrentIndex(last < std::size(kCompressions) ? static_cast<int>(last) : -1);
    auto* colours = dropDown(1274, {QStringLiteral("Black & white"), QStringLiteral("16"), QStringLiteral("256"),
                                    QStringLiteral("16 Millions")});
    // Nothing stored keeps the picture's colours: shown as "16 Millions".
    colours->setCurrentIndex(tiff.nbcolors == 0 ? 3 : position_of(kColourCodes, tiff.nbcolors));
    colours->setMinimumWidth(compression->sizeHint().width());

    auto* grid = new QGridLayout;
    grid->addWidget(tag(new QLabel(QStringLiteral("Compression type:"), this), 1328), 0, 0);
    grid->addWidget(compression, 0, 1, Qt::AlignLeft);
    grid->addWidget(tag(new QLabel(QStringLiteral("Number of colors:"), this), 1165), 1, 0);
    grid->addWidget(colours, 1, 1, Qt::AlignLeft);
    int row = 2;
    for (int index : kShownOrder) {
        const TextTag& t = kTags[index];
        auto* box = tag(new QCheckBox(QString::fromUtf8(t.caption), this), t.box);
        auto* edit = tag(new QLineEdit(QString::fromStdString(tiff.*t.text), this), t.edit);
        box->setChecked(tiff.*t.flag != 0);
        edit->setEnabled(tiff.*t.flag != 0);
        edit->setMinimumWidth(260);
        connect(box, &QCheckBox::clicked, this, [edit](bool on) {
            edit->setEnabled(on);
            if (on) edit->setFocus(Qt::OtherFocusReason);
        });
        grid->addWidget(box, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    auto* frames = tag(new QCheckBox(QStringLiteral("Extract and save the frames from the tiff "
                                                    "source file.\n(Saves as xx01.tif, xx02.tif, ...)"),
                                     this),
                       1333);
    auto* buttons = buttonRow({okButton()});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(frames);
    layout->addLayout(buttons);

    setHelpTable({{1274, 707}, {1249, 707}, {1212, 707}, {1276, 707}});
}

void TiffDialog::confirm() {
    TiffSettings& tiff = settings().tiff;
    const int colours = control<QComboBox>(1274)->currentIndex();
    if (colours >= 0) tiff.nbcolors = kColourCodes[colours];

    const int position = control<QComboBox>(1249)->currentIndex();
    settings().root.defaultTiffCompression = static_cast<uint32_t>(position);  // -1: none
    if (position >= 0) {
        tiff.compression = kCompressions[position].code;
        if (kCompressions[position].blackAndWhite) tiff.nbcolors = 2;
    }

    for (const TextTag& t : kTags) {
        if (!checked(control<QCheckBox>(t.box))) {
            tiff.*t.flag = 0;  // the text stays for the next time
            continue;
        }
        auto* edit = control<QLineEdit>(t.edit);
        const QString text = edit->text();
        tiff.*t.text = std::string();
        if (text.isEmpty() || text.size() > kTagChars) {
            refuse(edit, QString::fromUtf8(text.isEmpty() ? t.emptyMessage : t.longMessage), PromptIcon::Information);
            return;
        }
        tiff.*t.text = text.toStdString();
        tiff.*t.flag = 1;
    }
    accept();
}

}  // namespace tram::options
