#pragma once
// Test-side reader of written films and sounds, straight on libavformat/libavcodec, so
// the video companions' outputs are checked by the library's own demuxers and decoders.
// Also a runner for the ffmpeg program, which makes fixtures no companion writes.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// By its relative path: tests of other folders include this header without the support
// library's include folder.
#include "../../support/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

extern char** environ;

namespace avtest {

struct StreamInfo {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;
    int width = 0, height = 0;
    int sampleRate = 0, channels = 0;
    int frames = 0;       // decoded video frames
    int64_t samples = 0;  // decoded audio samples per channel
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
};

struct Probe {
    bool opened = false;
    std::string format;  // short name of the demuxer
    std::vector<StreamInfo> streams;
    const StreamInfo* first(AVMediaType type) const {
        for (const auto& s : streams)
            if (s.type == type) return &s;
        return nullptr;
    }
    int count(AVMediaType type) const {
        int n = 0;
        for (const auto& s : streams) n += s.type == type;
        return n;
    }
};

// Opens the file and decodes every audio and video packet.
inline Probe probe(const std::string& path) {
    Probe result;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return result;
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        return result;
    }
    result.opened = true;
    result.format = ctx->iformat->name;
    std::vector<AVCodecContext*> decoders(ctx->nb_streams, nullptr);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVCodecParameters* par = ctx->streams[i]->codecpar;
        StreamInfo info;
        info.type = par->codec_type;
        info.codec = avcodec_get_name(par->codec_id);
        info.width = par->width;
        info.height = par->height;
        info.sampleRate = par->sample_rate;
        info.channels = par->ch_layout.nb_channels;
        info.fieldOrder = par->field_order;
        result.streams.push_back(info);
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec || (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)) continue;
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, par);
        if (avcodec_open2(dec, codec, nullptr) < 0) {
            avcodec_free_context(&dec);
            continue;
        }
        decoders[i] = dec;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&](unsigned i) {
        while (avcodec_receive_frame(decoders[i], frame) >= 0) {
            if (result.streams[i].type == AVMEDIA_TYPE_VIDEO)
                ++result.streams[i].frames;
            else
                result.streams[i].samples += frame->nb_samples;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ctx, pkt) >= 0) {
        unsigned i = static_cast<unsigned>(pkt->stream_index);
        if (i < decoders.size() && decoders[i] && avcodec_send_packet(decoders[i], pkt) >= 0) drain(i);
        av_packet_unref(pkt);
    }
    for (unsigned i = 0; i < decoders.size(); ++i) {
        if (!decoders[i]) continue;
        avcodec_send_packet(decoders[i], nullptr);
        drain(i);
        avcodec_free_context(&decoders[i]);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return result;
}

// Channel 0 of the first audio stream, decoded, as floats of -1 to 1.
inline std::vector<float> decode_channel0(const std::string& path) {
    std::vector<float> out;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return out;
    const AVCodec* codec = nullptr;
    int index = avformat_find_stream_info(ctx, nullptr) < 0
                    ? -1
                    : av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* dec = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (dec) avcodec_parameters_to_context(dec, ctx->streams[index]->codecpar);
    if (!dec || avcodec_open2(dec, codec, nullptr) < 0) {
        avcodec_free_context(&dec);
        avformat_close_input(&ctx);
        return out;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            const uint8_t* d = frame->extended_data[0];
            int stride =
                av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) ? 1 : frame->ch_layout.nb_channels;
            for (int i = 0; i < frame->nb_samples; ++i) {
                int j = i * stride;
                switch (frame->format) {
                    case AV_SAMPLE_FMT_S16:
                    case AV_SAMPLE_FMT_S16P:
                        out.push_back(reinterpret_cast<const int16_t*>(d)[j] / 32768.0f);
                        break;
                    case AV_SAMPLE_FMT_FLT:
                    case AV_SAMPLE_FMT_FLTP:
                        out.push_back(reinterpret_cast<const float*>(d)[j]);
                        break;
                    case AV_SAMPLE_FMT_U8:
                    case AV_SAMPLE_FMT_U8P:
                        out.push_back((d[j] - 128) / 128.0f);
                        break;
                    default:
                        break;
                }
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) >= 0) drain();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(dec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ctx);
    return out;
}

// Signal-to-noise ratio in dB of b against a, at the best shift of b by up to maxShift
// samples, over the middle of the signals.
inline double snr_db(const std::vector<float>& a, const std::vector<float>& b, int maxShift) {
    size_t n = std::min(a.size(), b.size());
    if (n < static_cast<size_t>(4 * maxShift)) return -1000;
    size_t from = static_cast<size_t>(2 * maxShift), to = n - static_cast<size_t>(2 * maxShift);
    double best = -1000;
    for (int shift = -maxShift; shift <= maxShift; ++shift) {
        double signal = 0, noise = 0;
        for (size_t i = from; i < to; ++i) {
            double x = a[i], y = b[static_cast<size_t>(static_cast<long>(i) + shift)];
            signal += x * x;
            noise += (x - y) * (x - y);
        }
        if (noise == 0) return 1000;  // the very signal
        best = std::max(best, 10 * std::log10(signal / noise));
    }
    return best;
}

// Runs ffmpeg quietly with the arguments, under a time limit; true on exit code 0.
inline bool run_ffmpeg(std::vector<std::string> args, int seconds = 120) {
    std::vector<std::string> full = {
        "timeout", std::to_string(seconds), "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "timeout", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Width and height of a P6 file, {0, 0} when it is not one.
// A P6 picture of maxval 255: its size and RGB bytes; w = 0 when it is none.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

inline Picture read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Picture pic;
    int w = 0, h = 0, maxval = 0;
    // Comment lines may stand between the fields.
    auto field = [&](int& v) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        return static_cast<bool>(in >> v);
    };
    if (!(in >> magic) || magic != "P6" || !field(w) || !field(h) || !field(maxval) || maxval != 255) return pic;
    in.get();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())) || in.peek() != EOF)
        return pic;
    pic.w = w;
    pic.h = h;
    pic.rgb = std::move(rgb);
    return pic;
}

inline std::pair<int, int> ppm_size(const std::string& path) {
    Picture pic = read_ppm(path);
    return {pic.w, pic.h};
}

// The film's pictures in order as the ffmpeg program decodes them (written to work first).
inline std::vector<Picture> decoded_pictures(const std::string& film, const std::filesystem::path& work) {
    std::filesystem::create_directories(work);
    std::vector<Picture> pictures;
    // Every decoded picture once: no frames duplicated or dropped to a constant rate.
    if (!run_ffmpeg({"-i", film, "-fps_mode", "passthrough", "-f", "image2", "-pix_fmt", "rgb24",
                     (work / "decoded%05d.ppm").string()}))
        return pictures;
    for (int i = 1;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "decoded%05d.ppm", i);
        if (!std::filesystem::exists(work / name)) break;
        pictures.push_back(read_ppm((work / name).string()));
    }
    return pictures;
}

// Peak signal-to-noise ratio in dB of b against a over the area both cover (a codec may
// pad the size to its blocks); 100 for equal pictures, -1 when either is empty.
inline double psnr_db(const Picture& a, const Picture& b) {
    const int w = std::min(a.w, b.w), h = std::min(a.h, b.h);
    if (w <= 0 || h <= 0) return -1;
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            const double d = double(a.rgb[size_t(y) * size_t(a.w) * 3 + size_t(x)]) -
                             double(b.rgb[size_t(y) * size_t(b.w) * 3 + size_t(x)]);
            sum += d * d;
        }
    const double mse = sum / (double(w) * h * 3);
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

using tram::test::fresh_folder;

// Names of the files in a folder, sorted.
inline std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace avtest
