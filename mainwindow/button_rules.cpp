#include "mainwindow/button_rules.h"

#include <algorithm>
#include <array>

namespace tram {
namespace {

// Whether the sound list item at this position has an options dialog: MP3 and the
// compressed formats (every item of the MPEG-audio list has one).
bool sound_options_position(TargetKind kind, int position) {
    if (kind == TargetKind::WavOnly) return true;
    int at = 0;
    for (const Format& f : kFormats) {
        const bool listed = f.list == TargetKind::Sound || (kind == TargetKind::SoundWithMp3 && f.list == kind);
        if (!listed) continue;
        if (at++ == position) return f.writer == TargetRoute::SoundCodec || f.list == TargetKind::SoundWithMp3;
    }
    return false;
}

bool mpeg_pressed(int target, int source) { return target == kMpegTargetPosition && source != kAviSourceFilter; }

ToolbarState start_up(TargetKind kind, int target, int source) {
    ToolbarState s;  // all disabled first
    switch (kind) {
        case TargetKind::Image:
            s.configureEnabled = is_options_position(target);
            s.singleEnabled = is_multi_image_position(target);
            s.singlePressed = mpeg_pressed(target, source);
            s.sourceOptionsEnabled = has_source_options(source);
            break;
        case TargetKind::Sound:
        case TargetKind::SoundWithMp3:
        case TargetKind::WavOnly:
            s.configureEnabled = sound_options_position(kind, target);
            break;
        default:
            break;
    }
    return s;
}

ToolbarState into_group(TargetKind kind, int target, int source, ToolbarState s) {
    switch (kind) {
        case TargetKind::Image:
            s.configureEnabled = is_options_position(target);
            if (is_multi_image_position(target)) s.singleEnabled = true;
            if (mpeg_pressed(target, source)) s.singlePressed = true;
            s.sourceOptionsEnabled = has_source_options(source);
            break;
        case TargetKind::Sound:
        case TargetKind::SoundWithMp3:
        case TargetKind::WavOnly:
            s.configureEnabled = sound_options_position(kind, target);
            break;
        default:
            s.configureEnabled = false;
            break;  // MIDI only, text
    }
    return s;
}

ToolbarState within_image(int source, int formatOut, ToolbarState s) {
    if (source != kHpglSourceFilter) s.singlePressed = mpeg_pressed(formatOut, source);
    s.sourceOptionsEnabled = has_source_options(source);
    return s;
}

ToolbarState picked(TargetKind kind, int position, ToolbarState s) {
    switch (kind) {
        case TargetKind::Image:
            s.configureEnabled = is_options_position(position);
            s.singleEnabled = is_multi_image_position(position);
            break;
        case TargetKind::Sound:
        case TargetKind::SoundWithMp3:
        case TargetKind::WavOnly:
            s.configureEnabled = sound_options_position(kind, position);
            break;
        default:
            break;  // text, MIDI only: unchanged
    }
    return s;
}

}  // namespace

bool is_options_position(int position) { return has_options(position); }

bool is_multi_image_position(int position) { return holds_many_sources(position); }

ToolbarState apply_button_rules(RuleEvent event, TargetKind kind, int target, int source, int formatOut,
                                ToolbarState current) {
    switch (event) {
        case RuleEvent::StartUp:
            return start_up(kind, target, source);
        case RuleEvent::SourceIntoGroup:
            return into_group(kind, target, source, current);
        case RuleEvent::SourceWithinImage:
            return within_image(source, formatOut, current);
        case RuleEvent::TargetPicked:
            return picked(kind, target, current);
    }
    return current;
}

}  // namespace tram
