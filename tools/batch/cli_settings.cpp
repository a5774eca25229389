#include "cli_settings.h"

#include <strings.h>

#include <bit>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "companions/common/bounded_read.h"
#include "platform/registry_hive.h"
#include "platform/registry_memory.h"
#include "settings/first_values.h"
#include "settings/setting_ranges.h"
#include "settings/settings_store.h"

namespace tram::cli {

namespace {

// A registry over a tree already in memory; nothing it does reaches a file.
class ScratchRegistry : public TreeRegistry {
public:
    ScratchRegistry() = default;
    explicit ScratchRegistry(RegistryTree tree) { tree_ = std::move(tree); }
};

std::string key_of(const std::string& group) {
    if (strcasecmp(group.c_str(), kRootGroup) == 0) return kSettingsKey;
    return std::string(kSettingsKey) + "\\" + group;
}

std::optional<uint32_t> parse_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno || *end || v < INT32_MIN || v > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(v);
}

std::optional<uint32_t> parse_colour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// A real (MP3/samplesPerSec) is stored as the bits of a single-precision float; a colour
// as a COLORREF (0x00BBGGRR), which people write "#RRGGBB".
std::optional<uint32_t> parse_real(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (text.empty() || errno || *end) return std::nullopt;
    return std::bit_cast<uint32_t>(v);
}

// The names of a group's fields, for a message about a name that is none of them.
std::string group_fields(const std::string& group) {
    std::string out;
    for (const SettingAllowed& row : setting_rows()) {
        if (strcasecmp(row.group, group.c_str()) != 0) continue;
        out += "\n  " + std::string(row.group) + "/" + row.name;
        if (*row.alias) out += std::string(" (") + row.alias + ")";
        out += std::string("  ") + row.caption;
    }
    return out;
}

std::string group_names() {
    std::string out;
    const char* last = "";
    for (const SettingAllowed& row : setting_rows())
        if (strcmp(row.group, last) != 0) {
            out += std::string(out.empty() ? "" : ", ") + row.group;
            last = row.group;
        }
    return out;
}

// Writes one "GROUP/field=value" over a registry that holds every field of the Settings.
std::string apply_override(Registry& reg, const std::string& item) {
    const auto slash = item.find('/'), eq = item.find('=');
    const std::string group = item.substr(0, slash);
    const std::string field = item.substr(slash + 1, eq - slash - 1);
    const std::string value = item.substr(eq + 1);
    long rc = kRegOk;
    auto key = reg.open(key_of(group), RegAccess::AllAccess, &rc);
    RegType type = RegType::None;
    uint32_t size = 0;
    if (!key || key->query(field, &type, nullptr, &size) != kRegOk) {
        const std::string fields = group_fields(group);
        if (fields.empty())
            return "unknown setting " + group + "/" + field + ": there is no group " + group +
                   " (the groups: " + group_names() + ")";
        return "unknown setting " + group + "/" + field + "; the fields of " + group + " are:" + fields;
    }
    const SettingAllowed* allowed = setting_allowed(group, field);
    auto refused = [&](const std::string& why) { return "--set " + item + ": " + group + "/" + field + " " + why; };
    if (type == RegType::Sz) {
        if (allowed)
            if (std::string why = setting_refusal(*allowed, value); !why.empty()) return refused(why);
        rc = key->setString(field, value);
    } else {
        const Allow kind = allowed ? allowed->kind : Allow::Any;
        auto n = kind == Allow::Real                                 ? parse_real(value)
                 : kind == Allow::Colour && value.rfind('#', 0) == 0 ? parse_colour(value)
                                                                     : parse_number(value);
        if (!n) return "--set " + group + "/" + field + " needs a number, not \"" + value + "\"";
        if (allowed)
            if (std::string why = setting_refusal(*allowed, *n); !why.empty()) return refused(why);
        rc = key->setDword(field, *n);
    }
    key->close();
    return rc == kRegOk ? std::string() : "cannot set " + group + "/" + field;
}

// Every field as a registry value, in the keys an installation creates.
void write_all_fields(Settings& s, Registry& reg) {
    settings_write_first_values(reg, s.root.installPath);
    settings_write_every_field(s, reg);
}

// How a hive value reads, for a message.
std::string value_text(const RegValue& v) {
    if (v.type == RegType::Dword && v.data.size() == 4)
        return std::to_string(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24));
    if (v.type == RegType::Sz) return "\"" + std::string(v.data.begin(), v.data.end()) + "\"";
    return "a value of type " + std::to_string(static_cast<uint32_t>(v.type));
}

// The values of the hive that their Setting does not allow (a text where a number goes, a
// number out of range): each is taken out, so that the Setting takes its first value, and
// named once. Returns "GROUP/field" with what it held, in hive order.
std::vector<std::pair<std::string, std::string>> take_out_disallowed(RegistryTree& tree) {
    std::vector<std::pair<std::string, std::string>> taken;
    const std::string root = RegistryTree::fold(kSettingsKey);
    for (const auto& [folded, constKey] : tree.keys()) {
        if (folded.compare(0, root.size(), root) != 0) continue;
        std::string group =
            folded.size() == root.size() ? kRootGroup : constKey.path.substr(constKey.path.rfind('\\') + 1);
        if (folded.size() > root.size() && folded[root.size()] != '\\') continue;
        RegKeyData* key = tree.find(constKey.path);
        std::vector<std::pair<std::string, RegValue>> kept;
        for (auto& [name, value] : key->values) {
            const SettingAllowed* row = setting_allowed(group, name);
            bool allowed = true;
            std::string why;
            if (row && (row->kind == Allow::Text || row->kind == Allow::PageName)) {
                allowed = value.type == RegType::Sz &&
                          setting_refusal(*row, std::string(value.data.begin(), value.data.end())).empty();
            } else if (row) {
                allowed = value.type == RegType::Dword && value.data.size() == 4;
                if (allowed) {
                    const uint32_t n =
                        value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (uint32_t(value.data[3]) << 24);
                    allowed = setting_refusal(*row, n).empty();
                }
            }
            if (allowed)
                kept.emplace_back(name, value);
            else
                taken.emplace_back(group + "/" + name, value_text(value));
        }
        key->values = std::move(kept);
    }
    return taken;
}

// The Settings file, when there is one; a FIFO, a device, a link loop or a huge file is an
// error, not a missing file.
std::optional<std::string> read_file(const std::string& path, std::string* error) {
    BoundedRead r = read_bounded_file(path, kMostHiveBytes);
    if (!r.text && !r.missing) *error = "the Settings file " + path + " cannot be read: " + r.why;
    return r.text;
}

}  // namespace

std::string canonical_setting(const std::string& item) {
    const auto slash = item.find('/'), eq = item.find('=');
    if (slash == std::string::npos || eq == std::string::npos || eq < slash) return item;
    const std::string group = item.substr(0, slash), field = item.substr(slash + 1, eq - slash - 1);
    const SettingAllowed* row = find_setting(group, field);
    if (!row) return item;
    return std::string(row->group) + "/" + row->name + item.substr(eq);
}

LoadedSettings load_settings(const std::string& hiveFile, const std::string& installFolder,
                             const std::vector<std::string>& overrides_in) {
    LoadedSettings out;
    if (auto text = read_file(hiveFile, &out.error)) {
        RegistryTree tree;
        std::string error;
        if (!HiveRegistry::parse(*text, tree, &error)) {
            out.error = "the Settings file " + hiveFile + " cannot be read: " + error;
            return out;
        }
        const auto taken = take_out_disallowed(tree);
        ScratchRegistry hive(std::move(tree));
        out.installed = settings_store(out.settings, kSettingsLoad, hive) == 0;
        if (out.installed && !taken.empty()) {
            // What each takes instead: the first value, else the Setting's own default.
            MemoryRegistry first;
            settings_write_first_values(first, out.settings.root.installPath);
            for (const auto& [name, held] : taken) {
                const std::string group = name.substr(0, name.find('/')), field = name.substr(name.find('/') + 1);
                const auto used = reg_read(first, key_of(group), field);
                if (used) {
                    long rc = kRegOk;
                    if (auto key = hive.open(key_of(group), RegAccess::AllAccess, &rc)) {
                        if (used->type == RegType::Sz)
                            key->setString(field, std::string(used->data.begin(), used->data.end()));
                        else if (used->type == RegType::Dword)
                            key->setDword(field, used->data[0] | (used->data[1] << 8) | (used->data[2] << 16) |
                                                     (uint32_t(used->data[3]) << 24));
                        key->close();
                    }
                }
                out.warnings.push_back("the Setting " + name + " in " + hiveFile + " holds " + held +
                                       ", which it does not allow: " +
                                       (used ? value_text(*used) : std::string("its default")) + " is used");
            }
            settings_store(out.settings, kSettingsLoad, hive);
        }
        if (!out.installed)
            out.note = "Tramorine is not correctly installed (" + hiveFile +
                       " lacks Settings); using the first values of a fresh installation";
    }
    if (!out.error.empty()) return out;
    if (!out.installed) {
        out.settings = Settings{};
        if (settings_load_first_values(out.settings, installFolder) != 0) {
            out.error = "the first values of the Settings cannot be loaded";
            return out;
        }
    }
    if (overrides_in.empty()) return out;
    std::vector<std::string> overrides;
    for (const auto& item : overrides_in) overrides.push_back(canonical_setting(item));

    ScratchRegistry reg;
    write_all_fields(out.settings, reg);
    for (const auto& item : overrides) {
        if (std::string e = apply_override(reg, item); !e.empty()) {
            out.error = e;
            return out;
        }
    }
    Settings changed = out.settings;
    if (settings_store(changed, kSettingsLoad, reg) != 0) {
        out.error = "the changed Settings cannot be loaded";
        return out;
    }
    // A text the store leaves out as too long for its field would be lost silently.
    ScratchRegistry check;
    write_all_fields(changed, check);
    for (const auto& item : overrides) {
        const auto slash = item.find('/'), eq = item.find('=');
        auto want = reg_read(reg, key_of(item.substr(0, slash)), item.substr(slash + 1, eq - slash - 1));
        auto got = reg_read(check, key_of(item.substr(0, slash)), item.substr(slash + 1, eq - slash - 1));
        if (!want || !got || want->data != got->data) {
            out.error = "--set " + item.substr(0, eq) +
                        ": Tramorine does not keep this value (too long for the setting, or never read)";
            return out;
        }
    }
    // Only what this run sets is judged: values stored before stay the hive's business.
    if (std::string why = settings_conflict(changed); !why.empty() && settings_conflict(out.settings) != why) {
        out.error = "--set: " + why;
        return out;
    }
    out.settings = changed;
    return out;
}

namespace {

std::string current_value(Registry& reg, const SettingAllowed& row) {
    auto v = reg_read(reg, key_of(row.group), row.name);
    if (!v) return {};
    if (v->type == RegType::Sz) return std::string(v->data.begin(), v->data.end());
    uint32_t n = 0;
    for (std::size_t i = 0; i < 4 && i < v->data.size(); ++i) n |= static_cast<uint32_t>(v->data[i]) << (8 * i);
    if (row.kind == Allow::Real) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(std::bit_cast<float>(n)));
        return text;
    }
    if (row.kind == Allow::List && n == 0xFFFFFFFFu) return "-1";
    return std::to_string(n);
}

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\')
            out += '\\', out += static_cast<char>(ch);
        else if (ch < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else
            out += static_cast<char>(ch);
    }
    return out + "\"";
}

}  // namespace

std::optional<std::string> list_settings(const Settings& settings, const std::string& group, bool json,
                                         std::string* error) {
    Settings copy = settings;
    ScratchRegistry reg;
    write_all_fields(copy, reg);
    std::string out = json ? "{\n  \"schema\": 1,\n  \"settings\": [" : "";
    bool any = false;
    for (const SettingAllowed& row : setting_rows()) {
        if (!group.empty() && strcasecmp(row.group, group.c_str()) != 0) continue;
        const std::string value = current_value(reg, row);
        if (json) {
            out += std::string(any ? "," : "") +
                   "\n    {\"name\": " + json_text(std::string(row.group) + "/" + row.name) +
                   ", \"alias\": " + (*row.alias ? json_text(std::string(row.group) + "/" + row.alias) : "null") +
                   ", \"caption\": " + json_text(row.caption) + ", \"type\": " + json_text(setting_type_word(row)) +
                   ", \"range\": " + json_text(setting_range_text(row)) + ", \"value\": " + json_text(value) + "}";
        } else {
            out += std::string(row.group) + "/" + row.name;
            if (*row.alias) out += std::string(" (") + row.alias + ")";
            out += " = " + value + "\n    " + row.caption + "; " + setting_type_word(row) + ": " +
                   setting_range_text(row) + "\n";
        }
        any = true;
    }
    if (!any) {
        if (error) *error = "there is no group " + group + " (the groups: " + group_names() + ")";
        return std::nullopt;
    }
    if (json) out += "\n  ]\n}\n";
    return out;
}

}  // namespace tram::cli
