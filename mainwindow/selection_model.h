#pragma once
// The lines of the selection list box (1152), sorted by path. Lines are taken in batches:
// added lines wait until flush() shows them all with one insertion and one sort, so a
// walk of a hundred thousand files repaints a few times, not once per file.
#include <QAbstractListModel>
#include <QStringList>

#include <string>
#include <unordered_set>
#include <vector>

namespace tram::ui {

class SelectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void add(const std::string& path) { pending_.push_back(QString::fromStdString(path)); }
    // Shows the waiting lines; sorted: the list is sorted again (else they stay at the end
    // until a later flush sorts).
    void flush(bool sorted = true);
    void remove(const std::unordered_set<std::string>& paths);
    void clear();

    QString line(int row) const { return rows_.at(row); }
    QStringList lines() const { return rows_; }

private:
    QStringList rows_;
    QStringList pending_;
    bool unsorted_ = false;
};

}  // namespace tram::ui
