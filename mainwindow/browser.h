#pragma once
// The browsing part of the main window: Qt's own file dialog, embedded as a widget. It
// never closes: accepting (Enter, a double click on files) reports the chosen files, and
// Escape reports that the user wants to leave. Open and Cancel are hidden.
#include <QFileDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QAbstractItemView;
class QListView;

namespace tram::ui {

class Browser : public QFileDialog {
    Q_OBJECT
public:
    explicit Browser(QWidget* parent = nullptr);

    // The 166 source types, labels exactly as stored, patterns matched in any case.
    void setSourceTypes(const std::vector<std::string>& labels, const std::vector<std::vector<std::string>>& patterns);
    int sourceType() const;  // 0-based
    void setSourceType(int index);
    std::string sourceTypeText() const;

    std::string folder() const;
    void setFolder(const std::string& folder);
    // The file-name field (one name, or several quoted names).
    std::string fileField() const;
    void setFileField(const std::string& text);
    // The files the list shows in the current folder (folders left out), in list order.
    std::vector<std::string> listedFiles() const;
    // During a batch the list does not follow the folder: each new target re-read the whole
    // folder and typed every file on the window's thread. Released, the folder is read
    // again once.
    void holdListing(bool hold);
    // The detail view's columns fitted to what the folder lists (never narrower when it
    // lists nothing).
    void fitColumns();

    QComboBox* typeCombo() const;
    QLineEdit* nameField() const;
    QListView* fileList() const;
    // The file view on screen (the detail view or the list; they share one selection).
    QAbstractItemView* fileView() const;

    // The filter text of one source type: "label (*.[bB][mM][pP] ...)".
    static QString filterText(const std::string& label, const std::vector<std::string>& patterns);

signals:
    void filesChosen();                 // accept was refused: add the field's files
    void sourceTypeChanged(int index);  // the user picked another source type (0-based)
    void leaveRequested();              // Escape

public slots:
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList filters_;
};

}  // namespace tram::ui
