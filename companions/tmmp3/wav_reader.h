#pragma once
// A RIFF WAVE reader for the encoder: integer PCM of 8 to 32 bits and 32-bit float, plain
// or in the extensible header; samples come out interleaved as full-scale 32-bit integers.
// Other codings (mu-law, A-law, ADPCM ...) and other kinds of file (FLAC, Ogg, M4A, AIFF)
// are decoded by FFmpeg into a work file first.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tmmp3 {

class WavReader {
public:
    // false with error() set when the file is not a WAV that the reader handles.
    bool open(const char* path);
    ~WavReader();

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    uint64_t frames() const { return frames_; }
    // The frames the header promises (frames() when it gives no length): more than frames()
    // when the file was cut.
    uint64_t promised() const { return promised_; }
    // Reads up to maxFrames frames into out (frames * channels values); 0 at the end.
    size_t read(std::vector<int>& out, size_t maxFrames);
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why);
    bool open_decoded(const char* path);
    std::FILE* file_ = nullptr;
    int rate_ = 0, channels_ = 0, bits_ = 0;
    bool float_ = false;
    bool decoded_ = false;
    bool notWav_ = false;  // the source is another kind of sound file
    unsigned tag_ = 0;     // the format tag of a coding read through FFmpeg  // reading FFmpeg's PCM work file
    uint64_t frames_ = 0, left_ = 0, promised_ = 0;
    std::vector<unsigned char> raw_;
    std::string error_;
};

}  // namespace tmmp3
