#include "convert/routes/route_sound.h"

#include "convert/engine/paths.h"
#include "convert/routes/route_sound_args.h"
#include "convert/routes/route_text.h"
#include "convert/routes/sound_ops_route.h"

namespace tram {
namespace {

const SessionOptions& session_of(const BatchState& state) {
    static const SessionOptions kNone;
    return state.session ? *state.session : kNone;
}

void move_file_bar(BatchHost& host, int percent) {
    if (ProgressDialog* p = host.progress()) p->command(kCmdFileProgress, percent);
}

// Camera sound: first to a mu-law work file in the batch's temporary folder, then as any
// other sound file (convert: the second step on the work file, its outcome).
template <typename Convert>
RouteOutcome two_step_sound(SoundCompanions& c, const BatchState& state, BatchHost& host, const BatchFile& file,
                            Convert convert) {
    std::string work = paths::join(state.tempFolder, paths::base_name(file.currentSource) + ".ul");
    if (!c.j6sToUl(file.currentSource, work) || !paths::is_file(work))
        return RouteOutcome::failed("its camera sound could not be decoded");
    move_file_bar(host, 40);
    RouteOutcome result = convert(work);
    move_file_bar(host, 100);
    paths::remove_file(work);
    return result;
}

// A typed sound call's result: written when the target is there, with what it left behind.
RouteOutcome sound_outcome(const tmsound::SoundResult& r, const std::string& target,
                           const char* failure = "Tmsound could not encode it") {
    if (r.ok && paths::is_file(target)) return {RouteStatus::Written, r.warning, r.dropped};
    return RouteOutcome::failed(r.error.empty() ? failure : r.error);
}

}  // namespace

constexpr const char* kNotConverted = "Tmsound could not convert it";

RouteFn sound_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        if (file.sourceCode == source_code(FormatId::Mod)) {
            const WriteResult r = c.modToMidi(settings.root.installPath, file.currentSource, file.target);
            if (r && paths::is_file(file.target)) return RouteOutcome{RouteStatus::Written, {}, {}};
            return RouteOutcome::failed(r.error.empty() ? kNotConverted : r.error);
        }
        if (file.sourceCode == source_code(FormatId::J6s))
            return two_step_sound(c, state, host, file, [&](const std::string& work) {
                return sound_outcome(c.convertSound({work, file.target}), file.target, kNotConverted);
            });
        return sound_outcome(c.convertSound({file.currentSource, file.target}), file.target, kNotConverted);
    };
}

RouteFn encoded_sound_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        const tmsound::EncodeOptions options = sound_encode_options(settings);
        if (file.sourceCode == source_code(FormatId::J6s))
            return two_step_sound(c, state, host, file, [&](const std::string& work) {
                return sound_outcome(c.encodeSound(nullptr, work, file.target, options), file.target);
            });
        return sound_outcome(c.encodeSound(host.progress(), file.currentSource, file.target, options), file.target);
    };
}

RouteFn mpeg_audio_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        // The driver has named the target "<target folder>/<display base>.wav".
        const WriteResult r = c.toWav(
            host.progress(), wav_decode_request(settings.wav, session_of(state), file.target, file.displaySource));
        if (!r.ok || !paths::is_file(file.target))
            return RouteOutcome::failed(r.error.empty() ? "Tmaudio could not convert it" : r.error);
        // The decoder writes no tags: the source's follow in a step of their own. The WAV
        // stands without them when they cannot be written, and the outcome says so.
        tmsound::SoundResult tags = c.carryTags(file.currentSource, file.target);
        if (!tags.ok) return RouteOutcome{RouteStatus::Written, "its tags could not be carried: " + tags.error, {}};
        return RouteOutcome{RouteStatus::Written, {}, std::move(tags.dropped)};
    };
}

RouteFn mp3_route(SoundCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        const tmmp3::Mp3Result r = c.encodeMp3(
            host.progress(), mp3_encode_request(settings.mp3, session_of(state), file.currentSource, file.target));
        if (!r) host.closeProgress();  // the encoder's failure closes the ProgressDialog
        if (r && paths::is_file(file.target)) return RouteOutcome{RouteStatus::Written, r.warning, r.dropped};
        return RouteOutcome::failed(r.error.empty() ? "Tmmp3 could not convert it" : r.error);
    };
}

void register_sound_routes(RouteTable& table) {
    SoundCompanions& c = real_sound_companions();
    table.set(TargetRoute::Sound, SourceRoute::MpegAudio, "MPEG audio decoding",
              with_sound_operations(mpeg_audio_route(c), SoundStep::After));
    table.set(TargetRoute::Sound, kAnySourceRoute, "Tmsound", with_sound_operations(sound_route(c), SoundStep::Before));
    table.set(TargetRoute::SoundCodec, kAnySourceRoute, "Tmsound encoders",
              with_sound_operations(encoded_sound_route(c), SoundStep::Before));
    table.set(TargetRoute::Text, SourceRoute::Text, "Tmtext", text_route(c));
    table.set(TargetRoute::Mp3, kAnySourceRoute, "Tmmp3", with_sound_operations(mp3_route(c), SoundStep::Before, true));
}

}  // namespace tram
