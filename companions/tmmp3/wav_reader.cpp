#include "tmmp3/wav_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/paths.h"
#include "tmmpeg/audio_decode.h"

namespace tmmp3 {
namespace {

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

WavReader::~WavReader() {
    if (file_) std::fclose(file_);
}

bool WavReader::fail(const std::string& why) {
    error_ = why;
    return false;
}

bool WavReader::open(const char* path) {
    file_ = std::fopen(path, "rb");
    if (!file_) return fail(std::string("cannot open ") + path);
    unsigned char head[12];
    if (std::fread(head, 1, 12, file_) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        // FLAC, Ogg, M4A, AIFF ... come through FFmpeg's decoders.
        if (decoded_ || tram::paths::lower_suffix(path) == "wav") return fail("not a RIFF WAVE file");
        notWav_ = true;
        return open_decoded(path);
    }
    bool haveFormat = false;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, file_) == 8) {
        uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > 1024) return fail("bad format chunk");
            unsigned char fmt[1024];
            if (std::fread(fmt, 1, size, file_) != size) return fail("short format chunk");
            uint16_t tag = le16(fmt);
            if (tag == kExtensible && size >= 26) tag = le16(fmt + 24);
            channels_ = le16(fmt + 2);
            rate_ = static_cast<int>(le32(fmt + 4));
            bits_ = le16(fmt + 14);
            float_ = tag == kFloat;
            const bool readable =
                (tag == kPcm && bits_ >= 8 && bits_ <= 32 && bits_ % 8 == 0) || (float_ && bits_ == 32);
            if (!readable && !decoded_) {
                tag_ = tag;
                return open_decoded(path);
            }
            if (!readable) return fail("bad sample format");
            if (channels_ < 1 || channels_ > 2) return fail("only mono and stereo can be encoded");
            if (rate_ <= 0) return fail("bad sample format");
            haveFormat = true;
            if (size & 1) std::fgetc(file_);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return fail("data before format");
            // Streaming writers leave the size at 0xFFFFFFFF: the data runs to the end.
            long here = std::ftell(file_);
            std::fseek(file_, 0, SEEK_END);
            long end = std::ftell(file_);
            std::fseek(file_, here, SEEK_SET);
            uint64_t bytes = std::min<uint64_t>(size, end > here ? uint64_t(end - here) : 0);
            const uint64_t frameBytes = uint64_t(channels_) * (bits_ / 8);
            frames_ = left_ = bytes / frameBytes;
            promised_ = size == 0xFFFFFFFFu ? frames_ : std::max<uint64_t>(frames_, size / frameBytes);
            return true;
        } else if (std::fseek(file_, long(size) + (size & 1), SEEK_CUR) != 0) {
            break;
        }
    }
    return fail("no sound data");
}

// The work file lives in the temporary folder under a private name that goes as soon as it
// is open: nothing is left behind, whatever happens later.
bool WavReader::open_decoded(const char* path) {
    std::fclose(file_);
    file_ = nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string work = tram::paths::join(tmp && *tmp ? tmp : "/tmp", "tmmp3-XXXXXX.wav");
    const int fd = ::mkstemps(work.data(), 4);
    if (fd < 0) return fail("cannot create a work file for the decoded sound");
    ::close(fd);
    std::string why;
    bool ok = avkit::decode_to_wav(path, work, why);
    if (ok) {
        decoded_ = true;
        ok = open(work.c_str());
    } else if (notWav_) {
        error_ = "this sound cannot be decoded (" +
                 (why.empty() ? std::string("FFmpeg's decoders do not read it") : why) + ")";
    } else {
        char coding[64];
        std::snprintf(coding, sizeof coding, "format 0x%04X, %u bits", unsigned(tag_), unsigned(bits_));
        error_ = "this WAV's coding cannot be decoded (" + std::string(coding) + ": " +
                 (why.empty() ? std::string("FFmpeg's decoders do not read it") : why) + ")";
    }
    ::unlink(work.c_str());
    return ok;
}

size_t WavReader::read(std::vector<int>& out, size_t maxFrames) {
    size_t frames = static_cast<size_t>(std::min<uint64_t>(maxFrames, left_));
    size_t bytes = bits_ / 8;
    raw_.resize(frames * channels_ * bytes);
    size_t got = std::fread(raw_.data(), 1, raw_.size(), file_) / (channels_ * bytes);
    left_ = got < frames ? 0 : left_ - got;
    out.resize(got * channels_);
    const unsigned char* p = raw_.data();
    for (size_t i = 0; i < out.size(); ++i, p += bytes) {
        if (float_) {
            float f;
            uint32_t v = le32(p);
            std::memcpy(&f, &v, 4);
            double scaled = std::round(std::fmax(-1.0, std::fmin(1.0, f)) * 2147483647.0);
            out[i] = static_cast<int>(scaled);
        } else if (bytes == 1) {
            out[i] = (int(p[0]) - 128) * (1 << 24);  // 8-bit WAV is unsigned
        } else {
            uint32_t v = 0;
            for (size_t b = 0; b < bytes; ++b) v |= uint32_t(p[b]) << (8 * (4 - bytes + b));
            out[i] = static_cast<int>(v);
        }
    }
    return got;
}

}  // namespace tmmp3
