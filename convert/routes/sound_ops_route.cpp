#include "convert/routes/sound_ops_route.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "companions/common/temp_target.h"
#include "convert/engine/pool.h"
#include "convert/routes/media_companions.h"
#include "convert/routes/route_sound_args.h"
#include "convert/routes/route_sound_companions.h"

namespace tram {
namespace {

tmlevel::Operations companion_ops(const SoundOperations& ops, bool sixteenBits) {
    tmlevel::Operations o;
    o.rate = ops.rate;
    o.channels = ops.channels;
    o.trimSilence = ops.trimSilence;
    o.silenceDb = ops.silenceDb;
    o.loudness = ops.loudness;
    o.targetLufs = ops.targetLufs;
    o.truePeakDb = ops.truePeakDb;
    o.useGain = ops.album;
    o.gainDb = ops.albumGainDb;
    o.sixteenBits = sixteenBits;
    return o;
}

// Sound files whose header says what they hold, which FFmpeg reads as the sound route
// does. Others (headerless samples whose rate and encoding the extension gives, formats of
// SoX alone) are read by the sound route's own companion into a WAV work file first.
bool read_by_ffmpeg(const std::string& path) {
    static const char* const kExtensions[] = {"wav", "wave", "aif",  "aiff", "aifc", "mp3", "mp2", "mpa", "flac",
                                              "ogg", "oga",  "opus", "m4a",  "au",   "voc", "w64", "caf"};
    const std::string ext = paths::lower_extension(path);
    for (const char* e : kExtensions)
        if (ext == std::string(".") + e) return true;
    return false;
}

class RealSoundOperator final : public SoundOperator {
public:
    bool process(const std::string& source, const std::string& wav, const SoundOperations& ops, bool sixteenBits,
                 SoundLevels& levels, std::string& why) override {
        const MediaCompanions* m = media_companions(&why);
        if (!m) return false;
        std::string input = source;
        const std::string read = wav + ".source.wav";
        if (!read_by_ffmpeg(source)) {
            SoundCompanions& sound = real_sound_companions();
            const tmsound::SoundResult converted = sound.convertSound({source, read});
            if (!converted || !paths::is_file(read)) {
                paths::remove_file(read);
                why = converted.error.empty() ? "the sound could not be read" : converted.error;
                return false;
            }
            input = read;
        }
        const tmlevel::Result r = m->tmlevel.process(input, wav, companion_ops(ops, sixteenBits));
        if (input == read) paths::remove_file(read);
        if (!r.ok) {
            why = r.error;
            return false;
        }
        if (ops.loudness)
            levels =
                SoundLevels{true, float(r.sourceLufs), float(r.gainDb), float(r.lufs), float(r.truePeakDb), r.limited};
        return true;
    }
    bool albumLoudness(const std::vector<std::string>& sources, const SoundOperations& ops, double& lufs,
                       std::string& why) override {
        const MediaCompanions* m = media_companions(&why);
        if (!m) return false;
        // What FFmpeg cannot read as the route does is measured from WAV work files that
        // the sound route's companion writes (one after another: SoX is not thread-safe).
        std::vector<std::string> measured = sources;
        std::string folder;
        for (std::string& path : measured) {
            if (read_by_ffmpeg(path)) continue;
            if (folder.empty()) {
                std::string pattern = (std::filesystem::temp_directory_path() / "tramorine-album-XXXXXX").string();
                if (!::mkdtemp(pattern.data())) {
                    why = "cannot make a work folder for the album";
                    return false;
                }
                folder = pattern;
            }
            const std::string wav = paths::join(folder, std::to_string(&path - measured.data()) + ".wav");
            if (real_sound_companions().convertSound({path, wav}) && paths::is_file(wav)) path = wav;
        }
        // Each file measured is held whole in memory: a few at once.
        const int threads = std::min(engine::usable_cores(), 4);
        const tmlevel::AlbumLoudness a = m->tmlevel.album_loudness(measured, companion_ops(ops, false), threads);
        if (!folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
        why = a.error;
        lufs = a.lufs;
        return a.ok;
    }
};

const SoundOperations& operations_of(const BatchState& state) {
    static const SoundOperations kNone;
    return state.session ? state.session->sound : kNone;
}

// MOD to MIDI writes notes, not sound; a camera sound goes through a work file of its own.
bool takes_operations(const BatchFile& file) {
    return file.sourceCode != source_code(FormatId::Mod) && file.sourceCode != source_code(FormatId::J6s);
}

bool mp3_rate(int rate) {
    for (int r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        if (r == rate) return true;
    return false;
}

RouteOutcome failed_operations(const std::string& why) {
    return RouteOutcome::failed("the sound operations failed: " + why);
}

}  // namespace

SoundOperator& real_sound_operator() {
    static RealSoundOperator op;
    return op;
}

RouteFn with_sound_operations(RouteFn inner, SoundStep step, bool sixteenBits, SoundOperator& op) {
    return [inner = std::move(inner), step, sixteenBits, &op](BatchState& state, Settings& settings, BatchHost& host,
                                                              BatchFile& file) {
        const SoundOperations& ops = operations_of(state);
        if (!ops.any()) return inner(state, settings, host, file);
        if (!takes_operations(file)) {
            // Written as asked otherwise; the line says what was not done.
            RouteOutcome outcome = inner(state, settings, host, file);
            if (outcome.status == RouteStatus::Written && outcome.reason.empty())
                outcome.reason = file.sourceCode == source_code(FormatId::Mod)
                                     ? "the sound operations do not apply to MIDI notes"
                                     : "the sound operations do not apply to camera sound";
            return outcome;
        }
        if (ops.loudness && ops.album && !ops.albumMeasured)
            return failed_operations(ops.albumError.empty() ? "the album's loudness was not measured" : ops.albumError);
        SoundLevels levels;
        std::string why;
        if (step == SoundStep::Before) {
            const std::string work =
                paths::join(state.tempFolder, paths::base_name(file.currentSource) + ".operated.wav");
            if (!op.process(file.currentSource, work, ops, sixteenBits, levels, why)) {
                paths::remove_file(work);
                return failed_operations(why);
            }
            const std::string source = file.currentSource;
            file.currentSource = work;
            // The MP3 encoder resamples to its own Setting: for this file, the rate asked for.
            Settings local;
            Settings* given = &settings;
            if (sixteenBits && ops.rate > 0) {
                if (!mp3_rate(ops.rate)) {
                    paths::remove_file(work);
                    file.currentSource = source;
                    return failed_operations(
                        "MP3 holds 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or "
                        "48000 samples per second, not " +
                        std::to_string(ops.rate));
                }
                local = settings;
                local.mp3.samplesPerSec = std::bit_cast<uint32_t>(float(ops.rate) / 1000.0f);
                given = &local;
            }
            RouteOutcome outcome = inner(state, *given, host, file);
            file.currentSource = source;
            paths::remove_file(work);
            outcome.sound = levels;
            return outcome;
        }
        RouteOutcome outcome = inner(state, settings, host, file);
        if (outcome.status != RouteStatus::Written || !paths::is_file(file.target)) return outcome;
        // The written WAV is replaced whole or left as the route wrote it: never half done.
        TempTarget temp(file.target, ".wav");
        if (!temp.ok() || !op.process(file.target, temp.path(), ops, sixteenBits, levels, why) || !temp.commit()) {
            if (why.empty()) why = temp.failure();
            paths::remove_file(file.target);
            return failed_operations(why);
        }
        outcome.sound = levels;
        return outcome;
    };
}

void measure_album(SoundOperations& ops, const std::vector<std::string>& sources, SoundOperator& op) {
    if (!ops.loudness || !ops.album || ops.albumMeasured) return;
    double lufs = 0;
    std::string why;
    if (!op.albumLoudness(sources, ops, lufs, why) || !std::isfinite(lufs)) {
        ops.albumError = why.empty() ? "the album's loudness could not be measured" : why;
        return;
    }
    ops.albumMeasured = true;
    ops.albumGainDb = float(ops.targetLufs - lufs);
    ops.albumError.clear();
}

}  // namespace tram
