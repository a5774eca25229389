// The formats list: order of the rows by each column, the dialog's cells, and the
// printout read back from a PDF with pdftotext.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <string>

#include "formatslist/formats_dialog.h"
#include "formatslist/formats_order.h"
#include "formatslist/formats_print.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"

using namespace tram;

namespace {

std::string single_blanks(std::string s) {
    for (size_t at; (at = s.find("  ")) != std::string::npos;) s.erase(at, 1);
    return s;
}

int count_of(std::span<const FormatRow> rows, bool read, bool written) {
    return int(std::count_if(rows.begin(), rows.end(), [&](const FormatRow& r) {
        return r.read == read && r.written == written;
    }));
}

}  // namespace

TEST(FormatsOrder, TableHoldsTheRowsWithTheirCapabilities) {
    const auto rows = format_rows();
    EXPECT_EQ(rows.size(), 163u);
    EXPECT_EQ(count_of(rows, true, true), 92);
    EXPECT_EQ(count_of(rows, true, false), 60);
    EXPECT_EQ(count_of(rows, false, true), 11);
}

TEST(FormatsOrder, EachColumnSortsAscendingWithPredictableTies) {
    const auto rows = format_rows();
    // Read: the write-only formats come first; Written: the read-only ones.
    struct Case { int column; int leading; bool (*isLeading)(const FormatRow&); };
    const Case cases[] = {
        {1, 11, [](const FormatRow& r) { return !r.read; }},
        {2, 60, [](const FormatRow& r) { return !r.written; }},
    };
    for (const auto& c : cases) {
        const auto order = formats_display_order(rows, c.column);
        for (int i = 0; i < 163; ++i)
            EXPECT_EQ(c.isLeading(rows[size_t(order[size_t(i)])]), i < c.leading) << "column " << c.column << " row " << i;
        // Within equal flags, descriptions ascend case-insensitively.
        for (int i = 1; i < 163; ++i) {
            const auto& a = rows[size_t(order[size_t(i - 1)])];
            const auto& b = rows[size_t(order[size_t(i)])];
            if (compare_format_rows(a, b, c.column) == 0) EXPECT_LE(compare_format_rows(a, b, 0), 0);
        }
    }
    for (int column : {0, 3}) {
        const auto order = formats_display_order(rows, column);
        for (int i = 1; i < 163; ++i)
            EXPECT_LE(compare_format_rows(rows[size_t(order[size_t(i - 1)])], rows[size_t(order[size_t(i)])], column), 0);
    }
    // Sorting twice by the same column gives the same order (no toggling).
    EXPECT_EQ(formats_display_order(rows, 2), formats_display_order(rows, 2));
    EXPECT_EQ(compare_format_rows(rows[0], rows[1], 7), 0);
}

TEST(FormatsDialog, ShowsRowsExactlyAsStoredAndSortsOnHeaderClick) {
    FormatsDialog dialog;
    auto* list = dialog.findChild<QTreeWidget*>("id1152");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 163);
    EXPECT_EQ(list->headerItem()->text(0), "File Type");
    EXPECT_EQ(list->headerItem()->text(3), "Suffix");
    EXPECT_EQ(list->columnWidth(0), 250);

    QStringList descriptions;
    for (int i = 0; i < 163; ++i) descriptions << list->topLevelItem(i)->text(0);
    for (const char* exact : {"CCIR 601  4:1:1 YUV", "Spectrum compressé", "EPS avec aperçu TIFF",
                              "Sound Tools HCOML", "Motion Picture GrouP"})
        EXPECT_TRUE(descriptions.contains(QString::fromUtf8(exact))) << exact;
    // Initially by description, case-insensitively.
    for (int i = 1; i < 163; ++i)
        EXPECT_LE(descriptions[i - 1].compare(descriptions[i], Qt::CaseInsensitive), 0);

    dialog.sortByColumn(1);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(list->topLevelItem(i)->text(1), "no");
    EXPECT_EQ(list->topLevelItem(11)->text(1), "yes");
    dialog.sortByColumn(2);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(list->topLevelItem(i)->text(2), "no");
    EXPECT_EQ(list->topLevelItem(60)->text(2), "yes");

    // Escape closes with 1.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), 1);
}

TEST(FormatsPrint, PdfShowsCountAndEveryRowInDisplayOrderOnTheExpectedPages) {
    if (!test::have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    FormatsDialog dialog;
    dialog.sortByColumn(3);

    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("TM_KEEP_PDF"));
    const QString pdf = dir.filePath("formats.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QString error;
    ASSERT_TRUE(dialog.printTo(printer, &error)) << error.toStdString();

    // The PDF keeps the font's ligatures; read them back as their letters.
    std::string text = test::run_program({"pdftotext", "-layout", pdf.toStdString(), "-"}).out;
    for (const auto& [ligature, letters] :
         {std::pair{"\xEF\xAC\x80", "ff"}, std::pair{"\xEF\xAC\x81", "fi"}, std::pair{"\xEF\xAC\x82", "fl"},
          std::pair{"\xEF\xAC\x83", "ffi"}, std::pair{"\xEF\xAC\x84", "ffl"}})
        for (size_t at; (at = text.find(ligature)) != std::string::npos;) text.replace(at, 3, letters);
    text = single_blanks(text);
    EXPECT_NE(text.find("Nombre de formats:"), std::string::npos);
    EXPECT_NE(text.find("163"), std::string::npos);
    EXPECT_NE(text.find("Tramorine"), std::string::npos);

    // Every description once, in the display order.
    const auto rows = format_rows();
    size_t at = 0;
    for (int index : dialog.displayOrder()) {
        // pdftotext gives runs of blanks as one ("CCIR 601  4:1:1 YUV").
        const std::string description = single_blanks(rows[size_t(index)].description);
        const size_t found = text.find(description, at);
        ASSERT_NE(found, std::string::npos) << description;
        at = found + 1;
    }

    const int pages = test::pdf_pages(pdf.toStdString());
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    probe.setResolution(600);
    probe.setPageSize(QPageSize(QPageSize::A4));
    const FormatsPageLayout layout = formats_page_layout(probe);
    EXPECT_EQ(pages, formats_page_count(layout, 163));
    EXPECT_GT(pages, 1);
    // Later pages carry no heading.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f') + (text.back() == '\f' ? 0 : 1), pages);
}

TEST(FormatsPrint, PageCountFollowsThePageHeight) {
    struct Case { int height; int step; int rows; int pages; };
    // Rows start at 300 on the first page, 50 on later ones; a line that does not fit
    // below goes to the next page.
    const Case cases[] = {
        {1000, 100, 7, 1},   // 300..1000 holds 7 lines
        {1000, 100, 8, 2},
        {1000, 100, 7 + 9, 2},
        {1000, 100, 7 + 10, 3},
    };
    for (const auto& c : cases) {
        FormatsPageLayout layout{2000, c.height, c.step};
        EXPECT_EQ(formats_page_count(layout, c.rows), c.pages) << c.rows;
    }
}
