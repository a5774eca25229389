#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "tmlevel/sound.h"
#include "tmmpeg/avkit.h"

namespace tmlevel {
namespace {

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Samples kept in memory at most: 2 GB of floats, 100 minutes of stereo sound at 44.1 kHz.
// The limiter holds about as much again.
constexpr size_t kMostSamples = size_t(1) << 29;

int source_bits(const AVCodecContext* decoder) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(decoder->codec_id);
    if (d && (d->props & AV_CODEC_PROP_LOSSY)) return 16;
    const int raw = decoder->bits_per_raw_sample;
    if (raw > 16) return 24;
    if (raw > 0) return 16;
    switch (decoder->sample_fmt) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P:
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
            return 16;
        default:
            return 24;
    }
}

}  // namespace

bool decode(const std::string& path, int rate, Sound& out, std::string& why) {
    avkit::Input input;
    if (!input.open(path, why)) return false;
    const int stream = input.open_decoder(AVMEDIA_TYPE_AUDIO, why);
    if (stream < 0) {
        if (why.empty()) why = "it holds no sound";
        return false;
    }
    AVCodecContext* decoder = input.decoder(stream);
    const int channels = decoder->ch_layout.nb_channels;
    if (decoder->sample_rate <= 0 || channels <= 0 || channels > 64) {
        why = "the sound has no usable rate or channel count";
        return false;
    }
    out.channels = channels;
    out.rate = rate > 0 ? rate : decoder->sample_rate;
    out.bits = source_bits(decoder);
    out.samples.clear();
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    auto convert = [&](const uint8_t** data, int count) {
        const int room = swr_get_out_samples(swr.get(), count);
        if (room < 0) return false;
        const size_t at = out.samples.size();
        if (at + size_t(room) * size_t(channels) > kMostSamples) {
            why =
                "the sound is too long for the sound operations (at most 2^29 samples, 100 minutes of "
                "stereo at 44.1 kHz)";
            return false;
        }
        out.samples.resize(at + size_t(room) * size_t(channels));
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.samples.data() + at)};
        const int got = swr_convert(swr.get(), planes, room, data, count);
        if (got < 0) {
            why = "the decoded samples cannot be converted";
            return false;
        }
        out.samples.resize(at + size_t(got) * size_t(channels));
        return true;
    };
    auto sink = [&](int index, AVFrame* frame) {
        if (index != stream) return true;
        if (frame->ch_layout.nb_channels != channels) {
            why = "the channel count changes within the sound";
            return false;
        }
        if (!swr) {
            SwrContext* s = nullptr;
            AVChannelLayout layout;
            av_channel_layout_default(&layout, channels);
            if (swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_FLT, out.rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(s) < 0) {
                swr_free(&s);
                why = "cannot convert the decoded samples";
                return false;
            }
            swr.reset(s);
        }
        return convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    };
    if (!input.decode_all(sink, avkit::Input::OnBadPacket::Fail, why)) return false;
    if (swr && !convert(nullptr, 0)) return false;  // what the resampler still holds
    if (out.samples.empty()) {
        why = "no sound could be decoded";
        return false;
    }
    return true;
}

}  // namespace tmlevel
