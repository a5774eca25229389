#pragma once
// Named presets: a target format, its options, the actions and the naming pattern under a
// name, kept in the Settings' hive in a group of their own (Software\Tramorine\Presets)
// and exchanged as text files. A preset is a list of lines in the form of the option
// schema ("key=value"):
//   target=JPG                  the target format as the target list names it
//   set=JPEG/quality=85         one option of the target (or any Setting), in order
//   max-size=300K               the size target
//   action=--resize=1920x1920   one operation switch with its value, in order
//   name={name}_{n:3}           the naming pattern
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/settings.h"

namespace tram {

struct Preset {
    std::string name;
    std::string target;                // "": the stored default target
    std::vector<std::string> options;  // "GROUP/field=value"
    long long maxBytes = 0;            // 0: none
    std::vector<std::string> actions;  // "--switch" or "--switch=value"
    std::string namePattern;           // "": the source's name
    bool operator==(const Preset&) const = default;
};

// Why a name cannot name a preset, or "": letters, digits, spaces, "-", "_" and ".", at
// most 40 characters, not beginning with a space or a dot.
std::string preset_name_error(const std::string& name);

std::vector<std::string> preset_lines(const Preset& preset);
// The preset of name from its lines; nullopt with *error for a line it does not know.
std::optional<Preset> preset_from_lines(const std::string& name, const std::vector<std::string>& lines,
                                        std::string* error);

// The presets of the hive, by name in the order first saved.
std::vector<std::string> preset_names(Registry& registry);
std::optional<Preset> load_preset(Registry& registry, const std::string& name);
// Saves (or replaces) the preset; false with *error when the hive refuses.
bool save_preset(Registry& registry, const Preset& preset, std::string* error);
bool remove_preset(Registry& registry, const std::string& name, std::string* error);

// The preset's options ("GROUP/field=value", a field by its stored name or caption name)
// over settings, for one batch of the window; false with *error, and settings as they were,
// for one that is no Setting or holds a value its field refuses.
bool apply_preset_options(const std::vector<std::string>& options, Settings& settings, std::string* error);

// A presets file: "[NAME]" before each preset's lines; "#" begins a comment.
std::string presets_file_text(const std::vector<Preset>& presets);
std::optional<std::vector<Preset>> parse_presets_file(const std::string& text, std::string* error);

}  // namespace tram
