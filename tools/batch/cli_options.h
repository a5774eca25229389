#pragma once
// The command line of tramorine-batch.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/routes/sound_operations.h"

namespace tram::cli {

// Newer: skip a source whose target was modified after it, write over an older target.
enum class OnExists { Settings, Overwrite, Skip, Rename, Cancel, Ask, Newer };
enum class Answers { Default, Yes, No };

struct Options {
    std::vector<std::string> sources;
    std::optional<std::string> filesFrom;  // a list of sources ("-": standard input)
    bool nulSeparated = false;             // --null: that list is NUL-separated
    std::optional<std::string> report;     // the JSON report ("-": standard output)
    bool recursive = false;
    bool keepFolders = false;           // a walked tree keeps its folders in the target folder
    std::optional<std::string> to;      // row text, first word or index
    std::optional<std::string> out;     // target folder
    std::optional<std::string> single;  // single target name
    bool extractAll = false;
    OnExists onExists = OnExists::Settings;
    std::string renameTo;  // OnExists::Rename
    Answers answers = Answers::Default;
    std::vector<std::string> sets;                    // "GROUP/field=value", in order
    std::optional<std::pair<int, int>> metafileSize;  // width, height
    std::optional<int> jobs;                          // files at once, overriding Tramorine/jobs
    bool listTargets = false;
    std::optional<std::string> listSettings;  // "": every group
    bool json = false;                        // --list-settings as a JSON document
    bool quiet = false;                       // failures and the summary only
    bool verbose = false;                     // answered questions and the libraries' whole text too
    bool dryRun = false;                      // say what would be written, write nothing
    bool progress = false;                    // a progress line per file even when not on a terminal
    bool version = false;
    bool help = false;
    // Picture operations in the order given (--resize, --crop, ...), encoded as
    // operations/registry.h makes them.
    std::vector<std::string> actions;
    SoundOperations sound;  // --loudness, --resample, --channels, --trim-silence

    // Naming, size target, presets and the watched folder.
    std::optional<std::string> namePattern;    // --name PATTERN
    long long maxBytes = 0;                    // --max-size: 0 none
    std::vector<std::string> presets;          // --preset NAME, in order
    std::optional<std::string> savePreset;     // --save-preset NAME
    std::optional<std::string> exportPresets;  // --export-presets FILE
    std::optional<std::string> importPresets;  // --import-presets FILE
    bool listPresets = false;
    std::optional<std::string> watch;  // --watch DIR
};

// One switch as given, normalised: its name, then its value when it takes one.
using SwitchWords = std::vector<std::string>;

struct Parsed {
    Options options;
    std::string error;  // empty when the line is good
    // Every switch in the order given ("--" and the sources left out): what a preset
    // stores of a command line.
    std::vector<SwitchWords> switches;
};

Parsed parse_command_line(const std::vector<std::string>& args);

std::string usage_text();
// The picture operations' part of the help, from the registry.
std::string operations_help();

// The message for a files-at-once value out of range ("--jobs", "Tramorine/jobs").
std::string jobs_error(const std::string& what, const std::string& value);

}  // namespace tram::cli
