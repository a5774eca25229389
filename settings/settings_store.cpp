#include "settings/settings_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "companions/common/paths.h"
#include "settings/option_schema.h"

namespace tram {

namespace {

bool is_root(const Option& o) { return std::strcmp(o.group, kRootGroup) == 0; }

std::string key_path(const char* group) {
    return std::strcmp(group, kRootGroup) == 0 ? std::string(kSettingsKey) : std::string(kSettingsKey) + "\\" + group;
}

// The lines of one group, in the table's order.
template <typename Visit>
void each_in(const char* group, Visit visit) {
    for (const Option& o : option_schema())
        if (std::strcmp(o.group, group) == 0) visit(o);
}

// A failing read keeps the field: a missing value, or data larger than the field.
void read_field(RegistryKey& key, const Option& field, Settings& settings) {
    RegType type = RegType::None;  // not checked, as the format has always been read
    if (field.number) {
        uint32_t* target = field.number(settings);
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(*target >> (8 * i));
        uint32_t size = sizeof bytes;
        if (key.query(field.name, &type, bytes, &size) != kRegOk) return;
        *target = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        return;
    }
    std::vector<uint8_t> buffer(field.capacity, 0);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    if (key.query(field.name, &type, buffer.data(), &size) != kRegOk) return;
    const auto end = std::find(buffer.begin(), buffer.begin() + size, uint8_t{0});
    // A text that fills the whole buffer would leave no room for the terminator.
    if (end - buffer.begin() >= static_cast<std::ptrdiff_t>(field.capacity)) return;
    field.text(settings)->assign(buffer.begin(), end);
}

long write_field(RegistryKey& key, const Option& field, Settings& settings) {
    if (field.number) return key.setDword(field.name, *field.number(settings));
    return key.setString(field.name, *field.text(settings));
}

// Keys added after those of the first installations: an installation that lacks one
// still starts, its options on their first values, and the next save writes the key.
bool added_later(const char* group) {
    for (const char* later : {"WEBP", "HEIC", "AVIF", "JXL", "RAW", "FLAC", "OPUS", "VORBIS", "AAC"})
        if (std::strcmp(group, later) == 0) return true;
    return false;
}

void take_first_values(const char* group, Settings& settings) {
    each_in(group, [&](const Option& o) {
        if (o.number && o.first == FirstFrom::Number) *o.number(settings) = o.firstNumber;
    });
}

int load(Settings& settings, Registry& registry) {
    long rc = kRegOk;
    auto root = registry.open(kSettingsKey, RegAccess::Read, &rc);
    if (!root) return 1;
    each_in("Tramorine", [&](const Option& o) {
        if (o.loaded()) read_field(*root, o, settings);
    });
    root->close();
    if (settings.root.installPath.empty()) return 1;
    for (const char* group : option_groups().subspan(1)) {
        auto key = registry.open(key_path(group), RegAccess::Read, &rc);
        if (!key && added_later(group)) {
            take_first_values(group, settings);
            continue;
        }
        if (!key) return 1;
        each_in(group, [&](const Option& o) {
            if (o.loaded()) read_field(*key, o, settings);
        });
        key->close();
    }
    settings.helpPath = paths::join(settings.root.installPath, kHelpStartPage);
    return 0;
}

// Writes the group's values that pass in table order and closes the key; stops at the
// first failure.
template <typename Pass>
bool write_key(Registry& registry, const char* group, Settings& settings, Pass pass) {
    long rc = kRegOk;
    auto key = registry.open(key_path(group), RegAccess::AllAccess, &rc);
    if (!key && added_later(group)) key = registry.create(key_path(group), &rc);
    if (!key) return false;
    bool ok = true;
    each_in(group, [&](const Option& o) {
        if (ok && pass(o)) ok = write_field(*key, o, settings) == kRegOk;
    });
    return ok && key->close() == kRegOk;
}

int save(Settings& settings, Registry& registry) {
    for (const char* group : option_groups())
        if (!write_key(registry, group, settings, [](const Option& o) { return o.saved(); })) return 1;
    return 0;
}

}  // namespace

namespace {

// Every value a field holds, whether the store reads it, writes it or both.
template <typename Visit>
void each_setting(Visit visit) {
    for (const Option& o : option_schema())
        if (o.has_field()) visit(is_root(o) ? "" : o.group, o);
}

}  // namespace

std::string settings_snapshot(const Settings& settings) {
    Settings& s = const_cast<Settings&>(settings);  // the accessors are shared with load; nothing is written
    std::string out;
    auto line = [&](const std::string& name, const std::string& value) {
        out += name + '\n' + std::to_string(value.size()) + '\n' + value + '\n';
    };
    each_setting([&](const char* group, const Option& f) {
        const std::string name = std::string(group) + "/" + f.name;
        line(name, f.number ? std::to_string(*f.number(s)) : *f.text(s));
    });
    line("/helpPath", s.helpPath);
    return out;
}

bool same_settings(const Settings& a, const Settings& b) {
    Settings& x = const_cast<Settings&>(a);  // the accessors are shared with load; nothing is written
    Settings& y = const_cast<Settings&>(b);
    bool same = a.helpPath == b.helpPath;
    each_setting([&](const char*, const Option& f) {
        if (same) same = f.number ? *f.number(x) == *f.number(y) : *f.text(x) == *f.text(y);
    });
    return same;
}

bool settings_from_snapshot(const std::string& snapshot, Settings& settings) {
    std::map<std::string, std::string> values;
    for (size_t at = 0; at < snapshot.size();) {
        const size_t nameEnd = snapshot.find('\n', at);
        if (nameEnd == std::string::npos) return false;
        const size_t sizeEnd = snapshot.find('\n', nameEnd + 1);
        if (sizeEnd == std::string::npos) return false;
        const size_t size = std::strtoull(snapshot.c_str() + nameEnd + 1, nullptr, 10);
        if (size > snapshot.size() - (sizeEnd + 1)) return false;
        values[snapshot.substr(at, nameEnd - at)] = snapshot.substr(sizeEnd + 1, size);
        at = sizeEnd + 1 + size + 1;
    }
    bool complete = true;
    each_setting([&](const char* group, const Option& f) {
        auto it = values.find(std::string(group) + "/" + f.name);
        if (it == values.end()) {
            complete = false;
            return;
        }
        if (f.number)
            *f.number(settings) = static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
        else
            *f.text(settings) = it->second;
    });
    if (auto it = values.find("/helpPath"); it != values.end()) settings.helpPath = it->second;
    return complete;
}

int settings_write_every_field(Settings& settings, Registry& registry) {
    for (const char* group : option_groups())
        if (!write_key(registry, group, settings, [](const Option& o) { return o.has_field(); })) return 1;
    return 0;
}

int settings_store(Settings& settings, int mode, Registry& registry) {
    switch (mode) {
        case kSettingsLoad:
            return load(settings, registry);
        case kSettingsSave:
            return save(settings, registry);
        default:
            return 1;
    }
}

}  // namespace tram
