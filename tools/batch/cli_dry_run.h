#pragma once
// --dry-run: the target each source of one batch would get and what the overwrite rule
// would do with it, by the naming rules the batch uses; nothing is written or created.
#include <set>
#include <string>
#include <vector>

#include "cli_options.h"
#include "convert/batch/batch_state.h"
#include "settings/settings.h"

namespace tram::cli {

struct DryRunLine {
    std::string source, target;
    std::string action;  // "would write", "would write over", "would skip: ..."
};

// state: the batch's (selection, target list, single target); planned holds the targets
// named by earlier batches of the run and gets this batch's. interactive: the overwrite
// question would be asked on the terminal.
std::vector<DryRunLine> dry_run(BatchState state, const Settings& settings, const Options& options,
                                const std::string& folder, bool interactive, std::set<std::string>& planned);

}  // namespace tram::cli
