#include "cli_presets.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "companions/common/bounded_read.h"
#include "companions/common/shown_text.h"
#include "convert/batch/size_target.h"
#include "platform/registry_hive.h"

namespace tram::cli {

namespace {

// Switches about the run rather than the conversion: never stored in a preset.
const std::set<std::string>& run_switches() {
    static const std::set<std::string> names = {
        "--out",
        "--files-from",
        "--null",
        "--report",
        "--recursive",
        "-r",
        "--keep-folders",
        "--single",
        "--on-exists",
        "--if-exists",
        "--yes",
        "--no",
        "--jobs",
        "--list-targets",
        "--json",
        "--quiet",
        "-q",
        "--verbose",
        "-v",
        "--dry-run",
        "-n",
        "--progress",
        "--version",
        "--help",
        "-h",
        "--preset",
        "--save-preset",
        "--export-presets",
        "--import-presets",
        "--list-presets",
        "--watch",
        "--metafile-size",
        "--extract-all",
    };
    return names;
}

constexpr std::size_t kMostPresetFileBytes = 1u << 20;

}  // namespace

Preset preset_of_command_line(const std::string& name, const Parsed& parsed) {
    Preset p;
    p.name = name;
    for (const SwitchWords& w : parsed.switches) {
        const std::string& s = w[0];
        if (run_switches().count(s)) continue;
        if (s == "--to")
            p.target = w[1];
        else if (s == "--set")
            p.options.push_back(w[1]);
        else if (s == "--max-size")
            p.maxBytes = parsed.options.maxBytes;
        else if (s == "--name")
            p.namePattern = w[1];
        else
            p.actions.push_back(w.size() > 1 ? s + "=" + w[1] : s);
    }
    return p;
}

std::vector<std::string> preset_words(const Preset& p) {
    std::vector<std::string> words;
    if (!p.target.empty()) words.insert(words.end(), {"--to", p.target});
    for (const auto& o : p.options) words.insert(words.end(), {"--set", o});
    if (p.maxBytes > 0) words.insert(words.end(), {"--max-size", std::to_string(p.maxBytes)});
    for (const auto& a : p.actions) words.push_back(a);
    if (!p.namePattern.empty()) words.insert(words.end(), {"--name", p.namePattern});
    return words;
}

PresetCommands run_preset_commands(const Parsed& parsed) {
    const Options& o = parsed.options;
    PresetCommands out;
    if (!o.importPresets && !o.savePreset && o.presets.empty() && !o.exportPresets && !o.listPresets) return out;
    HiveRegistry hive;
    if (!hive.ok()) {
        out.error = "the presets cannot be read: " + hive.error();
        return out;
    }
    if (o.importPresets) {
        BoundedRead r = read_bounded_file(*o.importPresets, kMostPresetFileBytes, true);
        if (!r.text) {
            out.error = "the presets file " + *o.importPresets + " cannot be read: " + r.why;
            return out;
        }
        std::string error;
        auto presets = parse_presets_file(*r.text, &error);
        if (!presets) {
            out.error = "the presets file " + *o.importPresets + ": " + error;
            return out;
        }
        for (const Preset& p : *presets)
            if (!save_preset(hive, p, &error)) {
                out.error = error;
                return out;
            }
        if (!o.quiet)
            std::fprintf(stderr, "tramorine-batch: %zu preset%s imported from %s\n", presets->size(),
                         presets->size() == 1 ? "" : "s", shown_text(*o.importPresets).c_str());
        out.done = true;
    }
    if (o.savePreset) {
        std::string error;
        if (!save_preset(hive, preset_of_command_line(*o.savePreset, parsed), &error)) {
            out.error = error;
            return out;
        }
        if (!o.quiet) std::fprintf(stderr, "tramorine-batch: preset %s saved\n", o.savePreset->c_str());
        out.done = true;
    }
    for (const std::string& name : o.presets) {
        std::optional<Preset> p = load_preset(hive, name);
        if (!p) {
            out.error = "there is no preset \"" + name + "\" (--list-presets shows them)";
            return out;
        }
        out.chosen.push_back(std::move(*p));
    }
    if (o.exportPresets) {
        std::vector<Preset> presets = out.chosen;
        if (presets.empty())
            for (const auto& name : preset_names(hive))
                if (auto p = load_preset(hive, name)) presets.push_back(std::move(*p));
        const std::string text = presets_file_text(presets);
        const std::string temporary = *o.exportPresets + ".tramorine-export";
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const bool ok = file.write(text.data(), static_cast<std::streamsize>(text.size())) && file.flush();
        file.close();
        if (!ok || std::rename(temporary.c_str(), o.exportPresets->c_str()) != 0) {
            std::remove(temporary.c_str());
            out.error = "the presets cannot be written to " + *o.exportPresets;
            return out;
        }
        out.done = true;
    }
    if (o.listPresets) {
        for (const auto& name : preset_names(hive)) {
            std::printf("%s\n", name.c_str());
            if (auto p = load_preset(hive, name))
                for (const auto& line : preset_lines(*p)) std::printf("  %s\n", line.c_str());
        }
        out.done = true;
    }
    return out;
}

}  // namespace tram::cli
