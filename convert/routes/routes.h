#pragma once
// The route dispatch table of the batch: one row per (TargetRoute, SourceRoute) pair that
// has a conversion route. The driver looks a file up by the TargetRoute of its target and
// the SourceRoute of its source; the first matching row runs. No row means that nothing
// writes the pair: the file yields no target.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/batch/batch_host.h"
#include "convert/batch/batch_state.h"
#include "convert/engine/paths.h"
#include "convert/routes/sound_operations.h"
#include "settings/settings.h"

namespace tram {

// The per-file fields of the batch, handed to the route that converts the file.
struct BatchFile {
    int index = 0;              // i: position of the file in the SelectionList
    std::string currentSource;  // routes replace it with intermediates as they go
    std::string displaySource;  // the entry as selected, for messages
    std::string target;
    SourceRoute sourceRoute = SourceRoute::None;
    FormatCode sourceCode = kUnlisted;  // also in BatchState::sourceCode
    TargetRoute targetRoute = TargetRoute::None;
    int textCode = 0;  // 1..3 from the text naming rule
    // Inputs of the whole batch.
    std::string targetFolder;      // separators collapsed
    std::string singleTargetName;  // single-target mode only
};

// The title of a document target (PDF) for the file: the source's base name, in
// single-target mode the target's.
inline std::string document_title(const BatchState& state, const BatchFile& file) {
    return paths::base_name(state.singleTarget ? file.singleTargetName : file.displaySource);
}

// The base name of the numbered series written for the file, which the driver puts into
// BatchState::seriesBase: the target's, in single-target mode the source's.
inline std::string file_series_base(const BatchState& state, const BatchFile& file) {
    return paths::base_name(state.singleTarget || file.target.empty() ? file.displaySource : file.target);
}

// What a route reports about the file it was given.
enum class RouteStatus {
    Written,     // the target (or its numbered series) was written
    NotWritten,  // nothing written; reason says why when it is known
    Skipped,     // the user chose to skip it (WMF size prompt cancelled, ...)
};
struct RouteOutcome {
    RouteOutcome(RouteStatus s = RouteStatus::NotWritten, std::string why = {}, std::vector<std::string> lost = {})
        : status(s), reason(std::move(why)), dropped(std::move(lost)) {}
    RouteStatus status = RouteStatus::NotWritten;
    std::string reason;
    // What the picture operations did, one line per step (filled after the route ran).
    std::vector<std::string> actions{};
    SoundLevels sound{};  // what the loudness step measured, when it ran
    // The source's tag fields the target holds no place for ("cover", "replayGain" ...).
    std::vector<std::string> dropped{};

    static RouteOutcome written() { return {RouteStatus::Written, {}}; }
    static RouteOutcome failed(std::string why) { return {RouteStatus::NotWritten, std::move(why)}; }
    static RouteOutcome skipped(std::string why) { return {RouteStatus::Skipped, std::move(why)}; }
};

// A route may end the batch after its file by setting the SelectionList count to 1 (it
// consumed the whole selection) or 0 (the user said No to going on); the driver re-reads
// the count before every file.
using RouteFn = std::function<RouteOutcome(BatchState&, Settings&, BatchHost&, BatchFile&)>;

// A row for every SourceRoute.
inline constexpr std::optional<SourceRoute> kAnySourceRoute = std::nullopt;

struct RouteRow {
    TargetRoute target;
    std::optional<SourceRoute> source;  // nullopt: kAnySourceRoute
    const char* name;                   // what the route is
    RouteFn run;
};

class RouteTable {
public:
    RouteTable() = default;
    explicit RouteTable(std::vector<RouteRow> rows) : rows_(std::move(rows)) {}

    // Rows are searched in order: put a row for one SourceRoute before a kAnySourceRoute row.
    void add(RouteRow row) { rows_.push_back(std::move(row)); }
    // Replaces the function of the first row with exactly this key (adds the row if none).
    void set(TargetRoute target, std::optional<SourceRoute> source, const char* name, RouteFn run);
    // The first row matching the pair, or nullptr.
    const RouteRow* find(TargetRoute target, SourceRoute source) const;
    const std::vector<RouteRow>& rows() const { return rows_; }

private:
    std::vector<RouteRow> rows_;
};

// The converter's own table: every route of the dispatch.
const RouteTable& default_routes();

// Whether the file's conversion must run alone, after every file before it has finished,
// rather than beside others: the one target of many files, routes that take or replace
// the selection (the film, fax pages, MPEG video frames), and routes that find what they
// wrote by listing the target folder (PDF pages, extracted frames, HDF pictures), which
// must not pick up another file's output. Every other route writes just its one target.
bool runs_alone(const BatchState& state, const BatchFile& file);

}  // namespace tram
