// toWAV: MPEG audio (layers I to III, and DALET Layer II sound files) to 16-bit PCM WAV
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

std::string& last_message() {
    static std::string message;
    return message;
}

bool fail(const std::string& why) {
    last_message() = "mpg123: " + why;
    return false;
}

enum class Channels { Mix, Stereo, Left, Right, Source };

struct Options {
    long bitrate = 0;  // accepted; PCM output has no bit rate of its own
    long rate = 0;     // 0 = the stream's own rate
    Channels channels = Channels::Mix;
    std::string output, source;
};

bool parse(int argc, char** argv, Options& o) {
    if (!argv) return fail("no arguments");
    bool stereo = false, left = false, right = false, source = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
        bool hasValue = i + 1 < argc && argv[i + 1];
        if (a == "-b" && hasValue) o.bitrate = std::atol(argv[++i]);
        else if (a == "-s" && hasValue) o.rate = std::atol(argv[++i]);
        else if (a == "-c") stereo = true;
        else if (a == "-l") left = true;
        else if (a == "-r") right = true;
        else if (a == "-k") source = true;
        else if (a == "-p" && i + 2 < argc && argv[i + 1] && argv[i + 2]) {
            o.output = argv[++i];
            o.source = argv[++i];
        } else return fail("unknown switch " + a);
    }
    if (o.output.empty()) return fail("no \"-p\" output and source");
    if (o.rate < 0) return fail("bad sample rate");
    // One channel wins over stereo: the dialog sets only one of them.
    o.channels = left     ? Channels::Left
                 : right  ? Channels::Right
                 : stereo ? Channels::Stereo
                 : source ? Channels::Source
                          : Channels::Mix;
    return true;
}

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        if (h) { mpg123_close(h); mpg123_delete(h); }
    }
};
struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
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

void put32(unsigned char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF; }
void put16(unsigned char* p, uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }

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

bool decode(const Options& o, tram::ProgressWindow* progress) {
    if (!library_ready()) return fail("cannot start the decoder");
    File in(std::fopen(o.source.c_str(), "rb"));
    if (!in) return fail("cannot open " + o.source);
    std::fseek(in.get(), 0, SEEK_END);
    long total = std::ftell(in.get());
    std::fseek(in.get(), 0, SEEK_SET);
    // Where the stream begins: junk before it is not fed to the decoder.
    FrameStart start;
    {
        std::vector<unsigned char> head(size_t(std::min<long>(total > 0 ? total : 0, kScanLimit)));
        if (std::fread(head.data(), 1, head.size(), in.get()) != head.size()) return fail("cannot read " + o.source);
        if (!find_stream_start(head.data(), head.size(), start)) start = FrameStart{};
        std::fseek(in.get(), long(start.offset), SEEK_SET);
    }
    Handle h = make_decoder(o);
    if (!h || mpg123_open_feed(h.get()) != MPG123_OK) return fail("cannot start the decoder");
    tram::TempTarget temp(o.output);
    if (!temp.ok()) return fail("cannot create a file beside " + o.output);
    File out(std::fopen(temp.path().c_str(), "wb"));
    if (!out || !write_header(out.get(), 0, 1, 0)) return fail("cannot write " + o.output);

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
                return fail("cannot write " + o.output);
            dataBytes += produced;
        } while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT);
        if (rc == MPG123_ERR) return fail(std::string(mpg123_strerror(h.get())) + ": " + o.source);
        int percent = total > 0 ? static_cast<int>(fed * 100 / total) : 100;
        if (progress && percent != lastPercent) progress->command(tram::kCmdFileProgress, lastPercent = percent);
    }
    if (!rate || !dataBytes) return fail("no MPEG audio frames in " + o.source);
    if (dataBytes > 0xFFFFFFFFull - 36) return fail("the sound is too long for a WAV file");
    if (!write_header(out.get(), rate, channels, static_cast<uint32_t>(dataBytes)) ||
        std::fclose(out.release()) != 0)
        return fail("cannot write " + o.output);
    return temp.commit() || fail("cannot rename to " + o.output);
}

}  // namespace

const char* last_error() { return last_message().c_str(); }

int toWAV(tram::ProgressWindow* progress, int argc, char** argv) {
    last_message().clear();
    Options options;
    return parse(argc, argv, options) && decode(options, progress) ? 0 : 1;
}

}  // namespace tmaudio
