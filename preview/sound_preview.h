#pragma once
// What a WAV file holds and a small waveform of it, from its decoded samples.
#include <cstdint>
#include <string>
#include <vector>

namespace tram::preview {

struct SoundSummary {
    std::string encoding;  // "PCM", "float", "u-law", "A-law"
    int rate = 0, channels = 0, bits = 0;
    std::uint64_t frames = 0;
    double duration = 0;  // seconds
    // columns pairs (lowest, highest) over every channel, each in -1..1; fewer pairs
    // when the file has fewer frames than columns.
    std::vector<float> peaks;
};

// Reads the header and streams every sample once. false with *error when the file is no
// WAV this reader decodes (compressed WAV, damaged header).
bool read_wav_summary(const std::string& path, int columns, SoundSummary* out, std::string* error);

}  // namespace tram::preview
