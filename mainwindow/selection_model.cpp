#include "mainwindow/selection_model.h"

#include <algorithm>

namespace tram::ui {

int SelectionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SelectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return rows_.at(index.row());
    return {};
}

void SelectionModel::flush(bool sorted) {
    if (!pending_.isEmpty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(pending_.size()) - 1);
        rows_.append(pending_);
        pending_.clear();
        endInsertRows();
        unsorted_ = true;
    }
    if (sorted && unsorted_) {
        // One sort for the whole batch; the views keep their highlighted lines.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QStringList texts;
        for (const QModelIndex& i : before) texts << rows_.at(i.row());
        std::sort(rows_.begin(), rows_.end());
        QModelIndexList after;
        for (const QString& t : texts) {
            const auto it = std::lower_bound(rows_.begin(), rows_.end(), t);
            after << index(static_cast<int>(it - rows_.begin()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        unsorted_ = false;
    }
}

void SelectionModel::remove(const std::unordered_set<std::string>& paths) {
    flush(false);
    beginResetModel();
    rows_.removeIf([&](const QString& line) { return paths.count(line.toStdString()) != 0; });
    endResetModel();
}

void SelectionModel::clear() {
    pending_.clear();
    beginResetModel();
    rows_.clear();
    endResetModel();
    unsorted_ = false;
}

}  // namespace tram::ui
