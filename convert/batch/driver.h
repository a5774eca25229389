#pragma once
// The batch conversion driver: converts every SelectionList entry into the format chosen
// in the TargetList through the route dispatch table. Naming and every question run here,
// in selection order; the conversion of a file whose questions are answered goes to a
// worker process (convert/engine), several at once, and the outcomes come back in
// selection order.
#include <optional>
#include <string>
#include <vector>

#include "convert/batch/batch_host.h"
#include "convert/batch/batch_state.h"
#include "convert/routes/routes.h"
#include "settings/settings.h"

namespace tram {

struct BatchResult {
    // 1: the loop ran to its end and the SelectionList was emptied; 0: a key stopped the
    // batch or a Windows logo source was rejected, and the SelectionList is as it was.
    int result = 0;
    // One entry per file that reached a decision, in order. In single-target mode the
    // first file stands for the whole selection.
    std::vector<FileOutcome> files;
    // The batch ended before the end of the selection by the user's choice (a key, No to
    // a question, Cancel in the file-exists dialog) or a rejected Windows logo.
    bool endedEarly = false;
};

// How a batch shares out its files.
struct EngineConfig {
    // Files converted at once: -1 takes the Setting (root.jobs); 0 is one per core.
    int jobs = -1;
    // The worker program. Empty: tramorine-worker beside this program, and only for the
    // converter's own route table (a worker knows no other). Without a worker program
    // every file is converted in this process, one after another.
    std::string workerProgram;
};

// Files at once a user may ask for (the Setting, --jobs); 0 is one per core.
inline constexpr int kMostJobs = 64;
// "0" to "64" (spaces around allowed), or nullopt.
std::optional<int> parse_jobs(const std::string& text);
// The files at once that a jobs value means: 0 is one per core; beyond kMostJobs, kMostJobs.
int jobs_meant(int jobs);

// Why a source is not read: "" for a regular file (or one that is not there, which its
// route reports); else what it is (a FIFO, a device), which would never end or wait on a
// writer.
std::string not_a_regular_file(const std::string& path);

// A worker that reads and writes nothing for this long (unless the Setting says) hangs.
inline constexpr unsigned kStallSeconds = 60;

// Runs the batch. singleTargetName is used only in single-target mode; targetFolder is
// collapsed here. The ProgressDialog stays open for the caller to close.
BatchResult convert_batch(BatchState& state, Settings& settings, BatchHost& host, const std::string& singleTargetName,
                          const std::string& targetFolder, const RouteTable& routes = default_routes(),
                          const EngineConfig& config = {});

// Texts of the driver, shared with the hosts and the tests.
inline constexpr const char* kProgressWaitText = "Please wait a few seconds...";
inline constexpr const char* kProgressEscapeText = "(Escape to stop the conversion)";
inline constexpr const char* kProgressCountFormat = "File # %d / %d selected";

}  // namespace tram
