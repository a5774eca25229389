#include "mainwindow/button_rules.h"

#include <algorithm>
#include <array>

namespace tram {
namespace {


bool mpeg_pressed(int target, int source) {
    return target == kMpegTargetPosition && source != kAviSourceFilter;
}

ToolbarState start_up(TargetKind kind, int target, int source) {
    ToolbarState s;  // all disabled first
    switch (kind) {
        case TargetKind::Image:
            s.configureEnabled = is_options_position(target);
            s.singleEnabled = is_multi_image_position(target);
            s.singlePressed = mpeg_pressed(target, source);
            s.sourceOptionsEnabled = source == kHpglSourceFilter;
            break;
        case TargetKind::SoundWithMp3: s.configureEnabled = target == kMp3TargetPosition; break;
        case TargetKind::WavOnly: s.configureEnabled = true; break;
        default: break;
    }
    return s;
}

ToolbarState into_group(TargetKind kind, int target, int source, ToolbarState s) {
    switch (kind) {
        case TargetKind::Image:
            s.configureEnabled = is_options_position(target);
            if (is_multi_image_position(target)) s.singleEnabled = true;
            if (mpeg_pressed(target, source)) s.singlePressed = true;
            s.sourceOptionsEnabled = source == kHpglSourceFilter;
            break;
        case TargetKind::WavOnly: s.configureEnabled = true; break;
        case TargetKind::SoundWithMp3: s.configureEnabled = target == kMp3TargetPosition; break;
        default: s.configureEnabled = false; break;  // sound, MIDI only, text
    }
    return s;
}

ToolbarState within_image(int source, int formatOut, ToolbarState s) {
    if (source != kHpglSourceFilter) s.singlePressed = mpeg_pressed(formatOut, source);
    s.sourceOptionsEnabled = source == kHpglSourceFilter;
    return s;
}

ToolbarState picked(TargetKind kind, int position, ToolbarState s) {
    switch (kind) {
        case TargetKind::Image:
            s.configureEnabled = is_options_position(position);
            s.singleEnabled = is_multi_image_position(position);
            break;
        case TargetKind::SoundWithMp3: s.configureEnabled = position == kMp3TargetPosition; break;
        case TargetKind::WavOnly: s.configureEnabled = true; break;
        default: break;  // text, sound, MIDI only: unchanged
    }
    return s;
}

}  // namespace

bool is_options_position(int position) {
    return has_options(position);
}

bool is_multi_image_position(int position) {
    return holds_many_sources(position);
}

ToolbarState apply_button_rules(RuleEvent event, TargetKind kind, int target, int source,
                                int formatOut, ToolbarState current) {
    switch (event) {
        case RuleEvent::StartUp: return start_up(kind, target, source);
        case RuleEvent::SourceIntoGroup: return into_group(kind, target, source, current);
        case RuleEvent::SourceWithinImage: return within_image(source, formatOut, current);
        case RuleEvent::TargetPicked: return picked(kind, target, current);
    }
    return current;
}

}  // namespace tram
