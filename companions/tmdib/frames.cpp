// AVI films to numbered BMP frames, decoded with libavformat/libavcodec.
#include <climits>
#include <cstring>
#include <string>

#include "common/paths.h"
#include "common/temp_target.h"
#include "tmdib/dib.h"
#include "tmmpeg/avkit.h"

namespace tmdib {
namespace {

std::string temp_prefix() {
    const char* tmp = std::getenv("TMPDIR");
    // A prefix of names inside the folder: the folder and its separator.
    return tram::paths::join(tmp && *tmp ? tmp : "/tmp", "");
}

int split_film(const char* aviPath, const char* prefix, tram::ProgressWindow* progress, int maxFrames, bool* more,
               FrameHandler each, void* context, const avkit::Diagnostics& diagnostics) {
    if (more) *more = false;
    if (!aviPath || maxFrames <= 0) return 0;
    const std::string first = prefix && *prefix ? prefix : temp_prefix();
    avkit::Input input;
    std::string error;
    if (!input.open(aviPath, error, avkit::kFilmDemuxers)) {
        avkit::report("Tmdib", error);
        return 0;
    }
    const int video = input.open_decoder(AVMEDIA_TYPE_VIDEO, error);
    if (video < 0) {
        avkit::report("Tmdib", error.empty() ? "it holds no film that FFmpeg can decode" : error);
        return 0;
    }
    const int64_t expected = input.stream(video)->nb_frames;
    int written = 0, lastPercent = -1;
    bool handlerStopped = false;
    std::unique_ptr<avkit::Scaler> scaler;
    auto sink = [&](int stream, AVFrame* frame) {
        if (stream != video) return true;
        if (written >= maxFrames) {
            if (more) *more = true;
            return false;
        }
        if (!scaler) scaler = std::make_unique<avkit::Scaler>(AV_PIX_FMT_BGRA, frame->width, frame->height);
        avkit::FramePtr bgra = scaler->convert(frame);
        if (!bgra) {
            avkit::report("Tmdib", "a frame of " + std::to_string(frame->width) + " x " +
                                       std::to_string(frame->height) + " pixels could not be converted");
            return false;
        }
        Picture picture{bgra->width, bgra->height, 0, 0, {}};
        picture.pixels.resize(size_t(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* row = bgra->data[0] + size_t(y) * bgra->linesize[0];
            for (int x = 0; x < picture.width; ++x)
                picture.pixels[size_t(y) * picture.width + x] =
                    0xFF000000u | uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
        }
        const std::string name = first + std::to_string(written) + ".bmp";
        if (!tram::write_whole_file(name, bmp_bytes(picture))) {
            avkit::report("Tmdib", "cannot write " + name);
            return false;
        }
        ++written;
        if (each && !each(context, written - 1, expected > 0 && expected < INT_MAX ? int(expected) : 0, name.c_str())) {
            handlerStopped = true;
            return false;
        }
        if (progress) {
            double done = expected > 0 ? double(written) / double(expected) : input.position();
            int percent = int(std::min(1.0, done) * 100);
            if (percent != lastPercent) progress->command(tram::kCmdFileProgress, percent);
            lastPercent = percent;
        }
        return true;
    };
    // Running out of room for more frames is not a failure of the frames written so far.
    const bool read = input.decode_all(sink, avkit::Input::OnBadPacket::Skip, error);
    if (handlerStopped) return written;
    if (!read && !(more && *more) && written == 0 && diagnostics.message().empty()) {
        avkit::report("Tmdib", error.empty() ? "no frame could be decoded" : error);
    } else if (read) {
        // What the film holds and was not written is said, never passed over.
        std::string missing;
        if (input.skipped_packets() > 0)
            missing = std::to_string(input.skipped_packets()) + " damaged pictures could not be decoded";
        if (!input.ended_early().empty())
            missing += (missing.empty() ? "" : "; ") + std::string("the file cannot be read past frame ") +
                       std::to_string(written) + " (" + input.ended_early() + ")";
        else if (const std::string cut = input.cut_short(video, written); !cut.empty())
            missing += (missing.empty() ? "" : "; ") + cut;
        if (!missing.empty())
            avkit::report("Tmdib", missing);
        else if (written == 0)
            avkit::report("Tmdib", "the film holds no picture that could be decoded");
    }
    return written;
}

}  // namespace

FilmFrames film_to_bmp_frames(const FilmRequest& request, tram::ProgressWindow* progress) {
    avkit::Diagnostics diagnostics;
    FilmFrames frames;
    frames.written = split_film(request.film.c_str(), request.prefix.c_str(), progress, request.maxFrames, &frames.more,
                                request.each, request.context, diagnostics);
    frames.error = diagnostics.message();
    return frames;
}

}  // namespace tmdib
