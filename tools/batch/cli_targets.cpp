#include "cli_targets.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "catalogue/catalogue.h"
#include "companions/common/paths.h"

namespace tram::cli {

namespace {

std::string first_word(const std::string& item) { return item.substr(0, item.find(' ')); }
// The first word of the row's description, after " - " ("MIDI" of "MID - MIDI").
std::string description_word(const std::string& item) {
    const size_t dash = item.find(" - ");
    return dash == std::string::npos ? std::string() : first_word(item.substr(dash + 3));
}

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

TargetKind kind_for_source(const std::string& path, bool textTargetNamed) {
    const SourceRoute route = classify_source(path, 0);
    if (route == SourceRoute::MpegAudio) return TargetKind::WavOnly;
    if (route == SourceRoute::Sound) {
        if (source_format_code(path) == source_code(FormatId::Mod)) return TargetKind::MidiOnly;
        if (sound_list_has_mp3(path)) return TargetKind::SoundWithMp3;
        return TargetKind::Sound;
    }
    if (route == SourceRoute::Text && textTargetNamed) return TargetKind::Text;
    return TargetKind::Image;
}

std::vector<SourceGroup> group_sources(const std::vector<std::string>& sources, bool textTargetNamed) {
    std::vector<SourceGroup> groups;
    for (const auto& s : sources) {
        TargetKind k = kind_for_source(s, textTargetNamed);
        auto g = std::find_if(groups.begin(), groups.end(), [k](const SourceGroup& x) { return x.kind == k; });
        if (g == groups.end())
            groups.push_back({k, {s}});
        else
            g->paths.push_back(s);
    }
    return groups;
}

std::optional<int> find_row(const std::vector<std::string>& items, const std::string& text, std::string* error) {
    if (all_digits(text)) {
        if (text.size() < 6) {
            int index = std::stoi(text);
            if (index < static_cast<int>(items.size())) return index;
        }
        if (error) *error = "there is no target at position " + text;
        return std::nullopt;
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (strcasecmp(items[i].c_str(), text.c_str()) == 0) return static_cast<int>(i);
    std::vector<int> byWord;
    for (size_t i = 0; i < items.size(); ++i)
        if (strcasecmp(first_word(items[i]).c_str(), text.c_str()) == 0) byWord.push_back(static_cast<int>(i));
    if (byWord.empty())
        for (size_t i = 0; i < items.size(); ++i)
            if (strcasecmp(description_word(items[i]).c_str(), text.c_str()) == 0)
                byWord.push_back(static_cast<int>(i));
    if (byWord.size() == 1) return byWord[0];
    if (error) {
        if (byWord.empty()) {
            *error = "unknown target \"" + text + "\"";
        } else {
            *error = "\"" + text + "\" names several targets; give the whole row:";
            for (int i : byWord) *error += "\n  " + items[static_cast<size_t>(i)];
        }
    }
    return std::nullopt;
}

TargetChoice choose_target(TargetKind kind, const std::optional<std::string>& to, uint32_t formatOut,
                           const ChosenTargets& chosen) {
    TargetChoice c;
    if (!to) {
        TargetListFill fill = fill_target_list(kind, formatOut, chosen);
        if (fill.selected < 0 || fill.selected >= static_cast<int>(fill.items.size())) {
            c.error = "no default target is stored: choose one with --to";
            return c;
        }
        c.list = {kind, fill.selected, fill.items[static_cast<size_t>(fill.selected)]};
        return c;
    }
    const auto& items = target_list_items(kind);
    if (auto row = find_row(items, *to, &c.error)) c.list = {kind, *row, items[static_cast<size_t>(*row)]};
    return c;
}

bool names_text_target(const std::optional<std::string>& to) {
    if (!to || all_digits(*to)) return false;
    return find_row(target_list_items(TargetKind::Text), *to, nullptr).has_value() ||
           strcasecmp(to->c_str(), "TXT") == 0;
}

bool allows_single_target(const TargetListState& list) {
    if (list.kind != TargetKind::Image) return false;
    return holds_many_sources(list.index);
}

}  // namespace tram::cli
