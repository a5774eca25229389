#pragma once
// Printing of the formats list in device units of the printer: heading, logo, rules,
// the count line and one line per row in display order.
#include <QImage>
#include <QString>
#include <vector>

#include "catalogue/format_lists.h"

class QPrinter;

namespace tram {

struct FormatsPrintout {
    std::vector<FormatRow> rows;  // in display order
    QImage logo;                  // drawn at 90 x 90
    QImage rule;                  // stretched to the page width - 200 by 10
};

// Device geometry of a printout page: where the rows start, the line step, the height.
struct FormatsPageLayout {
    int width = 0;
    int height = 0;
    int lineStep = 0;
};

FormatsPageLayout formats_page_layout(QPrinter& printer);

// Prints everything as one job of several pages. False (and the job aborted, nothing
// half-written) when the printer cannot be started or the logo cannot be drawn.
bool print_formats(QPrinter& printer, const FormatsPrintout& printout, QString* error);

}  // namespace tram
