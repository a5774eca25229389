#include "convert/routes/sound_operations.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tram {
namespace {

// The whole text as a number, or false.
bool number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

std::string range_error(const char* what, const std::string& text, const char* range) {
    return std::string(what) + " takes " + range + ", not \"" + text + "\"";
}

}  // namespace

std::string parse_loudness(const std::string& text, SoundOperations& ops) {
    std::string level = text;
    bool album = false;
    if (auto colon = text.find(':'); colon != std::string::npos) {
        const std::string mode = text.substr(colon + 1);
        if (mode != "album" && mode != "track")
            return "--loudness takes LUFS[:album] or LUFS[:track], not \"" + text + "\"";
        album = mode == "album";
        level = text.substr(0, colon);
    }
    double lufs = 0;
    if (!number(level, lufs) || lufs < -70 || lufs > -5)
        return range_error("--loudness", text,
                           "a target in LUFS from -70 to -5, then :album for one gain over the selection");
    ops.loudness = true;
    ops.targetLufs = float(lufs);
    ops.album = album;
    return {};
}

std::string parse_true_peak(const std::string& text, SoundOperations& ops) {
    double db = 0;
    if (!number(text, db) || db < -9 || db > 0)
        return range_error("--true-peak", text, "a ceiling in dBTP from -9 to 0");
    ops.truePeakDb = float(db);
    return {};
}

std::string parse_rate(const std::string& text, SoundOperations& ops) {
    double rate = 0;
    if (!number(text, rate) || rate != std::floor(rate) || rate < 8000 || rate > 192000)
        return range_error("--resample", text, "a rate in Hz from 8000 to 192000");
    ops.rate = int(rate);
    return {};
}

std::string parse_channels(const std::string& text, SoundOperations& ops) {
    double n = 0;
    if (!number(text, n) || n != std::floor(n) || n < 1 || n > 8) return range_error("--channels", text, "1 to 8");
    ops.channels = int(n);
    return {};
}

std::string parse_silence(const std::string& text, SoundOperations& ops) {
    double db = 0;
    if (!number(text, db) || db < -90 || db > -20)
        return range_error("--trim-silence", text, "a level in dBFS from -90 to -20");
    ops.trimSilence = true;
    ops.silenceDb = float(db);
    return {};
}

std::string describe(const SoundOperations& ops) {
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    char buffer[96];
    if (ops.rate > 0) add(std::to_string(ops.rate) + " Hz");
    if (ops.channels == 1)
        add("mono");
    else if (ops.channels == 2)
        add("stereo");
    else if (ops.channels > 2)
        add(std::to_string(ops.channels) + " channels");
    if (ops.trimSilence) {
        std::snprintf(buffer, sizeof buffer, "silence below %g dBFS trimmed", double(ops.silenceDb));
        add(buffer);
    }
    if (ops.loudness) {
        std::snprintf(buffer, sizeof buffer, "loudness %g LUFS%s, true peak %g dBTP", double(ops.targetLufs),
                      ops.album ? " (album)" : "", double(ops.truePeakDb));
        add(buffer);
    }
    return text;
}

}  // namespace tram
