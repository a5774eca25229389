#pragma once
// Sound operations of libTmlevel.so: resampling, channel count, silence trimmed at the
// ends and loudness normalised to a target (EBU R128 integrated loudness, with a true-peak
// ceiling), from any sound FFmpeg decodes to a PCM WAV work file.
#include <string>
#include <vector>

namespace tmlevel {

struct Operations {
    int rate = 0;      // samples per second; 0 keeps the source's
    int channels = 0;  // 1 to 8; 0 keeps the source's
    bool trimSilence = false;
    double silenceDb = -50.0;  // what counts as silence at the ends, dBFS
    bool loudness = false;
    double targetLufs = -16.0;
    double truePeakDb = -1.0;  // ceiling of the result, dBTP
    // Album mode: the gain measured over the album, in dB, used in place of the file's own.
    bool useGain = false;
    double gainDb = 0.0;
    bool sixteenBits = false;  // for encoders that read 16-bit sound only
};

struct Result {
    bool ok = false;
    std::string error;
    int rate = 0, channels = 0, bits = 0;
    double seconds = 0;  // length written
    // With loudness: what was measured and done (integrated loudness in LUFS, gain in dB,
    // true peak in dBTP).
    double sourceLufs = 0, gainDb = 0, lufs = 0, truePeakDb = 0;
    bool limited = false;  // the ceiling took peaks down
};

// Decodes source, applies ops in the order rate, channels, trim, loudness, and writes a
// little-endian PCM WAV (16 bits, 24 for sources of more than 16) to wavPath.
Result process(const std::string& source, const std::string& wavPath, const Operations& ops);

struct AlbumLoudness {
    bool ok = false;
    std::string error;
    double lufs = 0;  // integrated loudness of the files together
    int files = 0;    // how many were measured
};
// The integrated loudness of sources taken as one programme (after the same rate, channel
// and trim operations). Sources that hold no decodable sound are left out; threads: at
// most this many files decoded at once.
AlbumLoudness album_loudness(const std::vector<std::string>& sources, const Operations& ops, int threads);

}  // namespace tmlevel
