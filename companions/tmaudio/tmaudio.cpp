// MPEG audio (layers I to III, and DALET Layer II sound files) to 16-bit PCM WAV
// with libmpg123, at the asked rate and channel mode.
#include "tmaudio/tmaudio.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_target.h"
#include "tmaudio/frame_sync.h"

namespace tmaudio {
namespace {

// Why the decoding failed, in the result's words.
struct Failure {
    std::string why;
};

bool fail(Failure& f, const std::string& why) {
    f.why = "mpg123: " + why;
    return false;
}

using Options = WavRequest;

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr long kScanLimit = 4L << 20;

bool library_ready() {
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

Handle make_decoder(const Options& o) {
    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) return h;
    // Setting the flags replaces the library's own, gapless decoding among them.
    long flags = MPG123_QUIET | MPG123_GAPLESS;
    if (o.channels == Channels::Left) flags |= MPG123_MONO_LEFT;
    if (o.channels == Channels::Right) flags |= MPG123_MONO_RIGHT;
    if (o.channels == Channels::Mix) flags |= MPG123_MONO_MIX;
    if (o.channels == Channels::Stereo) flags |= MPG123_FORCE_STEREO;
    mpg123_param(h.get(), MPG123_FLAGS, flags, 0);
    // DALET files carry their own header before the first frame: search as far as needed.
    mpg123_param(h.get(), MPG123_RESYNC_LIMIT, -1, 0);
    if (o.rate) mpg123_param(h.get(), MPG123_FORCE_RATE, o.rate, 0);
    // "-k" keeps the stream's own channels: either count is accepted.
    int channels = o.channels == Channels::Stereo   ? MPG123_STEREO
                   : o.channels == Channels::Source ? MPG123_MONO | MPG123_STEREO
                                                    : MPG123_MONO;
    mpg123_format_none(h.get());
    if (o.rate) {
        mpg123_format(h.get(), o.rate, channels, MPG123_ENC_SIGNED_16);
    } else {
        const long* rates;
        size_t count;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i) mpg123_format(h.get(), rates[i], channels, MPG123_ENC_SIGNED_16);
    }
    return h;
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}

// The canonical 44-byte header of 16-bit PCM.
bool write_header(std::FILE* f, long rate, int channels, uint32_t dataBytes) {
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, static_cast<uint16_t>(channels));
    put32(h + 24, static_cast<uint32_t>(rate));
    put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
    put16(h + 32, static_cast<uint16_t>(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    return std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, f) == 44;
}

bool decode(const Options& o, tram::ProgressWindow* progress, Failure& f) {
    if (!library_ready()) return fail(f, "cannot start the decoder");
    File in(std::fopen(o.source.c_str(), "rb"));
    if (!in) return fail(f, "cannot open " + o.source);
    std::fseek(in.get(), 0, SEEK_END);
    long total = std::ftell(in.get());
    std::fseek(in.get(), 0, SEEK_SET);
    // Where the stream begins: junk before it is not fed to the decoder.
    FrameStart start;
    {
        std::vector<unsigned char> head(size_t(std::min<long>(total > 0 ? total : 0, kScanLimit)));
        if (std::fread(head.data(), 1, head.size(), in.get()) != head.size()) return fail(f, "cannot read " + o.source);
        if (!find_stream_start(head.data(), head.size(), start)) start = FrameStart{};
        std::fseek(in.get(), long(start.offset), SEEK_SET);
    }
    Handle h = make_decoder(o);
    if (!h || mpg123_open_feed(h.get()) != MPG123_OK) return fail(f, "cannot start the decoder");
    tram::TempTarget temp(o.wav);
    if (!temp.ok()) return fail(f, "cannot create a file beside " + o.wav);
    File out(std::fopen(temp.path().c_str(), "wb"));
    if (!out || !write_header(out.get(), 0, 1, 0)) return fail(f, "cannot write " + o.wav);

    std::vector<unsigned char> input(1 << 16), pcm(1 << 18);
    long rate = 0, fed = long(start.offset);
    int channels = 0, encoding = 0, lastPercent = -1;
    uint64_t dataBytes = 0;
    bool more = true;
    while (more) {
        size_t n = std::fread(input.data(), 1, input.size(), in.get());
        more = n > 0;
        fed += static_cast<long>(n);
        const unsigned char* feed = n ? input.data() : nullptr;
        int rc;
        do {
            size_t produced = 0;
            rc = mpg123_decode(h.get(), feed, feed ? n : 0, pcm.data(), pcm.size(), &produced);
            feed = nullptr;
            if (rc == MPG123_NEW_FORMAT) mpg123_getformat(h.get(), &rate, &channels, &encoding);
            if (produced && std::fwrite(pcm.data(), 1, produced, out.get()) != produced)
                return fail(f, "cannot write " + o.wav);
            dataBytes += produced;
        } while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT);
        if (rc == MPG123_ERR) return fail(f, std::string(mpg123_strerror(h.get())) + ": " + o.source);
        int percent = total > 0 ? static_cast<int>(fed * 100 / total) : 100;
        if (progress && percent != lastPercent) progress->command(tram::kCmdFileProgress, lastPercent = percent);
    }
    if (!rate || !dataBytes) return fail(f, "no MPEG audio frames in " + o.source);
    if (dataBytes > 0xFFFFFFFFull - 36) return fail(f, "the sound is too long for a WAV file");
    if (!write_header(out.get(), rate, channels, static_cast<uint32_t>(dataBytes)) || std::fclose(out.release()) != 0)
        return fail(f, "cannot write " + o.wav);
    return temp.commit() || fail(f, "cannot rename to " + o.wav);
}

}  // namespace

tram::WriteResult mpeg_audio_to_wav(const WavRequest& request, tram::ProgressWindow* progress) {
    if (request.source.empty() || request.wav.empty()) return tram::WriteResult::failed("mpg123: no source or target");
    if (request.rate < 0) return tram::WriteResult::failed("mpg123: bad sample rate");
    Failure f;
    return decode(request, progress, f) ? tram::WriteResult::written() : tram::WriteResult::failed(f.why);
}

}  // namespace tmaudio
