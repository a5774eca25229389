#pragma once
// The first value of every setting, as an installation writes them. The installer writes
// them into the user's registry; the headless front end runs on them when nothing is
// installed.
#include <span>
#include <string>

#include "platform/registry.h"
#include "settings/settings.h"

namespace tram {

// What a first value holds: a number, a text, or a folder made from the installation
// folder or (HomeFolder: text is the name inside it) the user's home.
enum class FirstValueKind { Number, Text, InstallFolder, FontFolder, HomeFolder };

struct FirstValue {
    const char* subkey;  // "" for the root key, else "BMP" ...
    const char* name;    // nullptr: the key only, without values
    FirstValueKind kind;
    uint32_t number;
    const char* text;
};

// The first target folder, in the user's home: made by the first batch's question.
inline constexpr const char* kFirstTargetFolderName = "Converted";

// The font folder inside the installation.
inline constexpr const char* kFontFolderName = "fonts";

// Every key in the order the installer creates them, each followed by its values in
// writing order.
std::span<const FirstValue> settings_first_values();

// Creates every key and writes its first values, closing each key before the next one.
// 0 success, 1 failure (stops at the first key that cannot be created or written).
int settings_write_first_values(Registry& registry, const std::string& installFolder);

// The Settings as they load right after an installation into installFolder.
int settings_load_first_values(Settings& settings, const std::string& installFolder);

}  // namespace tram
