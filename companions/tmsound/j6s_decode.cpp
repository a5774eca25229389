// Operation 4: the sound of a Ricoh DC-1/DC-2 camera (".j6s") to 8 kHz mu-law (".ul").
// The camera stores G.721 ADPCM (4 bits a sample, 32 kbit/s, 8 kHz mono) after the DSC
// header of the JEIDA memory-card format; libavcodec's G.726 decoder at 32 kbit/s decodes
// it, and each sample is companded to G.711 mu-law.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_target.h"
#include "tmsound/tmsound.h"

namespace tmsound {
namespace {

constexpr size_t kDscHeaderBytes = 172;  // the same header the camera's ".j6i" pictures carry
constexpr int kRate = 8000;

// G.711 mu-law of a 16-bit linear sample.
unsigned char mu_law(int sample) {
    constexpr int kBias = 0x84, kClip = 32635;
    int sign = sample < 0 ? 0x80 : 0;
    if (sample < 0) sample = -sample;
    if (sample > kClip) sample = kClip;
    sample += kBias;
    int exponent = 7;
    for (int mask = 0x4000; !(sample & mask) && exponent > 0; mask >>= 1) --exponent;
    int mantissa = (sample >> (exponent + 3)) & 0x0F;
    return static_cast<unsigned char>(~(sign | (exponent << 4) | mantissa));
}

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

bool take_frames(AVCodecContext* ctx, AVFrame* frame, std::string& out) {
    int rc;
    while ((rc = avcodec_receive_frame(ctx, frame)) == 0) {
        const auto* samples = reinterpret_cast<const int16_t*>(frame->data[0]);
        for (int i = 0; i < frame->nb_samples; ++i) out += static_cast<char>(mu_law(samples[i]));
    }
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}

bool decode_adpcm(const std::string& adpcm, std::string& ulaw) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_G726);
    if (!codec) return false;
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!ctx || !frame || !packet) return false;
    ctx->sample_rate = kRate;
    av_channel_layout_default(&ctx->ch_layout, 1);
    ctx->bits_per_coded_sample = 4;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0 || ctx->sample_fmt != AV_SAMPLE_FMT_S16) return false;
    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < adpcm.size(); at += kChunk) {
        size_t n = std::min(kChunk, adpcm.size() - at);
        if (av_new_packet(packet.get(), static_cast<int>(n)) < 0) return false;
        std::copy_n(adpcm.data() + at, n, packet->data);
        int rc = avcodec_send_packet(ctx.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0 || !take_frames(ctx.get(), frame.get(), ulaw)) return false;
    }
    avcodec_send_packet(ctx.get(), nullptr);
    return take_frames(ctx.get(), frame.get(), ulaw);
}

}  // namespace

tram::WriteResult j6s_to_ul(const std::string& j6s, const std::string& ul) {
    using tram::WriteResult;
    if (j6s.empty() || ul.empty()) return WriteResult::failed("Tmsound: the call needs two paths");
    std::ifstream in(j6s, std::ios::binary);
    if (!in) return WriteResult::failed("cannot open " + j6s);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() <= kDscHeaderBytes) return WriteResult::failed("the camera sound holds no sound data");
    std::string ulaw;
    if (!decode_adpcm(bytes.substr(kDscHeaderBytes), ulaw) || ulaw.empty())
        return WriteResult::failed("the camera sound cannot be decoded");
    std::string why;
    return tram::write_whole_file(ul.c_str(), ulaw, &why) ? WriteResult::written() : WriteResult::failed(why);
}

}  // namespace tmsound
