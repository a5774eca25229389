#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "options/dialogs.h"
#include "options/option_tables.h"

namespace tram::options {
namespace {

constexpr FormatCode kPdf = target_code(FormatId::Pdf);
constexpr FormatCode kEncapsulatedPdf = target_code(FormatId::Epdf);

// Page formats as the sorted list shows them; each entry is found by its text.
struct PageFormat {
    const char* entry;
    const char* name;
};
constexpr PageFormat kPageFormats[] = {
    {"A3 297x420", "A3"},           {"A4 210x297", "A4"},         {"A5 149x210", "A5"},
    {"B4 257x364", "B4"},           {"B5 182x257", "B5"},         {"executive 190x254", "executive"},
    {"folio 216x330", "folio"},     {"lettre 216x279", "letter"}, {"quarto 215x275", "quarto"},
    {"tabloïd 279x432", "tabloid"},
};

const PdfPage* page_named(const char* name) {
    for (const PdfPage& page : kPdfPages)
        if (QString::fromUtf8(page.name).compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) return &page;
    return nullptr;
}

// Compression entries; "No compression" stores 255 and is shown for 255 and 0 alike.
struct Compression {
    const char* entry;
    uint32_t stored;
    uint32_t shownFor;
};
constexpr Compression kCompressions[] = {
    {"No compression", 255, 0},
    {"LZW", 3, 3},
    {"RLE", 4, 4},
    {"ZIP", 1, 1},
};

}  // namespace

PdfDialog::PdfDialog(OptionsContext& context, QWidget* owner)
    : OptionDialog(context, QStringLiteral("PDF"), false, owner) {
    const PdfSettings& pdf = settings().pdf;

    QStringList pages;
    int pagePosition = -1;
    for (const auto& row : kPageFormats) {
        if (QString::fromUtf8(row.name).compare(QString::fromStdString(pdf.formatPage), Qt::CaseInsensitive) == 0)
            pagePosition = static_cast<int>(pages.size());
        pages << QString::fromUtf8(row.entry);
    }
    auto* page = dropDown(1202, pages);
    page->setCurrentIndex(pagePosition);

    auto* centre = tag(new QCheckBox(QStringLiteral("Center image in the page"), this), 1204);
    centre->setChecked(pdf.centre != 0);
    auto* x = digitsEdit(1205);
    auto* y = digitsEdit(1207);
    x->setText(QString::number(pdf.x));
    y->setText(QString::number(pdf.y));
    enable({x, y}, pdf.centre == 0);
    connect(centre, &QCheckBox::clicked, this, [=](bool on) { enable({x, y}, !on); });

    auto* height = digitsEdit(1250);
    auto* width = digitsEdit(1251);
    height->setText(QString::number(pdf.hauteur));
    width->setText(QString::number(pdf.largeur));

    QStringList compressions;
    int compressionPosition = -1;
    for (const auto& row : kCompressions) {
        if (row.shownFor == pdf.compression || row.stored == pdf.compression)
            compressionPosition = static_cast<int>(compressions.size());
        compressions << QString::fromUtf8(row.entry);
    }
    auto* compression = dropDown(1249, compressions);
    compression->setCurrentIndex(compressionPosition);
    auto* epdf = tag(new QCheckBox(QStringLiteral("Save as EPDF (Encapsulated PDF)"), this), 1336);
    epdf->setChecked(pdf.epdf != 0);

    auto* position = tag(new QGroupBox(QStringLiteral("Image position"), this), 1275);
    auto* positionGrid = new QGridLayout(position);
    positionGrid->addWidget(centre, 0, 0, 1, 2);
    positionGrid->addWidget(tag(new QLabel(QStringLiteral("From left side"), position), 1329), 1, 0);
    positionGrid->addWidget(x, 1, 1);
    positionGrid->addWidget(tag(new QLabel(QStringLiteral("From bottom side"), position), 1165), 2, 0);
    positionGrid->addWidget(y, 2, 1);

    auto* resolution = tag(new QGroupBox(QStringLiteral("Image resolution"), this), 1316);
    auto* resolutionGrid = new QGridLayout(resolution);
    resolutionGrid->addWidget(tag(new QLabel(QStringLiteral("pixels, default = 72x72."), resolution), 1259), 0, 0, 1,
                              2);
    resolutionGrid->addWidget(tag(new QLabel(QStringLiteral("High:"), resolution), 1260), 1, 0);
    resolutionGrid->addWidget(height, 1, 1);
    resolutionGrid->addWidget(tag(new QLabel(QStringLiteral("Width:"), resolution), 1330), 2, 0);
    resolutionGrid->addWidget(width, 2, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(position);
    groups->addWidget(resolution);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(tag(new QLabel(QStringLiteral("Page format:"), this), 1328));
    pageRow->addWidget(page);
    pageRow->addStretch();
    auto* compressionRow = new QHBoxLayout;
    compressionRow->addWidget(tag(new QLabel(QStringLiteral("Compression type:"), this), 1331));
    compressionRow->addWidget(compression);
    compressionRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(epdf);
    buttons->addStretch();
    buttons->addWidget(okButton());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tag(new QLabel(QStringLiteral("Choose the page type, the image position and "
                                                    "its size.\n(position 0,0 is the left bottom "
                                                    "of the page)."),
                                     this),
                          233));
    layout->addLayout(pageRow);
    layout->addLayout(groups);
    layout->addLayout(compressionRow);
    layout->addLayout(buttons);

    setHelpTable({{1202, 708}, {1204, 708}, {1205, 708}, {1207, 708}, {1249, 708}});
}

// A position that puts the picture off the page, or a resolution outside its range, is
// refused before anything is stored.
bool PdfDialog::checkFields() {
    const int pageIndex = control<QComboBox>(1202)->currentIndex();
    if (!checked(control<QCheckBox>(1204)) && pageIndex >= 0) {
        const PdfPage& page = *page_named(kPageFormats[pageIndex].name);
        auto* x = control<QLineEdit>(1205);
        auto* y = control<QLineEdit>(1207);
        const uint32_t across = edit_number(x), up = edit_number(y);
        if (across >= page.width || up >= page.height) {
            refuse(across >= page.width ? x : y,
                   QStringLiteral("The position %1,%2 is off the page: the %3 page is %4 x %5 points.")
                       .arg(across)
                       .arg(up)
                       .arg(QString::fromUtf8(page.name))
                       .arg(page.width)
                       .arg(page.height),
                   PromptIcon::Error);
            return false;
        }
    }
    const SettingAllowed& range = *setting_allowed("PDF", "hauteur");
    for (int id : {1250, 1251}) {
        auto* edit = control<QLineEdit>(id);
        if (setting_refusal(range, edit_number(edit)).empty()) continue;
        refuse(edit,
               QStringLiteral("The resolution goes from %1 to %2 pixels per inch (0: the picture's own).")
                   .arg(range.min)
                   .arg(range.max),
               PromptIcon::Error);
        return false;
    }
    return true;
}

void PdfDialog::confirm() {
    if (!checkFields()) return;
    PdfSettings& pdf = settings().pdf;
    pdf = PdfSettings{};

    const int page = control<QComboBox>(1202)->currentIndex();
    if (page >= 0) pdf.formatPage = kPageFormats[page].name;
    const int compression = control<QComboBox>(1249)->currentIndex();
    if (compression >= 0) pdf.compression = kCompressions[compression].stored;

    if (checked(control<QCheckBox>(1204))) {
        pdf.centre = 1;
    } else {
        pdf.x = edit_number(control<QLineEdit>(1205));
        pdf.y = edit_number(control<QLineEdit>(1207));
    }
    pdf.hauteur = edit_number(control<QLineEdit>(1250));
    pdf.largeur = edit_number(control<QLineEdit>(1251));

    if (checked(control<QCheckBox>(1336))) {
        context_.targetCode = kEncapsulatedPdf;
        pdf.epdf = 1;
    } else if (context_.targetCode == kEncapsulatedPdf) {
        // Target naming keeps 165 once set, so an unticked EPDF must give the plain code back.
        context_.targetCode = kPdf;
    }
    accept();
}

}  // namespace tram::options
