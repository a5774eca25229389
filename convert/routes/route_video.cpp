#include "convert/routes/route_video.h"

#include <algorithm>
#include <utility>

#include "convert/engine/paths.h"
#include "convert/routes/route_video_args.h"

namespace tram {
namespace {

RouteOutcome failed(const std::string& why, const char* fallback) {
    return RouteOutcome::failed(why.empty() ? fallback : why);
}

// The decoder writes its frames into the folder it is given. They go to the batch's own
// temporary folder rather than the target folder, where "Tramorine0000.ppm" and the like
// may be the user's files: the frames are deleted once converted.
std::string frame_folder(const BatchState& state, const BatchFile& file) {
    return state.tempFolder.empty() ? paths::folder_of(file.target) : state.tempFolder;
}

// Single-target mode: the frames become the SelectionList and the imaging library writes
// the one target from them; the batch ends after this file.
RouteOutcome one_target_from_frames(VideoCompanions& c, BatchState& state, const Settings& settings, BatchHost& host,
                                    const BatchFile& file, const std::string& folder, int frames) {
    // Frames beyond what the SelectionList holds are left out of the film.
    int kept = std::min(frames, SelectionList::kCapacity);
    state.selection.paths.clear();
    for (int m = 0; m < kept; ++m) state.selection.paths.push_back(decoded_frame_path(folder, m));
    const WriteResult result =
        c.imaging(state, settings, host, file.targetFolder, state.selection.paths[0], file.target);
    for (int m = 0; m < frames; ++m) paths::remove_file(decoded_frame_path(folder, m));
    state.selection.paths.resize(1);
    if (result.ok && paths::is_file(file.target)) return RouteOutcome::written();
    return failed(result.error, "the film's frames could not be written as one target");
}

// One target per frame, "<target base>%04d<extension>" beside the target.
RouteOutcome target_per_frame(VideoCompanions& c, BatchState& state, const Settings& settings, BatchHost& host,
                              const BatchFile& file, const std::string& folder, int frames) {
    int notWritten = 0;
    std::string lastWhy;
    // Each frame's target is named here: with the extract-all flag the imaging library
    // would number it again.
    const bool extractAll = std::exchange(state.extractAll, false);
    for (int m = 0; m < frames; ++m) {
        std::string frame = decoded_frame_path(folder, m);
        std::string target = frame_target_path(file.target, m);
        const WriteResult one = c.imaging(state, settings, host, file.targetFolder, frame, target);
        if (!one.ok || !paths::is_file(target)) {
            ++notWritten;
            lastWhy = one.error;
        }
        paths::remove_file(frame);
        if (ProgressDialog* p = host.progress()) {
            p->setText(kCtlProgressFrame, frame_display_name(file.target, m));
            p->command(kCmdFileProgress, m);
        }
    }
    state.extractAll = extractAll;
    if (notWritten == 0) return RouteOutcome::written();
    std::string why = std::to_string(notWritten) + " of its " + std::to_string(frames) + " frames could not be written";
    return RouteOutcome::failed(lastWhy.empty() ? why : why + ": " + lastWhy);
}

}  // namespace

RouteFn mpeg_video_route(VideoCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        std::string folder = frame_folder(state, file);
        const CountResult decoded = c.decodeMpeg(file.currentSource, folder, host.progress());
        const int frames = decoded.count;
        if (frames <= 0) return failed(decoded.error, "no picture could be decoded from it");
        if (ProgressDialog* p = host.progress()) {
            p->setFileBarRange(frames);
            p->command(kCmdFileProgress, 0);
        }
        if (state.singleTarget) return one_target_from_frames(c, state, settings, host, file, folder, frames);
        return target_per_frame(c, state, settings, host, file, folder, frames);
    };
}

RouteFn avi_route(VideoCompanions& c) {
    return [&c](BatchState&, Settings& settings, BatchHost&, BatchFile& file) {
        if (settings.mpegAvi.audio_only) {
            std::string wav = avi_soundtrack_path(file.targetFolder, file.currentSource);
            const WriteResult r = c.aviSoundtrack(file.currentSource, wav);
            if (r.ok && paths::is_file(wav)) return RouteOutcome{RouteStatus::Written, r.error};
            return failed(r.error, "Tmavi could not write its soundtrack");
        }
        const WriteResult r = c.aviToMpeg(file.currentSource, file.target, avi_to_mpeg_options(settings.mpegAvi));
        if (r.ok && paths::is_file(file.target)) return RouteOutcome{RouteStatus::Written, r.error};
        return failed(r.error, "Tmavi could not convert it");
    };
}

void register_video_routes(RouteTable& table) {
    VideoCompanions& c = real_video_companions();
    table.set(TargetRoute::Imaging, SourceRoute::MpegVideo, "MPEG video decoding", mpeg_video_route(c));
    table.set(TargetRoute::Avi, kAnySourceRoute, "Tmavi", avi_route(c));
}

}  // namespace tram
