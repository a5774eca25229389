#include "mainwindow/batch_report.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "mainwindow/control_ids.h"
#include "platform/desktop.h"
#include "platform/prompter.h"

namespace tram::ui {

BatchReport make_report(const std::vector<FileOutcome>& outcomes, int selected, bool stopped, double seconds) {
    BatchReport r;
    r.selected = selected;
    r.stopped = stopped;
    r.seconds = seconds;
    r.decided = static_cast<int>(outcomes.size());
    for (const FileOutcome& o : outcomes) {
        switch (o.status) {
            case FileStatus::Written:
                ++r.written;
                if (!o.reason.empty()) ++r.warned;
                break;
            case FileStatus::Skipped:
                ++r.skipped;
                break;
            case FileStatus::NotWritten:
                ++r.notWritten;
                break;
        }
        if (in_summary(o)) r.problems.push_back(o);
    }
    return r;
}

std::string duration_text(double seconds) {
    char text[64];
    if (seconds < 10) {
        std::snprintf(text, sizeof text, "%.1f s", std::max(0.0, seconds));
    } else if (seconds < 60) {
        std::snprintf(text, sizeof text, "%d s", static_cast<int>(std::lround(seconds)));
    } else {
        const long total = std::lround(seconds);
        if (total < 3600)
            std::snprintf(text, sizeof text, "%ld min %02ld s", total / 60, total % 60);
        else
            std::snprintf(text, sizeof text, "%ld h %02ld min", total / 3600, total / 60 % 60);
    }
    return text;
}

std::string clock_text(double seconds) {
    const long total = std::max(0L, std::lround(seconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

double time_left(double elapsed, unsigned long long doneBytes, unsigned long long totalBytes) {
    if (totalBytes == 0 || elapsed < 2 || doneBytes * 50 < totalBytes) return -1;
    if (doneBytes >= totalBytes) return 0;
    return elapsed * static_cast<double>(totalBytes - doneBytes) / static_cast<double>(doneBytes);
}

std::string time_line(double elapsed, double left) {
    std::string line = "Elapsed " + clock_text(elapsed);
    if (left >= 0) line += " - about " + clock_text(left) + " left";
    return line;
}

namespace {
std::string files(int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }
}  // namespace

std::string report_headline(const BatchReport& r) {
    const std::string time = duration_text(r.seconds);
    if (r.stopped)
        return "Stopped after " + std::to_string(r.decided) + " of " + files(r.selected) + " (" + time + ").";
    if (r.written == 0 && r.decided > 0) return "No file was written (" + time + ").";
    return files(r.written) + " written in " + time + ".";
}

std::vector<std::string> report_lines(const BatchReport& r) {
    std::vector<std::string> lines;
    std::string written = "Written: " + std::to_string(r.written);
    if (r.warned) written += " (" + std::to_string(r.warned) + " with warnings)";
    lines.push_back(written);
    if (r.skipped) lines.push_back("Skipped: " + std::to_string(r.skipped));
    if (r.notWritten) lines.push_back("Not written: " + std::to_string(r.notWritten));
    if (r.stopped && r.selected > r.decided)
        lines.push_back("Still selected: " + std::to_string(r.selected - r.decided));
    return lines;
}

BatchReportDialog::BatchReportDialog(const BatchReport& report, const std::string& targetFolder, QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("BatchReport"));
    setWindowTitle(QStringLiteral("Tramorine"));
    auto* layout = new QVBoxLayout(this);
    auto* headline = new QLabel(QString::fromStdString(report_headline(report)), this);
    headline->setObjectName(QStringLiteral("headline"));
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    QStringList lines;
    for (const auto& l : report_lines(report)) lines << QString::fromStdString(l);
    auto* counts = new QLabel(lines.join('\n'), this);
    counts->setObjectName(QStringLiteral("counts"));
    layout->addWidget(counts);

    list_ = new QPlainTextEdit(QString::fromStdString(summary_text(report.problems)), this);
    list_->setObjectName(QStringLiteral("problems"));
    list_->setReadOnly(true);
    list_->setMinimumSize(480, 160);
    list_->hide();
    layout->addWidget(list_, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(QStringLiteral("&Open target folder"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("openFolder"));
    open->setEnabled(!targetFolder.empty());
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this, targetFolder] {
        if (!desktop::open(targetFolder))
            prompter().tell(this, "The folder " + targetFolder + " cannot be opened.", PromptIcon::Error);
    });
    QPushButton* show = buttons->addButton(
        QString::fromLatin1(report.warned && !report.notWritten ? "&Show the files written with warnings"
                                                                : "&Show the list of files not written"),
        QDialogButtonBox::ActionRole);
    show->setObjectName(QStringLiteral("showProblems"));
    show->setEnabled(!report.problems.empty());
    show->setAutoDefault(false);
    connect(show, &QPushButton::clicked, this, [this] {
        list_->setVisible(!list_->isVisible());
        adjustSize();
    });
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A batch with problems shows them at once.
    if (!report.problems.empty() && report.problems.size() <= 20) list_->show();
}

}  // namespace tram::ui
