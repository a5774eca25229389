#include "mainwindow/selection_header.h"

#include <QStandardItemModel>
#include <QStyle>

#include "mainwindow/selection_model.h"

namespace tram::ui {
namespace {

constexpr SortKey kSections[] = {SortKey::Name, SortKey::Folder, SortKey::Size, SortKey::Date};
constexpr const char* kTitles[] = {"Name", "Folder", "Size", "Date"};

}  // namespace

SelectionHeader::SelectionHeader(SelectionModel& lines, std::function<void(int)> sort, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), lines_(lines), sections_(new QStandardItemModel(0, 4, this)) {
    setObjectName(QStringLiteral("selectionSort"));
    for (int i = 0; i < 4; ++i) sections_->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(kTitles[i]));
    setModel(sections_);
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setSectionResizeMode(QHeaderView::Stretch);
    // One line of text high, as the header of a list view (without a view the header
    // would take the height its model's empty rows suggest).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2);
    setToolTip(QStringLiteral("Sort the selection; the files are converted in the order shown"));
    connect(this, &QHeaderView::sectionClicked, this, [this, sort = std::move(sort)](int section) {
        if (section >= 0 && section < 4) sort(static_cast<int>(kSections[section]));
        showOrder();
    });
    // The view turns its indicator on every click: it shows the list's order instead.
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this] { showOrder(); });
    // Lines moved by hand (or sorted from the menu) change what the indicator says.
    connect(&lines_, &QAbstractItemModel::layoutChanged, this, [this] { showOrder(); });
    connect(&lines_, &QAbstractItemModel::modelReset, this, [this] { showOrder(); });
    connect(&lines_, &QAbstractItemModel::rowsMoved, this, [this] { showOrder(); });
    showOrder();
}

int SelectionHeader::section_of(int key) {
    for (int i = 0; i < 4; ++i)
        if (static_cast<int>(kSections[i]) == key) return i;
    return -1;
}

void SelectionHeader::showOrder() {
    const int section = section_of(static_cast<int>(lines_.sortKey()));
    // Qt clicks turn the indicator itself; it must show the list's order, not the clicks'.
    blockSignals(true);
    setSortIndicator(section, lines_.sortOrder());
    blockSignals(false);
}

}  // namespace tram::ui
