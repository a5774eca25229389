#pragma once
// The vocabulary the user sees: the source filter, the TargetLists, the recursive-walk
// patterns and the rows of the formats list. All tables are data, one row per entry.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/formats.h"

namespace tram {

struct SourceFilterEntry {
    std::string label;                  // exactly as stored ("WMF - Windows && Aldus metafile")
    std::vector<std::string> patterns;  // "*.BMP", ...
    // Collective entries ("All image files", "All sound files") gather other entries' patterns.
    bool collective = false;
};

// The 170 entries in order (index 0 is filter entry 1).
const std::vector<SourceFilterEntry>& source_filter_entries();
// TargetKind of a 1-based filter entry (Image for every entry not listed as another kind).
TargetKind target_kind_for_filter(int filterIndex1);

// Items of a TargetList in screen order.
const std::vector<std::string>& target_list_items(TargetKind kind);

// The pure part of filling the TargetList: items, selected index (-1: no selection, as
// when a stored image position lies outside the list) and kind.
struct TargetListFill {
    TargetKind kind = TargetKind::None;
    std::vector<std::string> items;
    int selected = 0;
};
TargetListFill fill_target_list(TargetKind kind, uint32_t formatOut);
// The same, with the rows last chosen by their text (image list, sound lists): a text
// found in the list chooses its row; otherwise formatOut decides as above.
struct ChosenTargets {
    std::string image, sound;
};
TargetListFill fill_target_list(TargetKind kind, uint32_t formatOut, const ChosenTargets& chosen);
// Which remembered text a list kind uses: the image's, the sound's, or none (nullptr).
const std::string* chosen_for(TargetKind kind, const ChosenTargets& chosen);

// Patterns of the recursive selection ("*.301", ...).
const std::vector<std::string>& recursive_image_patterns();
const std::vector<std::string>& recursive_sound_patterns();

// One row of the formats list.
struct FormatRow {
    const char* description;
    bool read;
    bool written;
    const char* suffix;
    // The table formats whose reading route reads it, and whose TargetList items write it;
    // the marks are read off these.
    std::span<const FormatId> readers = {};
    std::span<const FormatId> writers = {};
};
std::span<const FormatRow> format_rows();

}  // namespace tram
