#include "tmmpeg/audio_decode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "tmmpeg/avkit.h"

namespace avkit {
namespace {

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

void put(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::vector<unsigned char> wav_header(int rate, int channels, uint32_t dataBytes) {
    std::vector<unsigned char> h;
    for (char c : std::string("RIFF")) h.push_back(static_cast<unsigned char>(c));
    put(h, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt ")) h.push_back(static_cast<unsigned char>(c));
    put(h, 16, 4);
    put(h, 1, 2);
    put(h, uint32_t(channels), 2);
    put(h, uint32_t(rate), 4);
    put(h, uint32_t(rate * channels * 2), 4);
    put(h, uint32_t(channels * 2), 2);
    put(h, 16, 2);
    for (char c : std::string("data")) h.push_back(static_cast<unsigned char>(c));
    put(h, dataBytes, 4);
    return h;
}

}  // namespace

bool decode_to_wav(const std::string& source, const std::string& wavPath, std::string& why) {
    Input input;
    if (!input.open(source, why)) return false;
    const int stream = input.open_decoder(AVMEDIA_TYPE_AUDIO, why);
    if (stream < 0) return false;
    AVCodecContext* decoder = input.decoder(stream);
    const int rate = decoder->sample_rate, channels = decoder->ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0 || channels > 64) {
        why = "the sound has no usable rate or channel count";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(wavPath.c_str(), "wb"));
    std::vector<unsigned char> header = wav_header(rate, channels, 0);
    if (!out || std::fwrite(header.data(), 1, header.size(), out.get()) != header.size()) {
        why = "cannot write the work file " + wavPath;
        return false;
    }
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    uint64_t dataBytes = 0;
    std::vector<uint8_t> pcm;
    auto sink = [&](int index, AVFrame* frame) {
        if (index != stream) return true;
        if (!swr) {
            SwrContext* s = nullptr;
            AVChannelLayout layout;
            av_channel_layout_default(&layout, channels);
            if (swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(s) < 0) {
                swr_free(&s);
                why = "cannot convert the decoded samples";
                return false;
            }
            swr.reset(s);
        }
        const int room = swr_get_out_samples(swr.get(), frame->nb_samples);
        if (room < 0) {
            why = "the decoded samples cannot be converted";
            return false;
        }
        pcm.resize(size_t(room) * size_t(channels) * 2);
        uint8_t* planes[1] = {pcm.data()};
        const int got =
            swr_convert(swr.get(), planes, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got < 0) {
            why = "the decoded samples cannot be converted";
            return false;
        }
        const size_t bytes = size_t(got) * size_t(channels) * 2;
        if (std::fwrite(pcm.data(), 1, bytes, out.get()) != bytes) {
            why = "cannot write the work file " + wavPath + ": " + std::strerror(errno);
            return false;
        }
        dataBytes += bytes;
        if (dataBytes < 0xFFFFFFFFull - 36) return true;
        why = "the decoded sound is longer than a WAV file can hold (4 GB)";
        return false;
    };
    if (!input.decode_all(sink, Input::OnBadPacket::Fail, why)) return false;
    if (dataBytes == 0) {
        why = "no sound could be decoded";
        return false;
    }
    header = wav_header(rate, channels, uint32_t(dataBytes));
    if (std::fseek(out.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), out.get()) != header.size() || std::fclose(out.release()) != 0) {
        why = "cannot write the work file " + wavPath;
        return false;
    }
    return true;
}

}  // namespace avkit
