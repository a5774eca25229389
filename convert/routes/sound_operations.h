#pragma once
// What a batch does to sound on its way to a sound target (rate, channels, silence at the
// ends, loudness), and what the loudness step measured for one file. Plain values: they
// cross to the workers and into the reports.
#include <string>

namespace tram {

struct SoundOperations {
    int rate = 0;      // samples per second, 0: the source's
    int channels = 0;  // 1 to 8, 0: the source's
    bool trimSilence = false;
    float silenceDb = -50.0f;
    bool loudness = false;
    float targetLufs = -16.0f;
    float truePeakDb = -1.0f;
    bool album = false;  // one gain for the whole selection, measured before the first file
    // Set by the batch before its first file in album mode: the gain every file gets.
    bool albumMeasured = false;
    float albumGainDb = 0.0f;
    std::string albumError;  // why the album could not be measured

    bool any() const { return rate > 0 || channels > 0 || trimSilence || loudness; }
};

// The loudness step's account of one file.
struct SoundLevels {
    bool measured = false;
    float sourceLufs = 0, gainDb = 0, lufs = 0, truePeakDb = 0;
    bool limited = false;
};

// Parsers shared by the command line and the window: "" when the text is good, else why.
// "-16" or "-16:album" (LUFS, -70 to -5).
std::string parse_loudness(const std::string& text, SoundOperations& ops);
// dBTP, -9 to 0.
std::string parse_true_peak(const std::string& text, SoundOperations& ops);
// 8000 to 192000.
std::string parse_rate(const std::string& text, SoundOperations& ops);
// 1 to 8.
std::string parse_channels(const std::string& text, SoundOperations& ops);
// dBFS, -90 to -20.
std::string parse_silence(const std::string& text, SoundOperations& ops);

// What the operations do, in words ("loudness -16 LUFS (album), true peak -1 dBTP, 48000 Hz").
std::string describe(const SoundOperations& ops);

}  // namespace tram
