#include "batch_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace tram::cli {

namespace {

constexpr const char* kWritten = "written";
constexpr const char* kWarnings = "written-with-warnings";
constexpr const char* kSkipped = "skipped";
constexpr const char* kNotWritten = "not-written";

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

const char* status_word(const FileOutcome& o) {
    switch (o.status) {
    case FileStatus::Written: return o.reason.empty() ? kWritten : kWarnings;
    case FileStatus::Skipped: return kSkipped;
    case FileStatus::NotWritten: break;
    }
    return kNotWritten;
}

BatchReport::BatchReport(const std::vector<std::string>& sources, std::string targetFolder)
    : targetFolder_(std::move(targetFolder)) {
    for (const auto& s : sources) {
        if (index_.count(s)) continue;
        index_[s] = entries_.size();
        entries_.push_back({s, {}, {}, {}, nullptr, 0});
    }
}

BatchReport::Entry* BatchReport::find(const std::string& source) {
    auto it = index_.find(source);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void BatchReport::setTargetFormat(const std::vector<std::string>& sources, const std::string& row) {
    if (targetFormat_.empty()) targetFormat_ = row;
    for (const auto& s : sources)
        if (Entry* e = find(s)) e->targetFormat = row;
}

void BatchReport::done(const FileOutcome& o) {
    Entry* e = find(o.source);
    if (e == nullptr) return;
    e->status = status_word(o);
    e->reason = o.reason;
    e->targets = o.written;
    e->seconds = o.seconds;
}

void BatchReport::notConverted(const std::string& source, const std::string& reason) {
    if (Entry* e = find(source)) {
        e->status = kNotWritten;
        e->reason = reason;
    }
}

std::string BatchReport::json(int exitStatus) const {
    QJsonArray files;
    int written = 0, warnings = 0, skipped = 0, notWritten = 0;
    double seconds = 0;
    for (const Entry& e : entries_) {
        const char* status = e.status ? e.status : kNotWritten;
        written += status == kWritten;
        warnings += status == kWarnings;
        skipped += status == kSkipped;
        notWritten += status == kNotWritten;
        seconds += e.seconds;
        QJsonArray targets;
        for (const auto& t : e.targets) targets.append(q(t));
        QJsonObject f;
        f["source"] = q(e.source);
        f["targetFormat"] = e.targetFormat.empty() ? QJsonValue() : QJsonValue(q(e.targetFormat));
        f["targets"] = targets;
        f["status"] = QLatin1String(status);
        f["reason"] = e.status ? q(e.reason) : QStringLiteral("not converted: the batch was stopped before it");
        f["seconds"] = e.seconds;
        files.append(f);
    }
    QJsonObject totals;
    totals["sources"] = static_cast<int>(entries_.size());
    totals["written"] = written;
    totals["writtenWithWarnings"] = warnings;
    totals["skipped"] = skipped;
    totals["notWritten"] = notWritten;
    totals["seconds"] = seconds;
    totals["elapsed"] = elapsed_;
    QJsonObject doc;
    doc["targetFormat"] = q(targetFormat_);
    doc["targetFolder"] = q(targetFolder_);
    doc["sources"] = files;
    doc["totals"] = totals;
    doc["exitStatus"] = exitStatus;
    return QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString();
}

bool write_report(const std::string& path, const std::string& text, std::string* error) {
    if (path == "-") {
        const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
        if (!ok && error) *error = "the report cannot be written to standard output";
        return ok;
    }
    QSaveFile file(q(path));
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                    file.commit();
    if (!ok && error) *error = "the report " + path + " cannot be written: " + file.errorString().toStdString();
    return ok;
}

}  // namespace tram::cli
