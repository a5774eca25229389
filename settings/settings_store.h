#pragma once
// Loading and saving the Settings over a registry.
#include <string>

#include "platform/registry.h"
#include "settings/settings.h"

namespace tram {

inline constexpr int kSettingsLoad = 1;
inline constexpr int kSettingsSave = 2;

// The root key and its sixteen subkeys ("Software\\Tramorine\\BMP" ...).
inline constexpr const char* kSettingsKey = "Software\\Tramorine";

// Where the HTML help lies inside the installation folder.
inline constexpr const char* kHelpStartPage = "help/index.html";

// mode 1 loads, 2 saves; 0 success, 1 failure. Load fails on a missing root key, an empty
// installPath or any missing subkey (the values read so far stay in the record), and sets
// helpPath on success. Save never writes installPath. A text value longer than its field
// holds (paths 259 characters, texts kTextCapacity - 1) is left out at load.
int settings_store(Settings& settings, int mode, Registry& registry);

// Every field of the Settings into the keys there are, those the store only reads among
// them (how tramorine-batch sees the whole record as a registry). 0 success, 1 failure.
int settings_write_every_field(Settings& settings, Registry& registry);

// Every field the store knows (read, written or both) and helpPath as one text, and back:
// how a batch hands the Settings of the moment to its worker processes. false when the
// text is damaged or lacks a field (the fields found are set).
std::string settings_snapshot(const Settings& settings);
bool settings_from_snapshot(const std::string& snapshot, Settings& settings);
// Whether a and b hold the same snapshot, told without writing either out.
bool same_settings(const Settings& a, const Settings& b);

}  // namespace tram
