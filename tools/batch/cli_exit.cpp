#include "cli_exit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "companions/common/paths.h"

namespace tram::cli {

namespace fs = std::filesystem;

int run_exit_status(int notWritten, int notReached, int stopSignal) {
    if (stopSignal) return exit_for_signal(stopSignal);
    return notWritten || notReached ? kExitFailed : kExitOk;
}

std::string check_target_folder(const std::string& folder, BatchHost& host, bool dryRun, bool* wouldCreate) {
    if (wouldCreate) *wouldCreate = false;
    if (folder.empty()) return "You did not select the target folder...";
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) return folder + " is not a folder";
    if (!fs::exists(folder, ec)) {
        if (dryRun) {
            if (wouldCreate) *wouldCreate = true;
            return {};
        }
        BoxAnswer a =
            host.message(folder + " does not exists.\nDo you want to create it?", BoxIcon::Question, BoxButtons::YesNo);
        if (a != BoxAnswer::Yes) return "the target folder " + folder + " does not exist";
        fs::create_directories(folder, ec);
        if (ec) return "the target folder " + folder + " cannot be created: " + ec.message();
    }
    if (dryRun)
        return ::access(folder.c_str(), W_OK | X_OK) == 0
                   ? std::string()
                   : "no file can be written into " + folder + ": " + std::strerror(errno);
    std::string probe = paths::join(folder, ".tramorine-probe-XXXXXX");
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return "no file can be written into " + folder + ": " + std::strerror(errno);
    ::close(fd);
    std::remove(probe.c_str());
    return {};
}

}  // namespace tram::cli
