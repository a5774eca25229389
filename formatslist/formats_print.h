#pragma once
// Printing of the formats list: heading, logo, rules, the count line and one line per row
// in display order. Everything is measured in points at the printer's own resolution, so
// the text has the same size on any printer (the body 10 points, 9 when the columns would
// not fit across the page otherwise).
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

#include "catalogue/format_lists.h"

class QPrinter;

namespace tram {

struct FormatsPrintout {
    std::vector<FormatRow> rows;  // in display order
    QImage logo;
    QImage rule;  // stretched across the page
};

// Device geometry of a printout page: its size, where the rows start on the first and on
// later pages, the line step, and the columns of a row.
struct FormatsPageLayout {
    int width = 0;
    int height = 0;
    int firstRowY = 0;
    int laterRowY = 0;
    int lineStep = 0;
    int margin = 0;
    int readX = 0, writtenX = 0, suffixX = 0;
    QFont body, heading, count;
};

FormatsPageLayout formats_page_layout(QPrinter& printer, const std::vector<FormatRow>& rows);

// Prints everything as one job of several pages. False (and the job aborted, nothing
// half-written) when the printer cannot be started or the logo cannot be drawn.
bool print_formats(QPrinter& printer, const FormatsPrintout& printout, QString* error);

}  // namespace tram
