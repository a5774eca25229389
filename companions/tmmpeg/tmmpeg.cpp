// MPEG encoding of numbered PPM frames, configured by an MPEG-2 encoder parameter file,
// with libavcodec's mpeg1video or mpeg2video encoder.
#include "tmmpeg/tmmpeg.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/paths.h"
#include "common/temp_target.h"
#include "tmmpeg/avkit.h"
#include "tmmpeg/mpeg_params.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace tmmpeg {
namespace {

constexpr const char* kName = "Tmmpeg";

// frame_rate_code of the MPEG video sequence header, index = code.
constexpr AVRational kFrameRates[] = {
    {0, 1}, {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1},
};

// MPEG-1 pel aspect ratios (pixel height over width), index = aspect_ratio_information.
constexpr double kMpeg1PelAspect[] = {
    0, 1.0, 0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935, 0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015,
};

// MPEG-2 display aspect ratios, index = aspect_ratio_information (1 = square pixels).
constexpr AVRational kMpeg2DisplayAspect[] = {{0, 1}, {0, 1}, {4, 3}, {16, 9}, {221, 100}};

bool fail(const std::string& message) {
    avkit::report(kName, message);
    return false;
}

bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A quantiser matrix file: 64 values from 1 to 255 in row order. "-" or empty = default.
bool read_matrix(const std::string& path, uint16_t*& matrix, std::string& error) {
    if (path.empty() || path == "-") return true;
    std::string text;
    if (!read_text(path, text)) {
        error = "cannot read the quantiser matrix " + path;
        return false;
    }
    std::istringstream in(text);
    matrix = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
    if (!matrix) return false;
    for (int i = 0; i < 64; ++i) {
        int v = 0;
        if (!(in >> v) || v < 1 || v > 255) {
            error = "quantiser matrix " + path + " needs 64 values from 1 to 255";
            return false;
        }
        matrix[i] = static_cast<uint16_t>(v);
    }
    return true;
}

AVRational sample_aspect(const MpegParams& p, int width, int height) {
    if (p.mpeg1) {
        if (p.aspectCode < 1 || p.aspectCode > 14) return {1, 1};
        return av_d2q(1.0 / kMpeg1PelAspect[p.aspectCode], 10000);
    }
    if (p.aspectCode < 2 || p.aspectCode > 4) return {1, 1};
    AVRational dar = kMpeg2DisplayAspect[p.aspectCode];
    AVRational sar;
    av_reduce(&sar.num, &sar.den, static_cast<int64_t>(dar.num) * height, static_cast<int64_t>(dar.den) * width,
              1 << 30);
    return sar;
}

bool check(const MpegParams& p, std::string& error) {
    int maxSide = p.mpeg1 ? 4095 : 16383;
    if (p.inputFormat != 2)
        error = "only PPM input frames (format 2) are supported";
    else if (p.frameCount < 1)
        error = "the parameter file names no frame";
    else if (p.firstFrame < 0)
        error = "the first frame number is negative";
    else if (p.width < 1 || p.height < 1 || p.width > maxSide || p.height > maxSide)
        error = "picture size " + std::to_string(p.width) + "x" + std::to_string(p.height) + " is out of range";
    else if (p.frameRateCode < 1 || p.frameRateCode > 8)
        error = "frame rate code " + std::to_string(p.frameRateCode) + " is not 1 to 8";
    else if (p.gopSize < 1)
        error = "the group of pictures needs at least one frame";
    else if (p.ipDistance < 1)
        error = "the I/P frame distance must be at least 1";
    else if (p.chromaFormat != 1 && (p.mpeg1 || p.chromaFormat != 2))
        error = "chroma format " + std::to_string(p.chromaFormat) + " is not supported";
    else if (p.bitRate < 0)
        error = "the bit rate is negative";
    else if (frame_name(p.framePattern, 0).empty())
        error = "the frame name pattern needs exactly one number conversion";
    else
        return true;
    return false;
}

bool set_private(AVCodecContext* ctx, const char* name, int64_t value, std::string& error) {
    if (av_opt_set_int(ctx->priv_data, name, value, 0) >= 0) return true;
    error = std::string("encoder option ") + name + " refused";
    return false;
}

// Encoder settings from the parameter file, as far as libavcodec has a matching setting.
// What it has not (field pictures, the reference encoder's reconstruction and statistics
// files, its rate-control start values) falls back to libavcodec's own choice.
avkit::CodecPtr open_encoder(const MpegParams& p, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder(p.mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
    if (!codec) {
        error = "no MPEG video encoder";
        return nullptr;
    }
    avkit::CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) return nullptr;
    AVCodecContext* c = ctx.get();
    c->width = (p.width + 1) & ~1;
    c->height = (p.height + 1) & ~1;
    c->pix_fmt = p.chromaFormat == 2 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    c->framerate = kFrameRates[p.frameRateCode];
    c->time_base = av_inv_q(c->framerate);
    c->sample_aspect_ratio = sample_aspect(p, c->width, c->height);
    c->gop_size = p.gopSize;
    c->max_b_frames = std::min(p.ipDistance - 1, 16);
    c->thread_count = 1;
    if (p.bitRate > 0) {
        // The file's rate becomes the stream's maximum (the rate its header carries),
        // with the average aimed just below it: a constant rate would need more stuffing
        // than libavcodec writes for small pictures.
        c->rc_max_rate = static_cast<int64_t>(p.bitRate);
        c->bit_rate = c->rc_max_rate * 95 / 100;
    }
    if (p.vbvSize > 0) {
        c->rc_buffer_size = std::min(p.vbvSize, p.mpeg1 ? 1023 : 262143) * 16384;
        c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    }
    int meRange = 0;
    for (const auto& m : p.motion) meRange = std::max({meRange, m[2], m[3]});
    if (meRange > 0) c->me_range = meRange;
    if (!read_matrix(p.intraMatrix, c->intra_matrix, error) || !read_matrix(p.interMatrix, c->inter_matrix, error))
        return nullptr;

    if (!p.mpeg1) {
        if (p.lowDelay) {
            c->flags |= AV_CODEC_FLAG_LOW_DELAY;
            c->max_b_frames = 0;
        }
        c->profile = p.chromaFormat == 2 && p.profile != 0 ? 1 /* high */ : p.profile;
        c->level = p.level;
        c->intra_dc_precision = std::clamp(p.intraDcPrecision, 0, 3);
        if (p.colorPrimaries >= 1 && p.colorPrimaries <= 22)
            c->color_primaries = static_cast<AVColorPrimaries>(p.colorPrimaries);
        if (p.transfer >= 1 && p.transfer <= 18) c->color_trc = static_cast<AVColorTransferCharacteristic>(p.transfer);
        if (p.matrix >= 1 && p.matrix <= 14) c->colorspace = static_cast<AVColorSpace>(p.matrix);
        if (!p.progressiveSequence || p.fieldPictures) {
            c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            c->field_order = p.topFieldFirst ? AV_FIELD_TT : AV_FIELD_BB;
        }
        if (p.videoFormat >= 0 && p.videoFormat <= 5 && !set_private(c, "video_format", p.videoFormat, error))
            return nullptr;
        if (p.qscaleType[0]) c->qmax = std::min(c->qmax, 28);  // the non-linear scale's limit
        if (!set_private(c, "non_linear_quant", p.qscaleType[0] != 0, error) ||
            !set_private(c, "intra_vlc", p.intraVlc[0] != 0, error) ||
            !set_private(c, "alternate_scan", p.alternateScan[0] != 0, error))
            return nullptr;
    }
    if (!p.timecode.empty() && av_opt_set(c->priv_data, "gop_timecode", p.timecode.c_str(), 0) < 0) {
        error = "time code " + p.timecode + " is not hh:mm:ss:ff";
        return nullptr;
    }
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        error = "the encoder refused the parameters: " + avkit::error_text(rc);
        return nullptr;
    }
    return ctx;
}

// Elementary streams for the video-only extensions, a program stream otherwise.
const char* muxer_for(const std::string& target, bool mpeg1) {
    std::string ext = tram::paths::lower_extension(target);
    if (ext == ".m1v" || ext == ".m2v" || ext == ".mpv") return mpeg1 ? "mpeg1video" : "mpeg2video";
    return mpeg1 ? "mpeg" : "vob";
}

bool encode(const MpegParams& p, const std::string& target, std::string& error) {
    avkit::CodecPtr enc = open_encoder(p, error);
    if (!enc) return false;
    tram::TempTarget temp(target, tram::paths::lower_extension(target));
    if (!temp.ok()) {
        error = "cannot create a file in the folder of " + target;
        return false;
    }
    avkit::Muxer mux;
    if (!mux.open(temp.path(), muxer_for(target, p.mpeg1), error)) return false;
    int stream = mux.add_stream(enc.get(), error);
    if (stream < 0 || !mux.begin(error)) return false;

    avkit::Scaler scaler(enc->pix_fmt, enc->width, enc->height);
    avkit::PpmImage image;
    for (int i = 0; i < p.frameCount; ++i) {
        std::string name = frame_name(p.framePattern, p.firstFrame + i);
        if (!avkit::read_ppm(name, image, error)) return false;
        const uint8_t* planes[1] = {image.pixels.data()};
        int strides[1] = {image.stride()};
        avkit::FramePtr frame = scaler.convert(planes, strides, image.format(), image.width, image.height);
        if (!frame) {
            error = "cannot convert frame " + name;
            return false;
        }
        frame->pts = i;
        if (!p.mpeg1 && !p.progressiveSequence) {
            frame->interlaced_frame = !p.progressiveFrame;
            frame->top_field_first = p.topFieldFirst;
        }
        if (!mux.encode(stream, frame.get(), error)) return false;
    }
    if (!mux.finish(error)) return false;
    if (!temp.commit()) {
        error = "cannot rename the finished file to " + target;
        return false;
    }
    return true;
}

}  // namespace

tram::WriteResult encode_from_parameters(const std::string& parameterFile, const std::string& target) {
    avkit::Diagnostics diagnostics;
    if (parameterFile.empty() || target.empty()) return tram::WriteResult::failed("Tmmpeg: the call needs two paths");
    std::string text, error;
    MpegParams params;
    if (!read_text(parameterFile.c_str(), text)) {
        fail("cannot read " + parameterFile);
        return tram::WriteResult::failed(diagnostics.message());
    }
    if (!parse_params(text, params, error) || !check(params, error) || !encode(params, target.c_str(), error)) {
        fail(error);
        return tram::WriteResult::failed(diagnostics.message());
    }
    return tram::WriteResult::written();
}

}  // namespace tmmpeg
