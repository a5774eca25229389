#include "mainwindow/selection_model.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace tram::ui {

int SelectionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SelectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return rows_.at(index.row());
    return {};
}

Qt::ItemFlags SelectionModel::flags(const QModelIndex& index) const {
    // Lines are dragged to a new place in the list.
    return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

void SelectionModel::flush(bool sorted) {
    if (!pending_.isEmpty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(pending_.size()) - 1);
        rows_.append(pending_);
        pending_.clear();
        endInsertRows();
        unsorted_ = key_ != SortKey::Manual;
    }
    if (sorted && unsorted_) sortNow();
}

void SelectionModel::reorder(const std::vector<int>& oldRows) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(oldRows.size());
    for (std::size_t i = 0; i < oldRows.size(); ++i) newRow[static_cast<std::size_t>(oldRows[i])] = static_cast<int>(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& i : before) after << index(newRow[static_cast<std::size_t>(i.row())]);
    QStringList rows;
    rows.reserve(rows_.size());
    for (const int old : oldRows) rows << rows_.at(old);
    rows_ = std::move(rows);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SelectionModel::sortNow() {
    unsorted_ = false;
    if (key_ == SortKey::Manual) return;
    std::vector<int> order(static_cast<std::size_t>(rows_.size()));
    std::iota(order.begin(), order.end(), 0);
    // The file's facts are read once per sort, not once per comparison.
    std::vector<qint64> facts;
    if (key_ == SortKey::Size || key_ == SortKey::Date) {
        facts.reserve(order.size());
        for (const QString& r : rows_) {
            const QFileInfo info(r);
            facts.push_back(key_ == SortKey::Size ? info.size() : info.lastModified().toMSecsSinceEpoch());
        }
    }
    std::vector<QString> names, folders;
    if (key_ == SortKey::Name || key_ == SortKey::Folder) {
        for (const QString& r : rows_) {
            const qsizetype slash = r.lastIndexOf('/');
            names.push_back(r.mid(slash + 1));
            folders.push_back(r.left(std::max<qsizetype>(slash, 0)));
        }
    }
    auto less = [&](int a, int b) {
        const QString& pa = rows_.at(a);
        const QString& pb = rows_.at(b);
        switch (key_) {
            case SortKey::Name:
                if (const int c = names[a].compare(names[b], Qt::CaseInsensitive)) return c < 0;
                break;
            case SortKey::Folder:
                if (folders[a] != folders[b]) return folders[a] < folders[b];
                if (const int c = names[a].compare(names[b], Qt::CaseInsensitive)) return c < 0;
                break;
            case SortKey::Size:
            case SortKey::Date:
                if (facts[a] != facts[b]) return facts[a] < facts[b];
                break;
            default:
                break;
        }
        return pa < pb;
    };
    if (order_ == Qt::AscendingOrder)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    reorder(order);
}

void SelectionModel::sortBy(SortKey key, Qt::SortOrder order) {
    flush(false);
    key_ = key;
    order_ = order;
    sortNow();
}

bool SelectionModel::moveRows(std::vector<int> rows, int delta) {
    flush(false);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() || (delta != -1 && delta != 1)) return false;
    const int count = static_cast<int>(rows_.size());
    if (rows.front() < 0 || rows.back() >= count) return false;
    if (delta < 0 ? rows.front() == 0 : rows.back() == count - 1) return false;
    // Each moved row trades places with the unmoved neighbour on that side.
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<char> moving(static_cast<std::size_t>(count), 0);
    for (const int r : rows) moving[static_cast<std::size_t>(r)] = 1;
    if (delta < 0) {
        for (int r = 1; r < count; ++r)
            if (moving[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])] &&
                !moving[static_cast<std::size_t>(order[static_cast<std::size_t>(r - 1)])])
                std::swap(order[static_cast<std::size_t>(r)], order[static_cast<std::size_t>(r - 1)]);
    } else {
        for (int r = count - 2; r >= 0; --r)
            if (moving[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])] &&
                !moving[static_cast<std::size_t>(order[static_cast<std::size_t>(r + 1)])])
                std::swap(order[static_cast<std::size_t>(r)], order[static_cast<std::size_t>(r + 1)]);
    }
    key_ = SortKey::Manual;
    reorder(order);
    return true;
}

void SelectionModel::moveRowsTo(std::vector<int> rows, int to) {
    flush(false);
    const int count = static_cast<int>(rows_.size());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int r) { return r < 0 || r >= count; });
    if (rows.empty()) return;
    to = std::clamp(to, 0, count);
    std::vector<char> moving(static_cast<std::size_t>(count), 0);
    for (const int r : rows) moving[static_cast<std::size_t>(r)] = 1;
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < to; ++r)
        if (!moving[static_cast<std::size_t>(r)]) order.push_back(r);
    order.insert(order.end(), rows.begin(), rows.end());
    for (int r = to; r < count; ++r)
        if (!moving[static_cast<std::size_t>(r)]) order.push_back(r);
    key_ = SortKey::Manual;
    reorder(order);
}

void SelectionModel::remove(const std::unordered_set<std::string>& paths) {
    flush(false);
    removed_.clear();
    for (int row = 0; row < rows_.size(); ++row)
        if (paths.count(rows_.at(row).toStdString())) removed_.emplace_back(row, rows_.at(row));
    beginResetModel();
    rows_.removeIf([&](const QString& line) { return paths.count(line.toStdString()) != 0; });
    endResetModel();
}

bool SelectionModel::restoreRemoved() {
    if (removed_.empty()) return false;
    flush(false);
    beginResetModel();
    // In the order they had: each goes back to the row it held, the earlier ones in place.
    for (const auto& [row, text] : removed_) rows_.insert(std::min<qsizetype>(row, rows_.size()), text);
    endResetModel();
    removed_.clear();
    if (key_ != SortKey::Manual) sortNow();
    return true;
}

void SelectionModel::clear() {
    pending_.clear();
    removed_.clear();
    beginResetModel();
    rows_.clear();
    endResetModel();
    unsorted_ = false;
}

}  // namespace tram::ui
