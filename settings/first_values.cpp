#include "settings/first_values.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

#include "companions/common/paths.h"
#include "platform/registry_hive.h"
#include "platform/registry_memory.h"
#include "settings/option_schema.h"
#include "settings/setting_ranges.h"
#include "settings/settings_store.h"

namespace tram {

namespace {

using K = FirstFrom;

// The group's lines that have a first value, in the order an installation writes them.
std::vector<const Option*> first_values_of(const char* group) {
    std::vector<const Option*> out;
    for (const Option& o : option_schema())
        if (o.first != K::None && std::strcmp(o.group, group) == 0) out.push_back(&o);
    std::stable_sort(out.begin(), out.end(), [](const Option* a, const Option* b) { return a->firstAt < b->firstAt; });
    return out;
}

std::string key_path(const char* group) {
    return std::strcmp(group, kRootGroup) == 0 ? std::string(kSettingsKey) : std::string(kSettingsKey) + "\\" + group;
}

long write_value(RegistryKey& key, const Option& value, const std::string& installFolder) {
    switch (value.first) {
        case K::None:
            break;
        case K::Number:
            return key.setDword(value.name, value.firstNumber);
        case K::Text:
            return key.setString(value.name, value.firstText);
        case K::InstallFolder:
            return key.setString(value.name, installFolder);
        case K::FontFolder:
            return key.setString(value.name, paths::join(installFolder, kFontFolderName));
        case K::HomeFolder:
            return key.setString(value.name, paths::join(home_folder(), value.firstText));
        case K::PicturesFolder: {
            const std::string pictures = paths::join(home_folder(), "Pictures");
            std::error_code ec;
            return key.setString(value.name, std::filesystem::is_directory(pictures, ec) ? pictures : home_folder());
        }
    }
    return kRegError;
}

}  // namespace

namespace {

// Each key in its order, created (or opened) once, and write(key, value) for each of its
// values; 1 when a key cannot be had or closed, or write fails.
template <class Write>
int each_first_value(Registry& registry, Write write) {
    for (const char* group : option_groups()) {
        long rc = kRegOk;
        auto key = registry.create(key_path(group), &rc);
        if (!key) return 1;
        for (const Option* value : first_values_of(group))
            if (!write(*key, *value)) return 1;
        if (key->close() != kRegOk) return 1;
    }
    return 0;
}

}  // namespace

int settings_write_first_values(Registry& registry, const std::string& installFolder) {
    return each_first_value(registry, [&](RegistryKey& key, const Option& value) {
        return write_value(key, value, installFolder) == kRegOk;
    });
}

namespace {

// The value the key holds now, when it is one its Setting allows: a number of the right
// type within its range, a text within its length.
bool holds_allowed(RegistryKey& key, const Option& value, std::string* shown) {
    RegType type = RegType::None;
    uint32_t size = 0;
    if (key.query(value.name, &type, nullptr, &size) != kRegOk && size == 0 && type == RegType::None) return false;
    std::vector<uint8_t> data(size ? size : 1);
    size = static_cast<uint32_t>(data.size());
    if (key.query(value.name, &type, data.data(), &size) != kRegOk) return false;
    data.resize(size);
    if (value.first == K::Number) {
        if (type != RegType::Dword || data.size() != 4) {
            *shown = "not a number";
            return false;
        }
        const uint32_t number = data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24);
        *shown = std::to_string(number);
        return !value.has_field() || setting_refusal(value, number).empty();
    }
    if (type != RegType::Sz) {
        *shown = "not a text";
        return false;
    }
    const std::string text(data.begin(), data.end());
    *shown = "\"" + text + "\"";
    return !value.has_field() || setting_refusal(value, text).empty();
}

}  // namespace

int settings_write_first_values_keeping(Registry& registry, const std::string& installFolder,
                                        std::vector<std::string>* kept, std::vector<std::string>* replaced) {
    return each_first_value(registry, [&](RegistryKey& key, const Option& value) {
        const std::string name = std::string(value.group) + "/" + value.name;
        // The installation's own folders follow the installation.
        const bool installation = value.first == K::InstallFolder || value.first == K::FontFolder;
        std::string shown;
        if (!installation && holds_allowed(key, value, &shown)) {
            if (kept) kept->push_back(name);
            return true;
        }
        if (!installation && !shown.empty() && replaced) replaced->push_back(name + " (it was " + shown + ")");
        return write_value(key, value, installFolder) == kRegOk;
    });
}

int settings_load_first_values(Settings& settings, const std::string& installFolder) {
    MemoryRegistry registry;
    if (settings_write_first_values(registry, installFolder) != 0) return 1;
    return settings_store(settings, kSettingsLoad, registry);
}

}  // namespace tram
