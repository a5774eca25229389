#pragma once
// What the window tells at the end of a batch: the counts of the files written, skipped
// and not written, the time it took, whether the user stopped it, and the dialog that
// shows it with a way to the target folder and to the files not written.
#include <QDialog>

#include <string>
#include <vector>

#include "convert/batch/batch_host.h"

class QPlainTextEdit;

namespace tram::ui {

struct BatchReport {
    int selected = 0;  // files in the selection when the batch began
    int decided = 0;   // files that reached an outcome
    int written = 0;
    int warned = 0;  // written, with warnings
    int skipped = 0;
    int notWritten = 0;
    bool stopped = false;  // the user stopped it before its end
    double seconds = 0;
    std::vector<FileOutcome> problems;  // not written or written with warnings, in order
};

BatchReport make_report(const std::vector<FileOutcome>& outcomes, int selected, bool stopped, double seconds);
// "12 files converted in 3 s." or "Stopped after 7 of 12 files (3 s)."
std::string report_headline(const BatchReport& report);
// One line per kind that occurred: "Written: 10 (2 with warnings)", "Skipped: 1", ...
std::vector<std::string> report_lines(const BatchReport& report);
// "1 min 05 s", "3 s", "0.4 s".
std::string duration_text(double seconds);
// "0:07", "12:30", "1:02:03".
std::string clock_text(double seconds);
// The time a batch still needs, from the share of its bytes done in elapsed seconds;
// negative while too little is done to tell (under 2 % or under 2 s).
double time_left(double elapsed, unsigned long long doneBytes, unsigned long long totalBytes);
// The progress window's time line: "Elapsed 0:12 - about 1:05 left".
std::string time_line(double elapsed, double left);

class BatchReportDialog : public QDialog {
    Q_OBJECT
public:
    BatchReportDialog(const BatchReport& report, const std::string& targetFolder, QWidget* owner);

private:
    QPlainTextEdit* list_ = nullptr;
};

}  // namespace tram::ui
