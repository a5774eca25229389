#pragma once
// One batch as both front ends run it: the target folder made ready (a missing one created
// after the host's question), the run's own choices checked (naming pattern, size target),
// the plan of target names before anything is written, the run, and what a batch's chains
// set that ends with it. The window and tramorine-batch differ only in their hosts.
#include <string>
#include <vector>

#include "convert/batch/batch_host.h"
#include "convert/batch/batch_state.h"
#include "convert/batch/driver.h"
#include "convert/routes/routes.h"
#include "settings/settings.h"

namespace tram {

struct FolderCheck {
    std::string error;         // why no target can be written there; "" when it is ready
    bool declined = false;     // the user chose not to create it (error says so)
    bool wouldCreate = false;  // a dry run: the folder is missing and would be created
};
// The target folder is there and takes a new file; a missing one is created with its
// parents after the host's Yes. A dry run asks, creates and writes nothing.
FolderCheck prepare_target_folder(const std::string& folder, BatchHost& host, bool dryRun = false);

// One line of the plan: the target the batch names for a source, before any question.
struct PlannedTarget {
    std::string source;
    std::string target;                 // "" when no target is named for it
    std::string error;                  // why not (the pattern cannot name it)
    FormatCode targetCode = kUnlisted;  // as the naming rule left it, for classify_target
};

// The targets the batch would name for the selection of state, in order, with the naming
// pattern of state.session. Reads the sources only as the pattern needs.
std::vector<PlannedTarget> plan_targets(const BatchState& state, const Settings& settings, const std::string& folder);

class BatchSession {
public:
    BatchSession(Settings& settings, BatchHost& host) : settings_(settings), host_(host) {}

    // Why the run's choices cannot be used ("" when they can): a naming pattern that is
    // refused, a size target out of range.
    static std::string check(const SessionOptions& session);

    std::vector<PlannedTarget> plan(const BatchState& state, const std::string& folder) const {
        return plan_targets(state, settings_, folder);
    }

    BatchResult run(BatchState& state, const std::string& singleTargetName, const std::string& folder,
                    const RouteTable& routes = default_routes(), const EngineConfig& engine = {});
    // What a batch's chains set for their intermediates ends with the batch: the next batch
    // converts as the Settings say. run() calls it; a caller that runs the batch otherwise
    // calls it after.
    void end(BatchState& state);

private:
    Settings& settings_;
    BatchHost& host_;
};

}  // namespace tram
