#include "convert/batch/batch_presets.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <sstream>

#include "convert/batch/name_pattern.h"
#include "convert/batch/size_target.h"
#include "settings/setting_ranges.h"
#include "settings/settings_store.h"

namespace tram {

namespace {

constexpr const char* kPresetsKey = "Software\\Tramorine\\Presets";
constexpr const char* kNamesValue = "names";  // the names, "|" between them
constexpr const char* kCountValue = "lines";  // a preset key's line count; its lines are "1", "2" ...
constexpr std::size_t kMostNameChars = 40;
constexpr std::size_t kMostLines = 1000;

std::string key_of(const std::string& name) { return std::string(kPresetsKey) + "\\" + name; }

std::optional<std::string> read_string(Registry& registry, const std::string& path, const std::string& name) {
    std::optional<RegValue> v = reg_read(registry, path, name);
    if (!v || v->type != RegType::Sz) return std::nullopt;
    return std::string(v->data.begin(), v->data.end());
}

std::vector<std::string> split_names(const std::string& text) {
    std::vector<std::string> names;
    std::string one;
    std::istringstream in(text);
    while (std::getline(in, one, '|'))
        if (!one.empty()) names.push_back(one);
    return names;
}

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool write_names(Registry& registry, const std::vector<std::string>& names, std::string* error) {
    long rc = 0;
    auto key = registry.create(kPresetsKey, &rc);
    std::string joined;
    for (const auto& n : names) joined += (joined.empty() ? "" : "|") + n;
    if (!key || key->setString(kNamesValue, joined) != kRegOk || key->close() != kRegOk) {
        if (error) *error = "the presets cannot be saved in the Settings";
        return false;
    }
    return true;
}

}  // namespace

std::string preset_name_error(const std::string& name) {
    if (name.empty()) return "a preset needs a name";
    if (name.size() > kMostNameChars) return "a preset's name has at most 40 characters";
    if (name[0] == ' ' || name[0] == '.') return "a preset's name begins with a letter, a digit, \"-\" or \"_\"";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '_' && c != '.')
            return "a preset's name holds letters, digits, spaces, \"-\", \"_\" and \".\" only, not \"" + name + "\"";
    return {};
}

std::vector<std::string> preset_lines(const Preset& p) {
    std::vector<std::string> lines;
    if (!p.target.empty()) lines.push_back("target=" + p.target);
    for (const auto& o : p.options) lines.push_back("set=" + o);
    if (p.maxBytes > 0)
        lines.push_back("max-size=" + (p.maxBytes % 1000 == 0 ? std::to_string(p.maxBytes / 1000) + "K"
                                                              : std::to_string(p.maxBytes)));
    for (const auto& a : p.actions) lines.push_back("action=" + a);
    if (!p.namePattern.empty()) lines.push_back("name=" + p.namePattern);
    return lines;
}

std::optional<Preset> preset_from_lines(const std::string& name, const std::vector<std::string>& lines,
                                        std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Preset> {
        if (error) *error = "the preset \"" + name + "\": " + why;
        return std::nullopt;
    };
    if (std::string e = preset_name_error(name); !e.empty()) return fail(e);
    Preset p;
    p.name = name;
    for (const std::string& line : lines) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) return fail("the line \"" + line + "\" is not key=value");
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "target")
            p.target = value;
        else if (key == "set") {
            const auto slash = value.find('/'), inner = value.find('=');
            if (slash == std::string::npos || inner == std::string::npos || slash == 0 || inner < slash + 2)
                return fail("set takes GROUP/field=value, not \"" + value + "\"");
            p.options.push_back(value);
        } else if (key == "max-size") {
            const std::optional<long long> bytes = parse_size(value);
            if (!bytes || *bytes < kLeastMaxBytes)
                return fail("max-size takes a size such as 300K, not \"" + value + "\"");
            p.maxBytes = *bytes;
        } else if (key == "action") {
            if (value.rfind("--", 0) != 0)
                return fail("an action is a switch (--resize=1920x1920), not \"" + value + "\"");
            p.actions.push_back(value);
        } else if (key == "name") {
            if (std::string e = name_pattern_error(value); !e.empty()) return fail(e);
            p.namePattern = value;
        } else {
            return fail("no key \"" + key + "\" (target, set, max-size, action, name)");
        }
    }
    return p;
}

std::vector<std::string> preset_names(Registry& registry) {
    return split_names(read_string(registry, kPresetsKey, kNamesValue).value_or(""));
}

std::optional<Preset> load_preset(Registry& registry, const std::string& name) {
    for (const std::string& known : preset_names(registry)) {
        if (!same_name(known, name)) continue;
        std::optional<RegValue> count = reg_read(registry, key_of(known), kCountValue);
        if (!count || count->type != RegType::Dword || count->data.size() != 4) return std::nullopt;
        const uint32_t n = count->data[0] | count->data[1] << 8 | count->data[2] << 16 | uint32_t(count->data[3]) << 24;
        std::vector<std::string> lines;
        for (uint32_t i = 1; i <= n && i <= kMostLines; ++i) {
            std::optional<std::string> line = read_string(registry, key_of(known), std::to_string(i));
            if (!line) return std::nullopt;
            lines.push_back(*line);
        }
        return preset_from_lines(known, lines, nullptr);
    }
    return std::nullopt;
}

bool save_preset(Registry& registry, const Preset& preset, std::string* error) {
    if (std::string e = preset_name_error(preset.name); !e.empty()) {
        if (error) *error = e;
        return false;
    }
    std::vector<std::string> names = preset_names(registry);
    std::string stored = preset.name;
    bool known = false;
    for (const auto& n : names)
        if (same_name(n, preset.name)) {
            stored = n;
            known = true;
        }
    // A preset saved again loses the lines it no longer has.
    if (known) registry.removeTree(key_of(stored));
    long rc = 0;
    auto key = registry.create(key_of(stored), &rc);
    const std::vector<std::string> lines = preset_lines(preset);
    bool ok = key != nullptr;
    for (size_t i = 0; ok && i < lines.size(); ++i) ok = key->setString(std::to_string(i + 1), lines[i]) == kRegOk;
    ok = ok && key->setDword(kCountValue, static_cast<uint32_t>(lines.size())) == kRegOk && key->close() == kRegOk;
    if (!ok) {
        if (error) *error = "the preset \"" + preset.name + "\" cannot be saved in the Settings";
        return false;
    }
    if (!known) names.push_back(stored);
    return write_names(registry, names, error);
}

bool remove_preset(Registry& registry, const std::string& name, std::string* error) {
    std::vector<std::string> names = preset_names(registry);
    auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return same_name(n, name); });
    if (it == names.end()) {
        if (error) *error = "there is no preset \"" + name + "\"";
        return false;
    }
    registry.removeTree(key_of(*it));
    names.erase(it);
    return write_names(registry, names, error);
}

bool apply_preset_options(const std::vector<std::string>& options, Settings& settings, std::string* error) {
    // Every field by its stored name, as the snapshot of the Settings lists them.
    const std::string snapshot = settings_snapshot(settings);
    std::map<std::string, std::string> values;
    std::vector<std::string> order;
    for (size_t at = 0; at < snapshot.size();) {
        const size_t nameEnd = snapshot.find('\n', at), sizeEnd = snapshot.find('\n', nameEnd + 1);
        if (nameEnd == std::string::npos || sizeEnd == std::string::npos) break;
        const size_t size = std::strtoull(snapshot.c_str() + nameEnd + 1, nullptr, 10);
        order.push_back(snapshot.substr(at, nameEnd - at));
        values[order.back()] = snapshot.substr(sizeEnd + 1, size);
        at = sizeEnd + 1 + size + 1;
    }
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    for (const std::string& item : options) {
        const auto slash = item.find('/'), eq = item.find('=');
        if (slash == std::string::npos || eq == std::string::npos || eq < slash)
            return fail("\"" + item + "\" is no GROUP/field=value");
        const std::string value = item.substr(eq + 1);
        const SettingAllowed* row = find_setting(item.substr(0, slash), item.substr(slash + 1, eq - slash - 1));
        if (!row) return fail("the preset's option " + item.substr(0, eq) + " is no Setting the window can change");
        const std::string name = std::string(row->group) + "/" + row->name;
        if (!values.count(name)) return fail("the preset's option " + name + " is no Setting the window can change");
        std::string stored = value;
        if (row->kind == Allow::Text || row->kind == Allow::PageName) {
            if (std::string why = setting_refusal(*row, value); !why.empty()) return fail(name + " " + why);
        } else {
            char* end = nullptr;
            uint32_t number = 0;
            if (row->kind == Allow::Real) {
                const float real = std::strtof(value.c_str(), &end);
                number = std::bit_cast<uint32_t>(real);
            } else {
                number = static_cast<uint32_t>(std::strtoul(value.c_str(), &end, 10));
            }
            if (value.empty() || *end) return fail(name + " needs a number, not \"" + value + "\"");
            if (std::string why = setting_refusal(*row, number); !why.empty()) return fail(name + " " + why);
            stored = std::to_string(number);
        }
        values[name] = stored;
    }
    std::string changed;
    for (const std::string& name : order) {
        const std::string& v = values[name];
        changed += name + '\n' + std::to_string(v.size()) + '\n' + v + '\n';
    }
    Settings result = settings;
    if (!settings_from_snapshot(changed, result)) return fail("the preset's options cannot be taken");
    settings = result;
    return true;
}

std::string presets_file_text(const std::vector<Preset>& presets) {
    std::string text = "# Tramorine presets\n";
    for (const Preset& p : presets) {
        text += "\n[" + p.name + "]\n";
        for (const auto& line : preset_lines(p)) text += line + "\n";
    }
    return text;
}

std::optional<std::vector<Preset>> parse_presets_file(const std::string& text, std::string* error) {
    std::vector<Preset> presets;
    std::optional<std::string> name;
    std::vector<std::string> lines;
    auto close = [&]() -> bool {
        if (!name) return true;
        std::optional<Preset> p = preset_from_lines(*name, lines, error);
        if (!p) return false;
        presets.push_back(std::move(*p));
        lines.clear();
        return true;
    };
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            if (!close()) return std::nullopt;
            name = line.substr(1, line.size() - 2);
            continue;
        }
        if (!name) {
            if (error) *error = "line " + std::to_string(number) + ": a line before the first [NAME]";
            return std::nullopt;
        }
        lines.push_back(line);
    }
    if (!close()) return std::nullopt;
    if (presets.empty()) {
        if (error) *error = "it holds no preset";
        return std::nullopt;
    }
    return presets;
}

}  // namespace tram
