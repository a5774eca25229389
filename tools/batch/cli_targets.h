#pragma once
// Which TargetList a run shows and which of its rows it converts to: the list the window
// would show for the sources' type, and the row named by --to.
#include <optional>
#include <string>
#include <vector>

#include "catalogue/format_lists.h"
#include "convert/batch/batch_state.h"

namespace tram::cli {

// The TargetKind the window shows for one source (its source type's group).
TargetKind kind_for_source(const std::string& path, bool textTargetNamed);

// The sources grouped by the TargetKind of their type, groups in order of first
// appearance, files in their order.
struct SourceGroup {
    TargetKind kind;
    std::vector<std::string> paths;
};
std::vector<SourceGroup> group_sources(const std::vector<std::string>& sources, bool textTargetNamed);

// The row of items named by text: the row text (case ignored), its first word (case
// ignored, when that picks one row) or its position. nullopt with *error otherwise.
std::optional<int> find_row(const std::vector<std::string>& items, const std::string& text, std::string* error);

struct TargetChoice {
    TargetListState list;
    std::string error;
};

// The row of kind's list named by to; without to, the stored default (formatOut).
TargetChoice choose_target(TargetKind kind, const std::optional<std::string>& to, uint32_t formatOut,
                           const ChosenTargets& chosen = {});

// Whether to names a row of the text targets.
bool names_text_target(const std::optional<std::string>& to);

// Image rows for which a single target can be made (DCX, GIF, MNG, MPG, PDF, TIF).
bool allows_single_target(const TargetListState& list);

}  // namespace tram::cli
