#pragma once
// --preset, --save-preset, --export-presets, --import-presets, --list-presets.
#include <string>
#include <vector>

#include "cli_options.h"
#include "convert/batch/batch_presets.h"

namespace tram::cli {

struct PresetCommands {
    std::string error;           // a usage error: nothing was converted
    bool done = false;           // a preset command ran (with no source, the run ends there)
    std::vector<Preset> chosen;  // the presets of --preset, in order
};

// Imports (first, so that --preset may name what it brings), saves the command line's own
// choices, loads the presets asked for, exports and lists, in that order.
PresetCommands run_preset_commands(const Parsed& parsed);

// The preset of a command line: its target, options, size target, naming pattern, and
// every other switch that is not about the run itself (sources, folders, questions,
// output) as an action.
Preset preset_of_command_line(const std::string& name, const Parsed& parsed);

// The preset as command-line words, to be parsed before the command line's own.
std::vector<std::string> preset_words(const Preset& preset);

}  // namespace tram::cli
