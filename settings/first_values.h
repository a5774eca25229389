#pragma once
// The first value of every setting, as an installation writes them. The installer writes
// them into the user's registry; the headless front end runs on them when nothing is
// installed.
#include <string>

#include "platform/registry.h"
#include "settings/settings.h"

namespace tram {

// The first target folder, in the user's home: made by the first batch's question.
inline constexpr const char* kFirstTargetFolderName = "Converted";

// The font folder inside the installation.
inline constexpr const char* kFontFolderName = "fonts";

// Creates every key and writes its first values, closing each key before the next one.
// 0 success, 1 failure (stops at the first key that cannot be created or written).
int settings_write_first_values(Registry& registry, const std::string& installFolder);

// The Settings as they load right after an installation into installFolder.
int settings_load_first_values(Settings& settings, const std::string& installFolder);

}  // namespace tram
