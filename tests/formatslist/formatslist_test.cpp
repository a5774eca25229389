// The formats list: order of the rows by each column, the dialog's cells, and the
// printout read back from a PDF with pdftotext.
#include <gtest/gtest.h>

#include <QHeaderView>

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <regex>
#include <sstream>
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
    return int(std::count_if(rows.begin(), rows.end(),
                             [&](const FormatRow& r) { return r.read == read && r.written == written; }));
}

}  // namespace

TEST(FormatsOrder, TableHoldsTheRowsWithTheirCapabilities) {
    const auto rows = format_rows();
    EXPECT_EQ(rows.size(), 172u);
    EXPECT_EQ(count_of(rows, true, true), 103);
    EXPECT_EQ(count_of(rows, true, false), 51);
    EXPECT_EQ(count_of(rows, false, true), 8);
    EXPECT_EQ(count_of(rows, false, false), 10);
}

TEST(FormatsOrder, EachColumnSortsAscendingWithPredictableTies) {
    const auto rows = format_rows();
    // Read: the write-only formats come first; Written: the read-only ones.
    struct Case {
        int column;
        int leading;
        bool (*isLeading)(const FormatRow&);
    };
    const Case cases[] = {
        {1, 18, [](const FormatRow& r) { return !r.read; }},
        {2, 61, [](const FormatRow& r) { return !r.written; }},
    };
    for (const auto& c : cases) {
        const auto order = formats_display_order(rows, c.column);
        for (int i = 0; i < int(rows.size()); ++i)
            EXPECT_EQ(c.isLeading(rows[size_t(order[size_t(i)])]), i < c.leading)
                << "column " << c.column << " row " << i;
        // Within equal flags, descriptions ascend case-insensitively.
        for (int i = 1; i < int(rows.size()); ++i) {
            const auto& a = rows[size_t(order[size_t(i - 1)])];
            const auto& b = rows[size_t(order[size_t(i)])];
            if (compare_format_rows(a, b, c.column) == 0) {
                EXPECT_LE(compare_format_rows(a, b, 0), 0);
            }
        }
    }
    for (int column : {0, 3}) {
        const auto order = formats_display_order(rows, column);
        for (int i = 1; i < int(rows.size()); ++i)
            EXPECT_LE(compare_format_rows(rows[size_t(order[size_t(i - 1)])], rows[size_t(order[size_t(i)])], column),
                      0);
    }
    // Sorting twice by the same column gives the same order (no toggling).
    EXPECT_EQ(formats_display_order(rows, 2), formats_display_order(rows, 2));
    EXPECT_EQ(compare_format_rows(rows[0], rows[1], 7), 0);
}

TEST(FormatsDialog, ShowsRowsExactlyAsStoredAndSortsOnHeaderClick) {
    FormatsDialog dialog;
    auto* list = dialog.findChild<QTreeWidget*>("id1152");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 172);
    EXPECT_EQ(list->headerItem()->text(0), "File Type");
    EXPECT_EQ(list->headerItem()->text(3), "Suffix");
    EXPECT_EQ(list->columnWidth(0), 250);

    QStringList descriptions;
    for (int i = 0; i < list->topLevelItemCount(); ++i) descriptions << list->topLevelItem(i)->text(0);
    for (const char* exact : {"CCIR 601  4:1:1 YUV", "Spectrum compressé", "EPS avec aperçu TIFF", "Sound Tools HCOML",
                              "Motion Picture GrouP"})
        EXPECT_TRUE(descriptions.contains(QString::fromUtf8(exact))) << exact;
    // Initially by description, case-insensitively.
    for (int i = 1; i < list->topLevelItemCount(); ++i)
        EXPECT_LE(descriptions[i - 1].compare(descriptions[i], Qt::CaseInsensitive), 0);

    dialog.sortByColumn(1);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(list->topLevelItem(i)->text(1), "no");
    EXPECT_EQ(list->topLevelItem(18)->text(1), "yes");
    dialog.sortByColumn(2);
    for (int i = 0; i < 61; ++i) EXPECT_EQ(list->topLevelItem(i)->text(2), "no");
    EXPECT_EQ(list->topLevelItem(61)->text(2), "yes");
    EXPECT_TRUE(list->header()->isSortIndicatorShown());
    EXPECT_EQ(list->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The same column again: the other way round, and the indicator says so.
    dialog.sortByColumn(2);
    EXPECT_TRUE(dialog.descending());
    EXPECT_EQ(list->topLevelItem(0)->text(2), "yes");
    EXPECT_EQ(list->topLevelItem(162)->text(2), "no");
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    dialog.sortByColumn(0);
    EXPECT_FALSE(dialog.descending());

    // Escape closes with 1.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), 1);
}

namespace {

// The printout of the dialog's rows as a PDF on that page size, read back by pdftotext
// (ligatures as their letters, runs of blanks as one); the page layout it was printed with.
struct Printout {
    std::string text;
    int pages = 0;
    FormatsPageLayout layout;
};

// Word boxes of a PDF in points, as pdftotext -bbox gives them.
struct Word {
    std::string text;
    double height;
};

Printout print_to_pdf(FormatsDialog& dialog, const QPageSize& size, int resolution = 600,
                      std::vector<Word>* words = nullptr) {
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("TM_KEEP_PDF"));
    const QString pdf = dir.filePath("formats.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(resolution);
    printer.setPageSize(size);
    QString error;
    Printout out;
    if (!dialog.printTo(printer, &error)) {
        ADD_FAILURE() << error.toStdString();
        return out;
    }
    out.layout = formats_page_layout(printer, {format_rows().begin(), format_rows().end()});
    out.text = test::run_program({"pdftotext", "-layout", pdf.toStdString(), "-"}).out;
    if (words) {
        static const std::regex word(
            R"re(<word xMin="[-0-9.]+" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
        const std::string html = test::run_program({"pdftotext", "-bbox", pdf.toStdString(), "-"}).out;
        for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
            words->push_back({(*it)[3].str(), std::stod((*it)[2].str()) - std::stod((*it)[1].str())});
    }
    for (const auto& [ligature, letters] :
         {std::pair{"\xEF\xAC\x80", "ff"}, std::pair{"\xEF\xAC\x81", "fi"}, std::pair{"\xEF\xAC\x82", "fl"},
          std::pair{"\xEF\xAC\x83", "ffi"}, std::pair{"\xEF\xAC\x84", "ffl"}})
        for (size_t at; (at = out.text.find(ligature)) != std::string::npos;) out.text.replace(at, 3, letters);
    out.text = single_blanks(out.text);
    out.pages = test::pdf_pages(pdf.toStdString());
    return out;
}

// Lines per page of the printout that are rows (they end in their read and written marks
// and the suffix).
std::vector<int> row_lines_per_page(const std::string& text) {
    static const std::regex row(R"( (yes|no) (yes|no) \S)");
    std::vector<int> pages(1, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (size_t ff; (ff = line.find('\f')) != std::string::npos; line.erase(0, ff + 1)) pages.push_back(0);
        if (std::regex_search(line, row)) ++pages.back();
    }
    while (pages.size() > 1 && pages.back() == 0) pages.pop_back();
    return pages;
}

}  // namespace

TEST(FormatsPrint, PdfShowsCountAndEveryRowInDisplayOrder) {
    if (!test::have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    FormatsDialog dialog;
    dialog.sortByColumn(3);
    const Printout printout = print_to_pdf(dialog, QPageSize(QPageSize::A4));
    const std::string& text = printout.text;
    EXPECT_NE(text.find("Number of formats: 172"), std::string::npos);
    // Headings and page numbers on every page.
    const std::regex headings(R"(File type +Read +Written +Su\S*x)");
    const int pages = printout.pages;
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), headings), std::sregex_iterator()), pages);
    EXPECT_GE(pages, 2);
    for (int n = 1; n <= pages; ++n)
        EXPECT_NE(text.find("Page " + std::to_string(n) + " of " + std::to_string(pages)), std::string::npos) << n;
    EXPECT_NE(text.find("Tramorine"), std::string::npos);

    // Every description once, in the display order, with its marks and suffix.
    const auto rows = format_rows();
    size_t at = 0;
    for (int index : dialog.displayOrder()) {
        const FormatRow& row = rows[size_t(index)];
        const std::string line = single_blanks(row.description) + " " + yes_no(row.read) + " " + yes_no(row.written) +
                                 " " + single_blanks(row.suffix);
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + 1;
    }
}

TEST(FormatsPrint, RowsFillEachPageAndGoOnOnTheNext) {
    if (!test::have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    // Rows start below the heading on the first page and at the top margin on later ones,
    // each time under a line of column headings; a row whose line would reach past the
    // bottom margin starts the next page.
    FormatsDialog dialog;
    const QPageSize sizes[] = {QPageSize(QPageSize::A4), QPageSize(QPageSize::A5),
                               QPageSize(QSizeF(210, 2000), QPageSize::Millimeter)};
    for (const QPageSize& size : sizes) {
        SCOPED_TRACE(size.name().toStdString());
        const Printout printout = print_to_pdf(dialog, size);
        const FormatsPageLayout& layout = printout.layout;
        ASSERT_GT(layout.lineStep, 0);
        const int bottom = layout.height - layout.margin;
        const int first = (bottom - layout.firstRowY) / layout.lineStep - 1,
                  later = (bottom - layout.laterRowY) / layout.lineStep - 1;
        std::vector<int> expected{std::min(172, first)};
        for (int left = 172 - expected[0]; left > 0; left -= later) expected.push_back(std::min(left, later));
        EXPECT_EQ(row_lines_per_page(printout.text), expected);
        EXPECT_EQ(printout.pages, int(expected.size()));
    }
}

TEST(FormatsPrint, TextHasTheSamePointSizesAtEveryPrinterResolution) {
    if (!test::have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    // A word's box is about 1.15 times its font size: a body of 9 to 10 points, a heading
    // well above it, whatever the resolution the printer works at.
    FormatsDialog dialog;
    for (const int resolution : {300, 600, 1200}) {
        SCOPED_TRACE(resolution);
        std::vector<Word> words;
        print_to_pdf(dialog, QPageSize(QPageSize::A4), resolution, &words);
        double heading = 0, body = 0;
        int marks = 0;
        for (const Word& w : words) {
            if (w.text == "Tramorine") heading = std::max(heading, w.height);
            if (w.text == "yes" || w.text == "no") {
                body = std::max(body, w.height);
                ++marks;
                EXPECT_GE(w.height, 9 * 1.05) << w.text;
                EXPECT_LE(w.height, 10 * 1.25) << w.text;
            }
        }
        EXPECT_EQ(marks, 2 * 172);
        EXPECT_GE(heading, body * 1.5);
    }
}
