// Operation 2: a tracker module (read by libxmp) to a Standard MIDI File. The song is
// walked in order, row by row, following speed, tempo, pattern breaks and jumps; each
// module channel becomes one MIDI channel (channel 10 stays for percussion).
#include <xmp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_target.h"
#include "tmsound/instrument_map.h"
#include "tmsound/last_message.h"
#include "tmsound/smf_writer.h"
#include "tmsound/tmsound.h"

namespace tmsound {
namespace {

// libxmp effect numbers (the Protracker ones, plus the S3M speed and tempo).
constexpr int kFxJump = 0x0b, kFxVolume = 0x0c, kFxBreak = 0x0d, kFxExtended = 0x0e, kFxSpeed = 0x0f,
              kFxS3mSpeed = 0xa3, kFxS3mBpm = 0xab;
constexpr int kDrumChannel = 9;
// One MIDI tick per tracker tick: at 24 ticks a quarter, a quarter lasts 24 tracker ticks
// of 2.5/bpm s, so the MIDI tempo is 60,000,000 / bpm microseconds.
constexpr int kTicksPerQuarter = 24;

struct ContextDeleter {
    void operator()(char* ctx) const {
        xmp_context c = ctx;
        xmp_release_module(c);
        xmp_free_context(c);
    }
};

int melodic_channel(int moduleChannel) {
    static constexpr std::array<int, 15> kChannels{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    return kChannels[static_cast<size_t>(moduleChannel) % kChannels.size()];
}

class SongWalker {
public:
    SongWalker(const xmp_module& mod, const InstrumentMap& map) : mod_(mod), map_(map), smf_(kTicksPerQuarter) {
        smf_.set_name(mod.name);
        for (int c = 0; c < mod.chn; ++c) {
            channels_.push_back(Channel{smf_.add_track("Channel " + std::to_string(c + 1))});
        }
    }

    std::string run() {
        int speed = mod_.spd > 0 ? mod_.spd : 6;
        smf_.tempo(0, tempo_for(mod_.bpm > 0 ? mod_.bpm : 125));
        std::set<std::pair<int, int>> visited;
        int order = 0, row = 0;
        uint32_t tick = 0;
        while (order < mod_.len) {
            int patternIndex = mod_.xxo[order];
            if (patternIndex >= mod_.pat) break;  // end-of-song marker
            const xmp_pattern* pattern = mod_.xxp[patternIndex];
            if (row >= pattern->rows) {
                ++order;
                row = 0;
                continue;
            }
            if (!visited.insert({order, row}).second) break;  // the song loops: stop once
            int nextOrder = -1, nextRow = 0;
            bool stop = false;
            for (int c = 0; c < mod_.chn; ++c) {
                const xmp_event& e = event(pattern, c, row);
                for (auto [type, param] : {std::pair<int, int>{e.fxt, e.fxp}, {e.f2t, e.f2p}}) {
                    if (type == kFxSpeed || type == kFxS3mSpeed || type == kFxS3mBpm) {
                        if (param == 0)
                            stop = type == kFxSpeed;
                        else if (type == kFxS3mBpm || (type == kFxSpeed && param >= 0x20))
                            smf_.tempo(tick, tempo_for(param));
                        else
                            speed = param;
                    } else if (type == kFxBreak) {
                        if (nextOrder < 0) nextOrder = order + 1;
                        nextRow = (param >> 4) * 10 + (param & 0x0F);
                    } else if (type == kFxJump) {
                        nextOrder = param;
                        nextRow = 0;
                    }
                }
            }
            for (int c = 0; c < mod_.chn; ++c) play(c, event(pattern, c, row), tick, speed);
            tick += static_cast<uint32_t>(speed);
            if (stop) break;
            if (nextOrder >= 0) {
                order = nextOrder;
                row = nextRow;
            } else {
                ++row;
            }
        }
        for (auto& ch : channels_) end_note(ch, tick);
        return smf_.bytes();
    }

private:
    struct Channel {
        int track;
        int instrument = 0;
        int key = -1, midiChannel = -1;  // the sounding note, if any
    };

    static uint32_t tempo_for(int bpm) { return static_cast<uint32_t>(60000000 / bpm); }

    const xmp_event& event(const xmp_pattern* pattern, int c, int row) const {
        return mod_.xxt[pattern->index[c]]->event[row];
    }

    void end_note(Channel& ch, uint32_t tick) {
        if (ch.key < 0) return;
        smf_.note_off(ch.track, tick, ch.midiChannel, ch.key);
        ch.key = -1;
    }

    int velocity(const xmp_event& e, int instrument) const {
        int volume = 64;
        if (instrument >= 1 && instrument <= mod_.ins && mod_.xxi[instrument - 1].nsm > 0)
            volume = mod_.xxi[instrument - 1].sub[0].vol;
        if (e.vol) volume = e.vol - 1;
        if (e.fxt == kFxVolume) volume = e.fxp;
        return std::max(1, std::min(127, volume * 127 / 64));
    }

    void play(int c, const xmp_event& e, uint32_t rowTick, int speed) {
        Channel& ch = channels_[static_cast<size_t>(c)];
        if (e.ins) ch.instrument = e.ins;
        uint32_t tick = rowTick;
        bool extended = e.fxt == kFxExtended;
        if (extended && (e.fxp >> 4) == 0xD) tick += std::min(e.fxp & 0x0F, speed - 1);  // note delay
        if (e.note == XMP_KEY_OFF || e.note == XMP_KEY_CUT || e.note == XMP_KEY_FADE) {
            end_note(ch, tick);
        } else if (e.note >= 1 && e.note <= 128) {
            end_note(ch, tick);
            start_note(ch, c, e, tick);
        }
        if (e.fxt == kFxVolume && e.fxp == 0) end_note(ch, tick);
        if (extended && (e.fxp >> 4) == 0xC) end_note(ch, rowTick + std::min(e.fxp & 0x0F, speed));
    }

    void start_note(Channel& ch, int c, const xmp_event& e, uint32_t tick) {
        std::string name;
        if (ch.instrument >= 1 && ch.instrument <= mod_.ins) name = mod_.xxi[ch.instrument - 1].name;
        MidiSound sound = map_.sound_for(ch.instrument, name);
        int midiChannel = sound.drum ? kDrumChannel : melodic_channel(c);
        int key = sound.drum ? sound.value : e.note - 1;  // libxmp's note 61 (ProTracker C-2) is middle C
        if (key < 0 || key > 127) return;
        if (!sound.drum && programs_[static_cast<size_t>(midiChannel)] != sound.value) {
            smf_.program(ch.track, tick, midiChannel, sound.value);
            programs_[static_cast<size_t>(midiChannel)] = sound.value;
        }
        smf_.note_on(ch.track, tick, midiChannel, key, velocity(e, ch.instrument));
        ch.key = key;
        ch.midiChannel = midiChannel;
    }

    const xmp_module& mod_;
    const InstrumentMap& map_;
    SmfWriter smf_;
    std::vector<Channel> channels_;
    std::array<int, 16> programs_ = [] {
        std::array<int, 16> a;
        a.fill(-1);
        return a;
    }();
};

// TakeTracker names its 1- to 3-channel modules "TDZ1".."TDZ3" where others write "1CHN".."3CHN";
// the layout is the same, but libxmp's MOD loader knows only the second form.
bool load_take_tracker(xmp_context ctx, const char* modPath) {
    constexpr size_t kTagOffset = 1080;
    std::ifstream in(modPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kTagOffset + 4 || bytes.compare(kTagOffset, 3, "TDZ") != 0) return false;
    char channels = bytes[kTagOffset + 3];
    if (channels < '1' || channels > '3') return false;
    bytes.replace(kTagOffset, 4, std::string{channels} + "CHN");
    return xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) == 0;
}

// The 15-instrument Soundtracker layout: title, 15 sample headers of 30 bytes, song length,
// a byte of tempo or restart, 128 orders, then patterns of 64 rows of 4 cells of 4 bytes
// and the samples; no tag anywhere. libxmp's test of this layout refuses what collections
// hold in numbers: names with bytes after their end or control bytes in them, orders past
// the song's end naming patterns that are not there, and files cut inside the sample data
// (which MIDI does not need). Such a module is made whole here,
// and only one that this layout describes in every other byte: orders and sample headers
// in range, every pattern there, every cell naming one of the 15 samples or none.
constexpr size_t kStHeader = 600, kStPattern = 1024, kStSamples = 15;

void clean_name(std::string& bytes, size_t at, size_t length) {
    bool ended = false;
    for (size_t i = at; i < at + length; ++i) {
        char& c = bytes[i];
        if (c == '\0') ended = true;
        if (ended)
            c = '\0';
        else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = ' ';
    }
}

bool repair_fifteen_instruments(std::string& bytes) {
    if (bytes.size() < kStHeader + kStPattern) return false;
    auto u8 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    auto u16 = [&](size_t at) { return u8(at) << 8 | u8(at + 1); };
    const unsigned length = u8(470);
    if (length == 0 || length > 128) return false;
    unsigned patterns = 0, played = 0;
    for (size_t i = 0; i < 128; ++i) {
        if (u8(472 + i) > 127) return false;
        patterns = std::max(patterns, u8(472 + i) + 1);
        if (i < length) played = std::max(played, u8(472 + i) + 1);
    }
    // Orders past the song's end may be left over from another song and name patterns the
    // file does not hold; they are never played, so they are dropped.
    if (bytes.size() < kStHeader + size_t(patterns) * kStPattern) {
        for (size_t i = length; i < 128; ++i)
            if (u8(472 + i) >= played) bytes[472 + i] = '\0';
        patterns = played;
    }
    const size_t samplesAt = kStHeader + size_t(patterns) * kStPattern;
    if (bytes.size() < samplesAt) return false;  // cut inside the song itself
    size_t sampleBytes = 0;
    for (size_t i = 0; i < kStSamples; ++i) {
        const size_t h = 20 + 30 * i;
        if (u16(h + 22) > 0x8000 || u8(h + 24) > 15 || u8(h + 25) > 64 || u16(h + 28) > 0x8000) return false;
        sampleBytes += 2 * size_t(u16(h + 22));
    }
    for (size_t cell = kStHeader; cell < samplesAt; cell += 4)
        if (u8(cell) >> 4) return false;  // a sample number beyond 15
    clean_name(bytes, 0, 20);
    for (size_t i = 0; i < kStSamples; ++i) {
        const size_t h = 20 + 30 * i;
        clean_name(bytes, h, 22);
        // A loop that starts beyond its sample (or in an empty one) is no loop.
        const unsigned size = u16(h + 22);
        if (size == 0 || (u16(h + 26) >> 1) >= size) {
            bytes[h + 26] = bytes[h + 27] = bytes[h + 28] = '\0';
            bytes[h + 29] = '\1';
        }
    }
    if (bytes.size() < samplesAt + sampleBytes) bytes.resize(samplesAt + sampleBytes, '\0');
    return true;
}

bool load_fifteen_instruments(xmp_context ctx, const char* modPath) {
    std::ifstream in(modPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!repair_fifteen_instruments(bytes)) return false;
    return xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) == 0;
}

}  // namespace

tram::WriteResult mod_to_midi(const std::string& installFolder, const std::string& mod, const std::string& midiPath) {
    using tram::WriteResult;
    auto failed = [](std::string why) { return WriteResult::failed(std::move(why)); };
    if (mod.empty() || midiPath.empty()) return failed("Tmsound: the call needs a module and a MIDI path");
    const char* modPath = mod.c_str();
    std::unique_ptr<char, ContextDeleter> ctx(xmp_create_context());
    if (!ctx) return failed("out of memory");
    const int loaded = xmp_load_module(ctx.get(), modPath);
    if (loaded != 0 && !load_take_tracker(ctx.get(), modPath) && !load_fifteen_instruments(ctx.get(), modPath)) {
        if (loaded == -XMP_ERROR_FORMAT) return failed("it is no tracker module that Tramorine can read");
        if (loaded == -XMP_ERROR_SYSTEM) return failed(std::string("cannot read ") + modPath);
        return failed("the module is damaged or truncated (it cannot be loaded)");
    }
    xmp_module_info info{};
    xmp_get_module_info(ctx.get(), &info);
    if (!info.mod || info.mod->chn <= 0) return failed("the module has no channels");
    InstrumentMap map = InstrumentMap::load(installFolder);
    std::string midi = SongWalker(*info.mod, map).run();

    std::string why;
    return tram::write_whole_file(midiPath.c_str(), midi, &why) ? WriteResult::written() : failed(why);
}

}  // namespace tmsound
