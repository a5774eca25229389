#pragma once
// The rules that keep ConfigureButton (107), SingleTargetButton (1129) and
// SourceOptionsButton (1212) in step with the source type and the target.
#include "catalogue/format_lists.h"

namespace tram {

struct ToolbarState {
    bool configureEnabled = false;
    bool singleEnabled = false;
    bool singlePressed = false;
    bool sourceOptionsEnabled = false;
    bool operator==(const ToolbarState&) const = default;
};

enum class RuleEvent {
    StartUp,            // target = formatOut, source = formatIn + 1
    SourceIntoGroup,    // the source type moved into another TargetList group
    SourceWithinImage,  // the source type changed inside the image group (no refill)
    TargetPicked,       // the user picked a target; target = the picked position
};

// Image TargetList positions with an options dialog / that can hold several images.
bool is_options_position(int position);
bool is_multi_image_position(int position);

inline constexpr int kMpegTargetPosition = list_position(FormatId::Mpg);
inline constexpr int kMp3TargetPosition = 7;
inline constexpr int kAviSourceFilter = 11;         // 1-based
inline constexpr int kHpglSourceFilter = 50;        // 1-based
inline constexpr int kCameraRawSourceFilter = 171;  // 1-based: "Camera raw - ..."
// The source types whose reading has options (the Source file options button).
constexpr bool has_source_options(int source) {
    return source == kHpglSourceFilter || source == kCameraRawSourceFilter;
}

// The button states after the event. kind: the TargetList kind after it; target: formatOut
// or the picked position; source: the 1-based source filter index; formatOut: the setting.
ToolbarState apply_button_rules(RuleEvent event, TargetKind kind, int target, int source, int formatOut,
                                ToolbarState current);

}  // namespace tram
