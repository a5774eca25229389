#pragma once
// The formats list dialog (350): the sortable table of supported formats and its printout.
#include <QDialog>
#include <vector>

class QTreeWidget;
class QPrinter;

namespace tram {

class FormatsDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormatsDialog(QWidget* parent = nullptr);

    // Sorts by a column, ascending; the same column again turns the order round (what a
    // header click does). The header shows the column and the direction.
    void sortByColumn(int column);
    bool descending() const { return descending_; }
    // Row indexes (into format_rows()) in display order.
    const std::vector<int>& displayOrder() const { return order_; }
    // Prints on an already set-up printer (the print command asks for one first).
    bool printTo(QPrinter& printer, QString* error = nullptr);
    // Escape and the close box end the dialog like OK.
    void reject() override { done(1); }

private:
    void fill();
    void print();

    QTreeWidget* list_ = nullptr;
    std::vector<int> order_;
    int sortColumn_ = -1;
    bool descending_ = false;
};

// Shows the dialog modally; returns 1 as the dialog closes with OK or Escape.
int show_formats_list(QWidget* parent);

}  // namespace tram
