#include "convert/route_sound.h"

#include "convert/paths.h"
#include "convert/route_sound_args.h"
#include "convert/route_text.h"

namespace tram {
namespace {

const SessionOptions& session_of(const BatchState& state) {
    static const SessionOptions kNone;
    return state.session ? *state.session : kNone;
}

// The companions' contract: the output file is what counts.
RouteOutcome outcome(bool succeeded, const std::string& target, const SoundCompanions& companions,
                     const char* library) {
    if (succeeded && paths::is_file(target))
        return {RouteStatus::Written, companions.lastWarning(), companions.lastDropped()};
    std::string why = companions.lastError();
    return RouteOutcome::failed(why.empty() ? std::string(library) + " could not convert it" : why);
}

void move_file_bar(BatchHost& host, int percent) {
    if (ProgressDialog* p = host.progress()) p->command(kCmdFileProgress, percent);
}

// Camera sound: first to a mu-law work file in the batch's temporary folder, then as any
// other sound file (convert: the second step on the work file, true when it wrote).
template <typename Convert>
RouteOutcome two_step_sound(SoundCompanions& c, const BatchState& state, BatchHost& host, const BatchFile& file,
                            Convert convert) {
    std::string work = paths::join(state.tempFolder, paths::base_name(file.currentSource) + ".ul");
    if (c.j6sToUl(file.currentSource, work) != 0 || !paths::is_file(work))
        return RouteOutcome::failed("its camera sound could not be decoded");
    move_file_bar(host, 40);
    bool ok = convert(work);
    move_file_bar(host, 100);
    paths::remove_file(work);
    return outcome(ok, file.target, c, "Tmsound");
}

}  // namespace

RouteFn sound_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        if (file.sourceCode == kModSourceCode) {
            bool ok = c.modToMidi(settings.root.installPath, file.currentSource, file.target) == 0;
            return outcome(ok, file.target, c, "Tmsound");
        }
        if (file.sourceCode == kJ6sSourceCode)
            return two_step_sound(c, state, host, file, [&](const std::string& work) {
                ArgVector args = sound_convert_args(work, file.target);
                return c.convertSound(args) == 0;
            });
        ArgVector args = sound_convert_args(file.currentSource, file.target);
        return outcome(c.convertSound(args) == 0, file.target, c, "Tmsound");
    };
}

RouteFn encoded_sound_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        const tmsound::EncodeOptions options = sound_encode_options(settings);
        if (file.sourceCode == kJ6sSourceCode)
            return two_step_sound(c, state, host, file, [&](const std::string& work) {
                return c.encodeSound(nullptr, work, file.target, options) == 0;
            });
        const bool ok = c.encodeSound(host.progress(), file.currentSource, file.target, options) == 0;
        return outcome(ok, file.target, c, "Tmsound");
    };
}

RouteFn mpeg_audio_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        // The driver has named the target "<target folder>/<display base>.wav".
        ArgVector args = wav_decode_args(settings.wav, session_of(state), file.target, file.displaySource);
        if (c.toWav(host.progress(), args) != 0 || !paths::is_file(file.target))
            return outcome(false, file.target, c, "Tmaudio");
        // The decoder writes no tags: the source's follow in a step of their own. The WAV
        // stands without them when they cannot be written, and the outcome says so.
        if (c.carryTags(file.currentSource, file.target) != 0)
            return RouteOutcome{RouteStatus::Written, "its tags could not be carried: " + c.lastError(), {}};
        return outcome(true, file.target, c, "Tmaudio");
    };
}

RouteFn mp3_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        ArgVector args = mp3_encode_args(settings.mp3, session_of(state), file.currentSource, file.target);
        // No window of our own stands for the MainDialog; the encoder reports on the bar.
        bool ok = c.encodeMp3(nullptr, host.progress(), args) != 0;
        if (!ok) host.closeProgress();  // the encoder's failure closes the ProgressDialog
        return outcome(ok, file.target, c, "Tmmp3");
    };
}

void register_sound_routes(RouteTable& table) {
    SoundCompanions& c = real_sound_companions();
    table.set(8, 12, "MPEG audio decoding", mpeg_audio_route(c));
    table.set(8, kAnySourceRoute, "Tmsound", sound_route(c));
    table.set(kEncodedSoundTarget, kAnySourceRoute, "Tmsound encoders", encoded_sound_route(c));
    table.set(11, 11, "Tmtext", text_route(c));
    table.set(13, kAnySourceRoute, "Tmmp3", mp3_route(c));
}

}  // namespace tram
