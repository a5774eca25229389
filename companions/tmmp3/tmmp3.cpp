// A sound file to MP3 with LAME. The source's own tags come across as ID3 version 2.4 (and version 1 unless
// not asked otherwise), each typed tag in place of the source's field.
#include "tmmp3/tmmp3.h"

#include <lame/lame.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_target.h"
#include "tmmp3/wav_reader.h"
#include "tmtags/tmtags.h"

namespace tmmp3 {
namespace {

std::string& last_message() {
    static std::string message;
    return message;
}

std::string& warning_message() {
    static std::string message;
    return message;
}

std::vector<std::string>& dropped_fields() {
    static std::vector<std::string> fields;
    return fields;
}

// "1.13 of 2.00 seconds" for a file cut after its header was written.
std::string cut_text(const WavReader& wav) {
    char text[96];
    std::snprintf(text, sizeof text, "the sound data ends early (%.2f of %.2f seconds)",
                  double(wav.frames()) / wav.rate(), double(wav.promised()) / wav.rate());
    return text;
}

bool fail(const std::string& why) {
    last_message() = "mp3: " + why;
    return false;
}

// A write of the target that failed, in the user's words ("the disk is full").
bool write_failed(const std::string& target, int error) {
    return fail("cannot write " + target + ": " + tram::write_failure_text(error ? error : EIO));
}

using Options = Mp3Request;

struct LameDeleter {
    void operator()(lame_global_flags* g) const {
        if (g) lame_close(g);
    }
};
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

bool configure(lame_global_flags* gf, const Options& o, const WavReader& wav) {
    lame_set_num_samples(gf, static_cast<unsigned long>(wav.frames()));
    lame_set_in_samplerate(gf, wav.rate());
    lame_set_num_channels(gf, wav.channels());
    if (o.outRateKhz > 0) lame_set_out_samplerate(gf, static_cast<int>(o.outRateKhz * 1000 + 0.5));
    if (o.mono) lame_set_mode(gf, MONO);  // "-a": a stereo source is mixed down
    lame_set_brate(gf, o.bitrate);
    lame_set_VBR(gf, vbr_off);
    if (o.highQuality) lame_set_quality(gf, 2);
    lame_set_bWriteVbrTag(gf, o.disableTag ? 0 : 1);
    return lame_init_params(gf) >= 0 || fail("LAME refuses these settings");
}

// The source's tags with the typed ones over them, into the written stream.
bool carry_tags(const Options& o, const std::string& written) {
    tmtags::Tags source, typed;
    std::string why;
    if (!tmtags::read_tags(o.source, source, why)) source = {};  // a source without readable tags has none
    typed.title = o.title;
    typed.artist = o.artist;
    typed.album = o.album;
    typed.comment = o.comment;
    const tmtags::Tags tags = tmtags::merged(source, typed);
    if (tags.empty()) return true;
    tmtags::WriteOptions options;
    options.id3v1 = o.id3v1;
    const tmtags::WriteResult result = tmtags::write_tags(written, o.target, tags, options);
    if (!result.ok) return fail(result.error);
    dropped_fields() = result.dropped;
    return true;
}

bool encode_file(const Options& o, tram::ProgressWindow* bar) {
    WavReader wav;
    if (!wav.open(o.source.c_str())) return fail(wav.error() + ": " + o.source);
    std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
    if (!gf || !configure(gf.get(), o, wav)) return false;
    tram::TempTarget temp(o.target);
    if (!temp.ok()) return fail("cannot create a file beside " + o.target);
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(temp.path().c_str(), "w+b"));
    if (!out) return fail("cannot write " + o.target);

    constexpr size_t kFrames = 8192;
    std::vector<int> pcm;
    std::vector<unsigned char> mp3(kFrames * 5 / 4 + 7200);
    uint64_t done = 0;
    int lastPercent = -1;
    while (size_t got = wav.read(pcm, kFrames)) {
        int n = wav.channels() == 2
                    ? lame_encode_buffer_interleaved_int(gf.get(), pcm.data(), int(got), mp3.data(), int(mp3.size()))
                    : lame_encode_buffer_int(gf.get(), pcm.data(), pcm.data(), int(got), mp3.data(), int(mp3.size()));
        if (n < 0) return fail("LAME cannot encode this sound (error " + std::to_string(n) + ")");
        if (std::fwrite(mp3.data(), 1, size_t(n), out.get()) != size_t(n)) return write_failed(o.target, errno);
        done += got;
        int percent = wav.frames() ? int(done * 100 / wav.frames()) : 100;
        if (bar && percent != lastPercent) bar->command(tram::kCmdFileProgress, lastPercent = percent);
    }
    if (done < wav.frames()) return fail("the sound data ends early: " + o.source);
    int n = lame_encode_flush(gf.get(), mp3.data(), int(mp3.size()));
    if (n < 0) return fail("LAME cannot encode this sound (error " + std::to_string(n) + ")");
    if (std::fwrite(mp3.data(), 1, size_t(n), out.get()) != size_t(n)) return write_failed(o.target, errno);
    // The encoder's closing tag goes back to the start of the file through a seek, which
    // flushes the buffer: a write lost there leaves only the stream's error flag, and the
    // later flush may succeed. Both are checked before the file is taken as whole.
    errno = 0;
    if (!o.disableTag) lame_mp3_tags_fid(gf.get(), out.get());
    if (std::ferror(out.get())) return write_failed(o.target, errno);
    if (std::fflush(out.get()) != 0) return write_failed(o.target, errno);
    if (std::ferror(out.get())) return write_failed(o.target, errno);
    if (std::fclose(out.release()) != 0) return write_failed(o.target, errno);
    if (!carry_tags(o, temp.path())) return false;
    if (!temp.commit()) return write_failed(o.target, temp.error());
    if (wav.promised() > wav.frames()) warning_message() = cut_text(wav);
    return true;
}

}  // namespace

Mp3Result encode(const Mp3Request& request, tram::ProgressWindow* fileBar) {
    last_message().clear();
    warning_message().clear();
    dropped_fields().clear();
    Mp3Result result;
    result.ok = request.source.empty() || request.target.empty() ? fail("missing path") : encode_file(request, fileBar);
    if (result.ok) {
        result.dropped = std::move(dropped_fields());
        result.warning = std::move(warning_message());
    } else {
        result.error = std::move(last_message());
    }
    last_message().clear();  // the reason travels with the result alone
    warning_message().clear();
    dropped_fields().clear();
    return result;
}

}  // namespace tmmp3
