#include "batch_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

#include "convert/batch/plain_reason.h"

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
        case FileStatus::Written:
            return o.reason.empty() ? kWritten : kWarnings;
        case FileStatus::Skipped:
            return kSkipped;
        case FileStatus::NotWritten:
            break;
    }
    return kNotWritten;
}

BatchReport::BatchReport(const std::vector<std::string>& sources, std::string targetFolder)
    : targetFolder_(std::move(targetFolder)) {
    for (const auto& s : sources) {
        if (index_.count(s)) continue;
        index_[s] = entries_.size();
        entries_.push_back({s, {}, {}, {}, {}, nullptr, 0, {}, {}});
    }
}

void BatchReport::beginPreset(const std::string& preset, const std::vector<std::string>& sources) {
    preset_ = preset;
    if (!presetNamed_) {
        presetNamed_ = true;
        for (Entry& e : entries_) e.preset = preset;
        return;
    }
    index_.clear();
    for (const auto& s : sources) {
        if (index_.count(s)) continue;
        index_[s] = entries_.size();
        Entry e;
        e.source = s;
        e.preset = preset;
        entries_.push_back(std::move(e));
    }
}

void BatchReport::addSource(const std::string& source) {
    index_[source] = entries_.size();
    Entry e;
    e.source = source;
    e.preset = preset_;
    entries_.push_back(std::move(e));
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
    e->reason = plain_reason(o.reason, o.source);
    e->targets = o.written;
    e->dropped = o.status == FileStatus::Written ? o.dropped : std::vector<std::string>{};
    e->seconds = o.seconds;
    e->actions = o.actions;
    e->sound = o.sound;
    e->sized = o.sized;
}

void BatchReport::notConverted(const std::string& source, const std::string& reason) {
    if (Entry* e = find(source)) {
        e->status = kNotWritten;
        e->reason = reason;
    }
}

BatchReport::Totals BatchReport::totals() const {
    Totals t;
    t.sources = static_cast<int>(entries_.size());
    for (const Entry& e : entries_) {
        const char* status = e.status ? e.status : kNotWritten;
        t.written += status == kWritten || status == kWarnings;
        t.writtenWithWarnings += status == kWarnings;
        t.skipped += status == kSkipped;
        t.notWritten += status == kNotWritten;
        t.notReached += e.status == nullptr;
    }
    return t;
}

std::string BatchReport::json(int exitStatus) const {
    QJsonArray files;
    double seconds = 0;
    for (const Entry& e : entries_) {
        seconds += e.seconds;
        QJsonArray targets;
        for (const auto& t : e.targets) targets.append(q(t));
        QJsonObject f;
        f["source"] = q(e.source);
        // A source of a type without the asked target still names it; its status says why.
        f["targetFormat"] = q(!e.targetFormat.empty() ? e.targetFormat : !asked_.empty() ? asked_ : targetFormat_);
        f["targets"] = targets;
        // Only where something was left behind, so that reports of other files stay as they were.
        if (!e.dropped.empty()) {
            QJsonArray dropped;
            for (const auto& d : e.dropped) dropped.append(q(d));
            f["dropped"] = dropped;
        }
        f["status"] = QLatin1String(e.status ? e.status : kNotWritten);
        f["reason"] = e.status ? q(e.reason) : QStringLiteral("not converted: the batch ended before it");
        f["seconds"] = e.seconds;
        // What the picture operations did, step by step.
        QJsonArray actions;
        for (const auto& a : e.actions) actions.append(q(a));
        f["actions"] = actions;
        if (e.sound.measured) {
            // One decimal: finer than a listener hears, coarser than the meters' noise.
            auto tenth = [](float v) { return std::round(double(v) * 10.0) / 10.0; };
            QJsonObject l;
            l["sourceLufs"] = tenth(e.sound.sourceLufs);
            l["gainDb"] = tenth(e.sound.gainDb);
            l["lufs"] = tenth(e.sound.lufs);
            l["truePeakDb"] = tenth(e.sound.truePeakDb);
            l["limited"] = e.sound.limited;
            f["loudness"] = l;
        }
        if (!e.preset.empty()) f["preset"] = q(e.preset);
        // What a size target chose: the quality, the share of the picture's size kept, the
        // bytes written and the target.
        if (e.sized.quality > 0) {
            QJsonObject sized;
            sized["quality"] = e.sized.quality;
            sized["scalePercent"] = e.sized.percent;
            sized["bytes"] = static_cast<double>(e.sized.bytes);
            sized["maxBytes"] = static_cast<double>(e.sized.limit);
            sized["fits"] = e.sized.fits;
            f["sizeTarget"] = sized;
        }
        files.append(f);
    }
    QJsonArray leftOut;
    for (const auto& l : leftOut_) {
        QJsonObject o;
        o["path"] = q(l.path);
        o["reason"] = q(l.reason);
        leftOut.append(o);
    }
    const Totals t = totals();
    QJsonObject totals;
    totals["sources"] = t.sources;
    totals["written"] = t.written;
    totals["writtenWithWarnings"] = t.writtenWithWarnings;
    totals["skipped"] = t.skipped;
    totals["notWritten"] = t.notWritten;
    totals["seconds"] = seconds;
    totals["elapsed"] = elapsed_;
    QJsonObject doc;
    doc["schema"] = 1;
    doc["targetFormat"] = q(targetFormat_.empty() ? asked_ : targetFormat_);
    doc["targetFolder"] = q(targetFolder_);
    doc["sources"] = files;
    doc["leftOut"] = leftOut;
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
