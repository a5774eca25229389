#include "tmsound/sound_formats.h"

#include <array>

#include "common/paths.h"

namespace tmsound {
namespace {

constexpr double kHeaderlessRate = 8000;

// Formats whose handler limits rate or channels (HCOM, TXW, WVE, SMP, SNDR, SNDT, CDR)
// need no entry here: the handler announces the limit and convert_sound converts to it.
constexpr std::array<SoundFormat, 23> kFormats{{
    {"8svx", "8svx", 0, false, 0, 0},
    {"aiff", "aiff", 0, false, 0, 0},
    {"al", "al", 0, false, kHeaderlessRate, 1},
    {"au", "au", 0, false, 0, 0},
    {"cdr", "cdr", 0, false, 0, 0},
    {"hcom", "hcom", 0, false, 0, 0},
    {"maud", "maud", 0, false, 0, 0},
    {"raw", "raw", 16, true, kHeaderlessRate, 1},
    {"sb", "sb", 0, false, kHeaderlessRate, 1},
    {"sf", "sf", 0, false, 0, 0},
    {"smp", "smp", 0, false, 0, 0},
    // "Raw unsigned PCM data": 8-bit unsigned without a header (SoX alone would take
    // ".snd" for a Sun header).
    {"snd", "ub", 0, false, kHeaderlessRate, 1},
    {"sndr", "sndr", 0, false, 0, 0},
    {"sndt", "sndt", 0, false, 0, 0},
    {"sw", "sw", 0, false, kHeaderlessRate, 1},
    {"txw", "txw", 0, false, 0, 0},
    {"ub", "ub", 0, false, kHeaderlessRate, 1},
    {"ul", "ul", 0, false, kHeaderlessRate, 1},
    {"uw", "uw", 0, false, kHeaderlessRate, 1},
    {"voc", "voc", 0, false, 0, 0},
    {"wav", "wav", 0, false, 0, 0},
    {"wve", "wve", 0, false, 0, 0},
    {"mid", nullptr, 0, false, 0, 0},  // written by mod_to_midi only
}};

}  // namespace

const SoundFormat* sound_format_for(const std::string& path) {
    std::string ext = tram::paths::lower_suffix(path);
    if (ext.rfind("aif", 0) == 0) ext = "aiff";
    for (const auto& format : kFormats)
        if (ext == format.extension) return format.soxType ? &format : nullptr;
    return nullptr;
}

}  // namespace tmsound
