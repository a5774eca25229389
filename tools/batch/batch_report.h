#pragma once
// The machine-readable account of one run (--report): one JSON document with the target
// format and folder, then for every source in selection order the targets actually
// written, its status, the reason and the time it took, and the totals and exit status.
#include <map>
#include <string>
#include <vector>

#include "convert/batch/batch_host.h"

namespace tram::cli {

// "written", "written-with-warnings" (written, with a reason), "skipped", "not-written".
const char* status_word(const FileOutcome& outcome);

class BatchReport {
public:
    // sources: the whole selection, in its order.
    BatchReport(const std::vector<std::string>& sources, std::string targetFolder);

    // Each preset of a run converts every source again: the entries that follow are those of
    // the preset named (the first call names the entries of the constructor).
    void beginPreset(const std::string& preset, const std::vector<std::string>& sources);
    // One more source (a watched folder's new file): a new entry, even for a name seen before.
    void addSource(const std::string& source);

    // The target row of the sources of one type; the first one is the run's target format.
    void setTargetFormat(const std::vector<std::string>& sources, const std::string& row);
    void setTargetFolder(const std::string& folder) { targetFolder_ = folder; }
    // The target as asked for (--to), for sources whose type has no such row.
    void setAskedTarget(const std::string& asked) { asked_ = asked; }
    // A file that reached a decision.
    void done(const FileOutcome& outcome);
    // A file that was not converted: its type has no such target, or the batch stopped.
    void notConverted(const std::string& source, const std::string& reason);
    // The wall time of the conversions, from the start of the first batch to the end of the
    // last (files converted at once: less than the files' seconds together).
    void setElapsed(double seconds) { elapsed_ = seconds; }

    // A file of a source folder that was not taken (its extension, empty), with why.
    void leftOut(const std::string& path, const std::string& reason) { leftOut_.push_back({path, reason}); }

    // The counts of the run, one per source: "written" counts every source whose targets
    // were written, those with warnings too ("writtenWithWarnings" is the part of them
    // with a warning); a single target counts for each of its sources. notReached: the
    // sources a stopped batch never got to (part of notWritten).
    struct Totals {
        int sources = 0, written = 0, writtenWithWarnings = 0, skipped = 0, notWritten = 0, notReached = 0;
    };
    Totals totals() const;

    // The document; sources never decided count as not written.
    std::string json(int exitStatus) const;

private:
    struct Entry {
        std::string source, targetFormat, reason;
        std::vector<std::string> targets;
        std::vector<std::string> dropped;  // tag fields the target could not hold
        const char* status = nullptr;      // nullptr: no decision reached
        double seconds = 0;
        std::vector<std::string> actions{};
        SoundLevels sound{};
        std::string preset{};
        SizedTarget sized{};
    };
    Entry* find(const std::string& source);

    std::vector<Entry> entries_;
    std::map<std::string, std::size_t> index_;  // by source, of the current preset
    std::string preset_;
    bool presetNamed_ = false;
    struct LeftOut {
        std::string path, reason;
    };
    std::vector<LeftOut> leftOut_;
    std::string targetFolder_, targetFormat_;
    std::string asked_;
    double elapsed_ = 0;
};

// Writes text to path whole, through a temporary file renamed over it ("-": standard
// output). false with *error when it cannot.
bool write_report(const std::string& path, const std::string& text, std::string* error);

}  // namespace tram::cli
