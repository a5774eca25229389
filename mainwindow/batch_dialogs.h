#pragma once
// The dialogs of a batch as the window shows them: the ProgressDialog (one bar, template
// 215, or two bars, template 261), the file-exists dialog (352) and the
// single-target-name dialog (263).
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <map>
#include <string>

#include "convert/batch/batch_host.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace tram::ui {

// The batch runs on the window's thread, so every paint and every relayout delays handing
// out the next file: the dialog is painted at most some 20 times a second, a change at
// once when the last paint is older than a quiet spell, the changes within one together
// when it ends. The bars and the count line take their values at once; the texts that
// wrap or show and hide lines (233, 1328, 1165) go into their labels with the paint.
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
    // The time line under the bars (two bars only): elapsed, and the time left when
    // left is not negative.
    void setTimes(double elapsed, double left);

private:
    QLabel* label(int control) const;
    // A control changed: true when it was painted now, false when it is painted at the end
    // of the quiet spell.
    bool changed();
    void paintNow();
    void endQuiet();

    QElapsedTimer painted_;  // since the last paint
    QTimer quietEnd_;
    bool dirty_ = false;            // changed during the quiet spell
    std::map<int, QString> texts_;  // for their labels at the next paint
    ProgressBars bars_;
    int count_;
    QProgressBar* fileBar_ = nullptr;
    QProgressBar* batchBar_ = nullptr;
    QLabel* times_ = nullptr;
};

class FileExistsDialog : public QDialog {
    Q_OBJECT
public:
    // source: the file whose conversion would write over target (may be empty). The
    // choice offered first keeps the existing file: a free name in Rename.
    FileExistsDialog(const std::string& target, const std::string& source, QWidget* owner);
    void accept() override;
    ExistsChoice choice() const { return choice_; }
    // "Erase all" or "Skip all": the choice holds for the rest of the batch.
    bool forAll() const { return forAll_; }

private:
    QRadioButton* erase_ = nullptr;
    QRadioButton* eraseAll_ = nullptr;
    QRadioButton* next_ = nullptr;
    QRadioButton* skipAll_ = nullptr;
    QRadioButton* skipNewer_ = nullptr;
    QRadioButton* rename_ = nullptr;
    QLineEdit* newName_ = nullptr;
    ExistsChoice choice_;
    bool forAll_ = false;
};

// A file of the batch cannot be read: its reason, and Skip this file (1), Skip all
// unreadable files (2) or Stop (0, also Escape).
class UnreadableDialog : public QDialog {
    Q_OBJECT
public:
    UnreadableDialog(const std::string& text, QWidget* owner);
    static constexpr int kSkip = 1, kSkipAll = 2, kStop = 0;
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
