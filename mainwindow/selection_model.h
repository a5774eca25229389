#pragma once
// The lines of the selection list box (1152), in the order the batch converts them.
// Lines are taken in batches: added lines wait until flush() shows them all with one
// insertion and one sort, so a walk of a hundred thousand files repaints a few times, not
// once per file. The order is a sort key (path at first) until the user moves lines by
// hand; from then on new lines go to the end.
#include <QAbstractListModel>
#include <QStringList>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tram::ui {

enum class SortKey { Path, Name, Folder, Size, Date, Manual };

class SelectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void add(const std::string& path) {
        pending_.push_back(QString::fromStdString(path));
        removed_.clear();
    }
    // Shows the waiting lines; sorted: the list is put in its sort order again (else they
    // stay at the end until a later flush sorts).
    void flush(bool sorted = true);
    // Removes the lines; the last removal can be taken back.
    void remove(const std::unordered_set<std::string>& paths);
    void clear();
    // The lines of the last removal back in their places; false when there is none.
    bool restoreRemoved();
    bool canRestore() const { return !removed_.empty(); }

    // Sorts on a key; Manual keeps the order as it is.
    void sortBy(SortKey key, Qt::SortOrder order = Qt::AscendingOrder);
    SortKey sortKey() const { return key_; }
    Qt::SortOrder sortOrder() const { return order_; }
    // Moves the given rows one place up (delta -1) or down (+1), together; false when one
    // of them is already at that end. The order becomes the user's.
    bool moveRows(std::vector<int> rows, int delta);
    // Moves the given rows, in their order, before row to (rowCount(): to the end).
    void moveRowsTo(std::vector<int> rows, int to);

    QString line(int row) const { return rows_.at(row); }
    QStringList lines() const { return rows_; }

private:
    // Puts the rows in the order given by old row numbers; views keep their highlighted
    // and current lines.
    void reorder(const std::vector<int>& oldRows);
    void sortNow();

    QStringList rows_;
    QStringList pending_;
    std::vector<std::pair<int, QString>> removed_;  // row before the removal, line
    bool unsorted_ = false;
    SortKey key_ = SortKey::Path;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

}  // namespace tram::ui
