#pragma once
// The exit statuses of tramorine-batch and the checks made before the first conversion, in
// one place: every other part returns a text or a count, main() turns them into a status.
#include <string>

#include "convert/batch/batch_host.h"

namespace tram::cli {

inline constexpr int kExitOk = 0;      // every file written, or skipped as asked
inline constexpr int kExitFailed = 1;  // some file not written, or the batch was stopped
inline constexpr int kExitUsage = 2;   // bad arguments: nothing was converted

// A stop signal ends the run with 128 + its number, as a shell reports a program it ended
// (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP).
inline int exit_for_signal(int signal) { return 128 + signal; }

// The status of a run that got to its end: stopSignal is the signal that stopped it, 0 when
// none did; notWritten and notReached count the sources of the run.
int run_exit_status(int notWritten, int notReached, int stopSignal);

// The target folder as the Convert command checks it: it must be given, is created after
// the question when missing (never on a dry run: *wouldCreate says so), and must take a
// new file. Empty when it may be used, else why not.
std::string check_target_folder(const std::string& folder, BatchHost& host, bool dryRun, bool* wouldCreate);

}  // namespace tram::cli
