#pragma once
// The header above the selection list: one section per sort key (name, folder, size,
// date). A click sorts the list on that key, a second click turns the order round; the
// indicator shows the key and the order until lines are moved by hand. The list shows the
// order the batch converts in, whichever way it was sorted.
#include <QHeaderView>

#include <functional>

class QStandardItemModel;

namespace tram::ui {

class SelectionModel;

class SelectionHeader final : public QHeaderView {
    Q_OBJECT
public:
    // sort(key) sorts the list (SortKey as int), as the list's menu does.
    SelectionHeader(SelectionModel& lines, std::function<void(int)> sort, QWidget* parent);

    // The section of a SortKey (as int), -1 for none.
    static int section_of(int key);

private:
    void showOrder();

    SelectionModel& lines_;
    QStandardItemModel* sections_;
};

}  // namespace tram::ui
