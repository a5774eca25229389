#pragma once
// Interleaved float samples in memory, and the steps that shape them.
#include <cstdint>
#include <string>
#include <vector>

namespace tmlevel {

struct Sound {
    int rate = 0;
    int channels = 0;
    int bits = 16;               // precision the source carried, for the written file
    std::vector<float> samples;  // interleaved, full scale 1.0
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// The first sound stream of path, resampled to rate (0: as stored). false with why.
bool decode(const std::string& path, int rate, Sound& out, std::string& why);
// Mixes to channels: to one, the mean of all; from one, copies; else the first ones, the
// missing ones repeating the source's in turn.
void set_channels(Sound& sound, int channels);
// Removes the frames at both ends whose every sample is below thresholdDb (dBFS).
void trim_silence(Sound& sound, double thresholdDb);
// Multiplies by gain and brings sample peaks under ceiling (linear) with a 5 ms look-ahead
// and a 50 ms release. true when any gain reduction was needed.
bool gain_and_limit(const std::vector<float>& in, int channels, int rate, float gain, float ceiling,
                    std::vector<float>& out);
// Writes sound as a PCM WAV of its bits (16 or 24). false with why.
bool write_wav(const std::string& path, const Sound& sound, std::string& why);

}  // namespace tmlevel
