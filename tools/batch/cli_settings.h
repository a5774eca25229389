#pragma once
// The Settings of a tramorine-batch run: the installation's (the hive file) or, with no
// installation, the first values of a fresh one; then the --set overrides. Nothing is saved.
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tram::cli {

struct LoadedSettings {
    Settings settings;
    bool installed = false;             // read from the hive
    std::string note;                   // why the first values are used, when the hive could not be
    std::vector<std::string> warnings;  // each hive value out of range or ill-typed, and what is used
    std::string error;                  // a --set that cannot be applied, or an unreadable hive
};

// installFolder: where the first values put the installation (the program's folder).
LoadedSettings load_settings(const std::string& hiveFile, const std::string& installFolder,
                             const std::vector<std::string>& overrides);

// "GROUP/field=value" with field named as the hive names it, when field is the alias of
// a row ("MP3/bitrate=192" gives "MP3/bitsPerSample=192"); else item as it is.
std::string canonical_setting(const std::string& item);

// Every field of group (all groups when empty): hive name, alias, caption, type, range and
// the value settings hold; as lines, or as a JSON document. nullopt with *error for a
// group that does not exist.
std::optional<std::string> list_settings(const Settings& settings, const std::string& group, bool json,
                                         std::string* error);

}  // namespace tram::cli
