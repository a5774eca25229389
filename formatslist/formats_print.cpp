#include "formatslist/formats_print.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "formatslist/formats_order.h"

namespace tram {
namespace {

constexpr double kBodyPoints = 10, kSmallBodyPoints = 9, kHeadingPoints = 20, kCountPoints = 12;
constexpr double kMarginPoints = 40;  // about 14 mm: inside what printers can reach
constexpr double kGapPoints = 12;

QFont arial(double points, int weight) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QString description_of(const FormatRow& row) { return QString::fromUtf8(row.description).left(259); }
QString suffix_of(const FormatRow& row) { return QString::fromUtf8(row.suffix).left(49); }

// Text is placed by its top, as the layout's coordinates give the top of each line.
void text_at(QPainter& p, int x, int y, const QString& text) {
    p.drawText(QPoint(x, y + QFontMetrics(p.font()).ascent()), text);
}

// A row whose line would not fit below y goes to the next page: a line started just
// above the page end would otherwise be cut off.
bool needs_new_page(const FormatsPageLayout& layout, int y) {
    return y + layout.lineStep > layout.height - layout.margin;
}

}  // namespace

FormatsPageLayout formats_page_layout(QPrinter& printer, const std::vector<FormatRow>& rows) {
    printer.setFullPage(true);
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const double dot = printer.resolution() / 72.0;  // device units per point
    FormatsPageLayout layout;
    layout.width = paper.width();
    layout.height = paper.height();
    layout.margin = int(kMarginPoints * dot);
    const int gap = int(kGapPoints * dot);
    layout.heading = arial(kHeadingPoints, 700);
    layout.count = arial(kCountPoints, 700);

    // The columns follow the widest description and suffix; the smaller body size is
    // taken when the larger one would run past the page's right margin.
    for (const double points : {kBodyPoints, kSmallBodyPoints}) {
        layout.body = arial(points, 400);
        const QFontMetrics m(layout.body, &printer);
        int description = 0, suffix = 0;
        for (const FormatRow& row : rows) {
            description = std::max(description, m.horizontalAdvance(description_of(row)));
            suffix = std::max(suffix, m.horizontalAdvance(suffix_of(row)));
        }
        // The mark columns are as wide as their bold headings.
        QFont bold = layout.body;
        bold.setBold(true);
        const QFontMetrics headings(bold, &printer);
        const int mark = m.horizontalAdvance(QStringLiteral("yes"));
        layout.readX = layout.margin + description + gap;
        layout.writtenX = layout.readX + std::max(mark, headings.horizontalAdvance(QStringLiteral("Read"))) + gap;
        layout.suffixX = layout.writtenX + std::max(mark, headings.horizontalAdvance(QStringLiteral("Written"))) + gap;
        if (layout.suffixX + suffix <= layout.width - layout.margin) break;
    }
    layout.lineStep = int(QFontMetrics(layout.body, &printer).height() * 1.15);

    // Heading line (logo and name), a rule, the count line, a rule, then the rows.
    const int headingHeight = QFontMetrics(layout.heading, &printer).height();
    const int countHeight = QFontMetrics(layout.count, &printer).height();
    const int ruleGap = int(6 * dot);
    layout.firstRowY = layout.margin + headingHeight + ruleGap * 2 + countHeight + ruleGap * 3;
    layout.laterRowY = layout.margin;
    return layout;
}

bool print_formats(QPrinter& printer, const FormatsPrintout& printout, QString* error) {
    const FormatsPageLayout layout = formats_page_layout(printer, printout.rows);
    printer.setDocName(QStringLiteral("(Tramorine)"));

    if (printout.logo.isNull()) {
        if (error) *error = QStringLiteral("The logo picture cannot be drawn.");
        return false;
    }
    QPainter p;
    if (!p.begin(&printer)) {
        if (error) *error = QStringLiteral("The printer cannot be started.");
        return false;
    }

    const double dot = printer.resolution() / 72.0;
    const int ruleGap = int(6 * dot), ruleHeight = std::max(1, int(2 * dot));
    const int right = layout.width - layout.margin;
    int y = layout.margin;
    p.setFont(layout.heading);
    const int headingHeight = QFontMetrics(layout.heading, &printer).height();
    p.drawImage(QRect(layout.margin, y, headingHeight, headingHeight), printout.logo);
    text_at(p, layout.margin + headingHeight + ruleGap, y, QStringLiteral("Tramorine"));
    y += headingHeight + ruleGap;
    p.drawImage(QRect(layout.margin, y, right - layout.margin, ruleHeight), printout.rule);
    y += ruleGap;
    p.setFont(layout.count);
    text_at(p, layout.margin, y, QStringLiteral("Number of formats:"));
    text_at(p, layout.readX, y, QString::number(printout.rows.size()));
    y += QFontMetrics(layout.count, &printer).height() + ruleGap;
    p.drawImage(QRect(layout.margin, y, right - layout.margin, ruleHeight), printout.rule);

    // The pages the rows take, for "Page n of m".
    int pages = 1;
    for (int at = layout.firstRowY + layout.lineStep, i = 0; i < int(printout.rows.size()); ++i) {
        if (needs_new_page(layout, at)) {
            ++pages;
            at = layout.laterRowY + layout.lineStep;
        }
        at += layout.lineStep;
    }
    int page = 1;
    // Every page: the column headings above the rows, its number at the foot.
    auto headings = [&](int top) {
        QFont bold = layout.body;
        bold.setBold(true);
        p.setFont(bold);
        text_at(p, layout.margin, top, QStringLiteral("File type"));
        text_at(p, layout.readX, top, QStringLiteral("Read"));
        text_at(p, layout.writtenX, top, QStringLiteral("Written"));
        text_at(p, layout.suffixX, top, QStringLiteral("Suffix"));
        p.setFont(layout.body);
        const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
        const QFontMetrics m(layout.body, &printer);
        text_at(p, (layout.width - m.horizontalAdvance(number)) / 2, layout.height - layout.margin + m.height() / 2,
                number);
        return top + layout.lineStep;
    };
    y = headings(layout.firstRowY);
    for (const FormatRow& row : printout.rows) {
        if (needs_new_page(layout, y)) {
            if (!printer.newPage()) {
                printer.abort();
                p.end();
                if (error) *error = QStringLiteral("The printer refused a new page.");
                return false;
            }
            ++page;
            y = headings(layout.laterRowY);
        }
        text_at(p, layout.margin, y, description_of(row));
        text_at(p, layout.readX, y, QString::fromLatin1(yes_no(row.read)));
        text_at(p, layout.writtenX, y, QString::fromLatin1(yes_no(row.written)));
        text_at(p, layout.suffixX, y, suffix_of(row));
        y += layout.lineStep;
    }
    return p.end();
}

}  // namespace tram
