#pragma once
// --watch DIR: the folder's files are converted as they arrive, until Ctrl-C.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli_options.h"

namespace tram::cli {

// Watches folder until a stop signal, handing each group of settled files to convert,
// which gives back the files it wrote (never taken as sources), or nullopt to end the watch. The exit status of the watch itself (2: the folder cannot be
// watched).
int watch_folder(
    const std::string& folder, const Options& options, const std::string& preset,
    const std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)>& convert);

}  // namespace tram::cli
