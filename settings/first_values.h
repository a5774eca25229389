#pragma once
// The first value of every setting, as an installation writes them. The installer writes
// them into the user's registry; the headless front end runs on them when nothing is
// installed.
#include <string>
#include <vector>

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

// The same for an installation over an earlier one: a value the user's registry holds and
// its Setting allows is kept; the first value goes only where a value is missing, of the
// wrong type or out of range. The installation's folders are always written. kept gets
// the names ("JPEG/quality") left as they were; replaced those that were out of range or
// ill-typed, with what they held.
int settings_write_first_values_keeping(Registry& registry, const std::string& installFolder,
                                        std::vector<std::string>* kept = nullptr,
                                        std::vector<std::string>* replaced = nullptr);

// The Settings as they load right after an installation into installFolder.
int settings_load_first_values(Settings& settings, const std::string& installFolder);

}  // namespace tram
