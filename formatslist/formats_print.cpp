#include "formatslist/formats_print.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "formatslist/formats_order.h"

namespace tram {
namespace {

constexpr int kFirstRowY = 300;
constexpr int kLaterPageY = 50;
constexpr int kMarginX = 140;

QFont arial(int pixelHeight, int weight) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelHeight);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Text is placed by its top, as the layout's coordinates give the top of each line.
void text_at(QPainter& p, int x, int y, const QString& text) {
    p.drawText(QPoint(x, y + QFontMetrics(p.font()).ascent()), text);
}

// A row whose line would not fit below y goes to the next page: a line started just
// above the page end would otherwise be cut off.
bool needs_new_page(const FormatsPageLayout& layout, int y) {
    return y + layout.lineStep > layout.height;
}

}  // namespace

FormatsPageLayout formats_page_layout(QPrinter& printer) {
    printer.setFullPage(true);
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    FormatsPageLayout layout;
    layout.width = paper.width();
    layout.height = paper.height();
    layout.lineStep = QFontMetrics(QFont(), &printer).height() + 5;
    return layout;
}

bool print_formats(QPrinter& printer, const FormatsPrintout& printout, QString* error) {
    const FormatsPageLayout layout = formats_page_layout(printer);
    printer.setDocName(QStringLiteral("(Tramorine)"));
    const int W = layout.width;

    if (printout.logo.isNull()) {
        if (error) *error = QStringLiteral("The logo picture cannot be drawn.");
        return false;
    }
    QPainter p;
    if (!p.begin(&printer)) {
        if (error) *error = QStringLiteral("The printer cannot be started.");
        return false;
    }

    p.setFont(arial(70, 700));
    text_at(p, 0, 0, QStringLiteral("Tramorine"));
    p.drawImage(QRect(0, 100, 90, 90), printout.logo);
    p.drawImage(QRect(kMarginX, 178, W - 200, 10), printout.rule);

    p.setFont(arial(40, 700));
    text_at(p, kMarginX, 200, QStringLiteral("Nombre de formats:"));
    text_at(p, W / 3, 200, QString::number(printout.rows.size()));
    p.drawImage(QRect(kMarginX, 250, W - 200, 10), printout.rule);

    p.setFont(arial(40, 400));
    const int readX = W / 3;
    const int writtenX = int(W * 0.4166666666666667);
    const int suffixX = W / 2;
    int y = kFirstRowY;
    for (const FormatRow& row : printout.rows) {
        if (needs_new_page(layout, y)) {
            if (!printer.newPage()) {
                printer.abort();
                p.end();
                if (error) *error = QStringLiteral("The printer refused a new page.");
                return false;
            }
            y = kLaterPageY;
        }
        text_at(p, kMarginX, y, QString::fromUtf8(row.description).left(259));
        text_at(p, readX, y, QString::fromLatin1(yes_no(row.read)));
        text_at(p, writtenX, y, QString::fromLatin1(yes_no(row.written)));
        text_at(p, suffixX, y, QString::fromUtf8(row.suffix).left(49));
        y += layout.lineStep;
    }
    return p.end();
}

}  // namespace tram
