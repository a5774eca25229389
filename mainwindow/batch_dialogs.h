#pragma once
// The dialogs of a batch as the window shows them: the ProgressDialog (one bar, template
// 215, or two bars, template 261), the file-exists dialog (352) and the
// single-target-name dialog (263).
#include <QDialog>
#include <QTimer>

#include <string>

#include "convert/batch_host.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace tram::ui {

// Its controls take every value at once; it is painted at most some 20 times a second
// (the first change at once, the others together at the end of a quiet spell), since
// the batch runs on the window's thread and every paint delays handing out the next file.
class WindowProgress : public QDialog, public tram::ProgressDialog {
    Q_OBJECT
public:
    WindowProgress(ProgressBars bars, int count, QWidget* owner);
    static constexpr int kQuietMs = 50;

    // ProgressWindow / ProgressDialog
    void command(int id, int value) override;
    ProgressBars bars() const override { return bars_; }
    void setText(int control, const std::string& text) override;
    std::string text(int control) const override;
    void setFileBarRange(int maximum) override;
    void repaint() override;

private:
    QLabel* label(int control) const;
    // A control changed: painted now, or at the end of the quiet spell after a paint.
    void changed();
    void paintNow();
    void endQuiet();

    QTimer quiet_;
    bool dirty_ = false;  // changed during the quiet spell
    ProgressBars bars_;
    int count_;
    QProgressBar* fileBar_ = nullptr;
    QProgressBar* batchBar_ = nullptr;
};

class FileExistsDialog : public QDialog {
    Q_OBJECT
public:
    FileExistsDialog(const std::string& target, QWidget* owner);
    void accept() override;
    ExistsChoice choice() const { return choice_; }
    // "Erase all" or "Skip all": the choice holds for the rest of the batch.
    bool forAll() const { return forAll_; }

private:
    QRadioButton* erase_ = nullptr;
    QRadioButton* eraseAll_ = nullptr;
    QRadioButton* next_ = nullptr;
    QRadioButton* skipAll_ = nullptr;
    QRadioButton* rename_ = nullptr;
    QLineEdit* newName_ = nullptr;
    ExistsChoice choice_;
    bool forAll_ = false;
};

class SingleTargetDialog : public QDialog {
    Q_OBJECT
public:
    explicit SingleTargetDialog(QWidget* owner);
    void accept() override;
    std::string name() const { return name_; }

private:
    QLineEdit* edit_ = nullptr;
    std::string name_;
};

// Longest name the two dialogs take.
inline constexpr int kTargetNameLimit = 255;
// The file-exists dialog's answers for the rest of the batch.
inline constexpr int kEraseAllButton = 1042;
inline constexpr int kSkipAllButton = 1043;

}  // namespace tram::ui
