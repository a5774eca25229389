// AVI to MPEG-1 (video and MPEG audio) and AVI soundtrack to WAV, on libavformat,
// libavcodec, libswscale and libswresample.
#include "tmavi/tmavi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "common/paths.h"
#include "common/temp_target.h"
#include "tmavi/avi_args.h"
#include "tmavi/layer1.h"
#include "tmmpeg/avkit.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace tmavi {
namespace {

constexpr const char* kName = "Tmavi";

// The picture rates an MPEG-1 sequence header can carry.
constexpr AVRational kMpeg1Rates[] = {
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1},
};

// Sample rates of MPEG audio (MPEG-1 and its half-rate extension), rising; Layer I is
// written at the MPEG-1 rates only.
constexpr int kMpegAudioRates[] = {16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kLayer1Rates[] = {32000, 44100, 48000};

// Video bit rate of a VCD-sized picture; larger pictures get proportionally more.
constexpr int64_t kBaseVideoRate = 1152000;
constexpr int64_t kBaseArea = 352 * 288;
constexpr int kGopSize = 12;
constexpr int kBFrames = 2;
// Audio bit rates (bit/s), valid for every MPEG audio sample rate above.
constexpr int64_t kStereoAudioRate = 128000;
constexpr int64_t kMonoAudioRate = 64000;
// Layer I needs more: its frames are short and its bands coded alone.
constexpr int kLayer1StereoRate = 384000;
constexpr int kLayer1MonoRate = 192000;
// Samples per encoder call for codecs that take any frame size (PCM).
constexpr int kPcmChunk = 4096;
constexpr int64_t kMaxRepeatSeconds = 5;

AVRational nearest_mpeg1_rate(AVRational source) {
    if (source.num <= 0 || source.den <= 0) return {25, 1};
    double want = av_q2d(source);
    return *std::min_element(std::begin(kMpeg1Rates), std::end(kMpeg1Rates), [want](AVRational a, AVRational b) {
        return std::fabs(av_q2d(a) - want) < std::fabs(av_q2d(b) - want);
    });
}

// The lowest rate of the list that keeps the source's, else the highest.
template <size_t N>
int rate_from(const int (&rates)[N], int source) {
    for (int r : rates)
        if (r >= source) return r;
    return rates[N - 1];
}

// Decoded sound to an encoder: resampled to its format, cut into the frame size it takes.
class AudioPipe {
public:
    AudioPipe() = default;
    AudioPipe(const AudioPipe&) = delete;
    AudioPipe& operator=(const AudioPipe&) = delete;
    ~AudioPipe() {
        swr_free(&swr_);
        if (fifo_) av_audio_fifo_free(fifo_);
    }

    bool open(const AVCodec* codec, int rate, int channels, int64_t bitRate, AVSampleFormat format,
              std::string& error) {
        enc_.reset(avcodec_alloc_context3(codec));
        if (!enc_) return false;
        enc_->sample_rate = rate;
        av_channel_layout_default(&enc_->ch_layout, channels);
        enc_->sample_fmt = format;
        enc_->time_base = {1, rate};
        if (bitRate > 0) enc_->bit_rate = bitRate;
        int rc = avcodec_open2(enc_.get(), codec, nullptr);
        if (rc < 0) {
            error = std::string("cannot open the ") + codec->name + " encoder: " + avkit::error_text(rc);
            return false;
        }
        chunk_ = enc_->frame_size > 0 ? enc_->frame_size : kPcmChunk;
        fixedSize_ = enc_->frame_size > 0 &&
                     !(codec->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME));
        fifo_ = av_audio_fifo_alloc(enc_->sample_fmt, channels, chunk_);
        return fifo_ != nullptr;
    }
    // Layer I through the encoder of our own.
    bool open_layer1(int rate, int channels, int bitRate, std::string& error) {
        layer1_ = std::make_unique<Layer1Encoder>();
        if (!layer1_->open(rate, channels, bitRate, error)) return false;
        enc_.reset(avcodec_alloc_context3(nullptr));  // holds the output format only
        if (!enc_) return false;
        enc_->sample_rate = rate;
        av_channel_layout_default(&enc_->ch_layout, channels);
        enc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc_->time_base = {1, rate};
        layer1Rate_ = bitRate;
        chunk_ = Layer1Encoder::kFrameSamples;
        fifo_ = av_audio_fifo_alloc(enc_->sample_fmt, channels, chunk_);
        return fifo_ != nullptr;
    }
    // Adds the stream that this pipe feeds; -1 on failure.
    int add_to(avkit::Muxer& mux, std::string& error) {
        if (!layer1_) return mux.add_stream(enc_.get(), error);
        AVCodecParameters* par = avcodec_parameters_alloc();
        if (!par) return -1;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_MP1;
        par->sample_rate = enc_->sample_rate;
        av_channel_layout_copy(&par->ch_layout, &enc_->ch_layout);
        par->bit_rate = layer1Rate_;
        par->frame_size = Layer1Encoder::kFrameSamples;
        int index = mux.add_raw_stream(*par, enc_->time_base, error);
        avcodec_parameters_free(&par);
        return index;
    }
    int64_t samples() const { return pts_ + (fifo_ ? av_audio_fifo_size(fifo_) : 0); }

    bool push(const AVFrame* in, avkit::Muxer& mux, int stream, std::string& error) {
        if (!swr_ && !open_resampler(in, error)) return false;
        int room = swr_get_out_samples(swr_, in->nb_samples);
        return convert(in->extended_data, in->nb_samples, room, error) && send(mux, stream, false, error);
    }
    // Sends what the resampler and the queue still hold; the last frame is padded with
    // silence when the encoder takes whole frames only.
    bool flush(avkit::Muxer& mux, int stream, std::string& error) {
        if (swr_ && !convert(nullptr, 0, swr_get_out_samples(swr_, 0), error)) return false;
        return send(mux, stream, true, error);
    }

private:
    bool open_resampler(const AVFrame* in, std::string& error) {
        AVChannelLayout inLayout{};
        if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || in->ch_layout.nb_channels == 0)
            av_channel_layout_default(&inLayout, std::max(in->ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&inLayout, &in->ch_layout);
        int rc = swr_alloc_set_opts2(&swr_, &enc_->ch_layout, enc_->sample_fmt, enc_->sample_rate, &inLayout,
                                     static_cast<AVSampleFormat>(in->format), in->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (rc < 0 || swr_init(swr_) < 0) {
            error = "cannot convert the soundtrack's samples";
            return false;
        }
        return true;
    }

    bool convert(uint8_t** data, int count, int room, std::string& error) {
        if (room <= 0) return true;
        avkit::FramePtr out(av_frame_alloc());
        if (!out) return false;
        out->format = enc_->sample_fmt;
        out->nb_samples = room;
        av_channel_layout_copy(&out->ch_layout, &enc_->ch_layout);
        if (av_frame_get_buffer(out.get(), 0) < 0) return false;
        int got = swr_convert(swr_, out->extended_data, room, const_cast<const uint8_t**>(data), count);
        if (got < 0) {
            error = "resampling failed";
            return false;
        }
        return got == 0 || av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out->extended_data), got) == got;
    }

    bool send(avkit::Muxer& mux, int stream, bool last, std::string& error) {
        while (av_audio_fifo_size(fifo_) >= chunk_ || (last && av_audio_fifo_size(fifo_) > 0)) {
            int n = std::min(chunk_, av_audio_fifo_size(fifo_));
            avkit::FramePtr frame(av_frame_alloc());
            if (!frame) return false;
            frame->format = enc_->sample_fmt;
            frame->sample_rate = enc_->sample_rate;
            frame->nb_samples = fixedSize_ ? chunk_ : n;
            av_channel_layout_copy(&frame->ch_layout, &enc_->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, enc_->ch_layout.nb_channels,
                                   enc_->sample_fmt);
            if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->extended_data), n) != n) return false;
            frame->pts = pts_;
            pts_ += n;
            if (layer1_) {
                layer1_->push(reinterpret_cast<const float* const*>(frame->extended_data), n);
                if (!write_layer1(mux, stream, error)) return false;
            } else if (!mux.encode(stream, frame.get(), error)) {
                return false;
            }
        }
        if (layer1_ && last) {
            layer1_->finish();
            return write_layer1(mux, stream, error);
        }
        return true;
    }

    bool write_layer1(avkit::Muxer& mux, int stream, std::string& error) {
        std::vector<uint8_t> bytes;
        avkit::PacketPtr pkt(av_packet_alloc());
        if (!pkt) return false;
        while (layer1_->pop(bytes)) {
            if (av_new_packet(pkt.get(), static_cast<int>(bytes.size())) < 0) return false;
            std::copy(bytes.begin(), bytes.end(), pkt->data);
            pkt->pts = pkt->dts = layer1Pts_;
            pkt->duration = Layer1Encoder::kFrameSamples;
            layer1Pts_ += Layer1Encoder::kFrameSamples;
            if (!mux.write_packet(stream, pkt.get(), enc_->time_base, error)) return false;
            av_packet_unref(pkt.get());
        }
        return true;
    }

    avkit::CodecPtr enc_;
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    int chunk_ = kPcmChunk;
    bool fixedSize_ = false;
    int64_t pts_ = 0;
    std::unique_ptr<Layer1Encoder> layer1_;
    int layer1Rate_ = 0;
    int64_t layer1Pts_ = 0;
};

// Decoded pictures to the MPEG-1 encoder at a standard picture rate: pictures are
// repeated or dropped by their time stamps, so the film keeps its length.
class VideoPipe {
public:
    bool open(const AVStream* source, int width, int height, int vbv, std::string& error) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        if (!codec) {
            error = "no MPEG-1 video encoder";
            return false;
        }
        enc_.reset(avcodec_alloc_context3(codec));
        if (!enc_) return false;
        AVRational sourceRate = source->avg_frame_rate.num > 0 ? source->avg_frame_rate : source->r_frame_rate;
        sourceRate_ = sourceRate.num > 0 && sourceRate.den > 0 ? sourceRate : AVRational{25, 1};
        sourceTimeBase_ = source->time_base;
        startPts_ = source->start_time;
        AVCodecContext* c = enc_.get();
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->framerate = nearest_mpeg1_rate(sourceRate_);
        c->time_base = av_inv_q(c->framerate);
        c->gop_size = kGopSize;
        c->max_b_frames = kBFrames;
        c->thread_count = 1;
        c->bit_rate = kBaseVideoRate * std::max<int64_t>(1, int64_t{width} * height / kBaseArea);
        if (source->sample_aspect_ratio.num > 0) c->sample_aspect_ratio = source->sample_aspect_ratio;
        if (vbv > 0) {
            // A buffer of that size, and a peak rate it can hold two pictures of.
            c->rc_buffer_size = vbv * 16384;
            double fps = av_q2d(c->framerate);
            int64_t peak = std::min<int64_t>(c->bit_rate * 3 / 2, static_cast<int64_t>(c->rc_buffer_size * fps / 2));
            c->rc_max_rate = peak;
            c->bit_rate = std::min<int64_t>(c->bit_rate, peak * 2 / 3);
            c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
        }
        int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0) {
            error = "the MPEG-1 encoder refused the settings: " + avkit::error_text(rc);
            return false;
        }
        scaler_ = std::make_unique<avkit::Scaler>(AV_PIX_FMT_YUV420P, width, height);
        return true;
    }
    AVCodecContext* encoder() const { return enc_.get(); }
    int64_t frames() const { return next_; }
    int64_t decoded() const { return decoded_; }

    bool push(const AVFrame* in, avkit::Muxer& mux, int stream, std::string& error) {
        // A jump in the time stamps is bridged by at most a few seconds of repeats.
        int64_t slot = std::min(target_slot(in), next_ + kMaxRepeatSeconds * 60);
        ++decoded_;
        if (slot < next_ && next_ > 0) return true;  // a picture too many for the rate
        avkit::FramePtr picture = scaler_->convert(in);
        if (!picture) {
            error = "cannot convert a picture";
            return false;
        }
        do {
            picture->pts = next_++;
            if (!mux.encode(stream, picture.get(), error)) return false;
        } while (next_ <= slot);
        return true;
    }

private:
    // The output picture number at which this decoded picture is due.
    int64_t target_slot(const AVFrame* in) const {
        double seconds;
        if (in->best_effort_timestamp != AV_NOPTS_VALUE) {
            int64_t pts = in->best_effort_timestamp - (startPts_ != AV_NOPTS_VALUE ? startPts_ : 0);
            seconds = static_cast<double>(pts) * av_q2d(sourceTimeBase_);
        } else {
            seconds = static_cast<double>(decoded_) / av_q2d(sourceRate_);
        }
        return std::max<int64_t>(0, std::llround(seconds * av_q2d(enc_->framerate)));
    }

    avkit::CodecPtr enc_;
    std::unique_ptr<avkit::Scaler> scaler_;
    AVRational sourceRate_{25, 1}, sourceTimeBase_{1, 25};
    int64_t startPts_ = AV_NOPTS_VALUE;
    int64_t next_ = 0, decoded_ = 0;
};

// libavcodec's encoder of the MPEG audio layer (Layer I is our own: AudioPipe::open_layer1).
const AVCodec* audio_encoder(int layer) {
    if (layer == 3)
        if (const AVCodec* mp3 = avcodec_find_encoder(AV_CODEC_ID_MP3)) return mp3;
    return avcodec_find_encoder(AV_CODEC_ID_MP2);
}

AVSampleFormat first_format(const AVCodec* codec, AVSampleFormat fallback) {
    return codec->sample_fmts ? codec->sample_fmts[0] : fallback;
}

// note receives what the film lacks though it was written (its end cut off).
bool to_mpeg(const std::string& avi, const std::string& target, const AviOptions& o, std::string& error,
             std::string& note) {
    avkit::Input input;
    if (!input.open(avi, error, avkit::kFilmDemuxers)) return false;
    int video = input.open_decoder(AVMEDIA_TYPE_VIDEO, error);
    if (video < 0) {
        if (error.empty()) error = avi + " holds no video";
        return false;
    }
    int audio = -1;
    if (!o.videoOnly) {
        std::string audioError;
        audio = input.open_decoder(AVMEDIA_TYPE_AUDIO, audioError);
        if (audio < 0 && !audioError.empty()) {
            if (!o.ignoreErrors) {
                error = audioError;
                return false;
            }
            avkit::report(kName, audioError + "; the film is written without sound");
        }
    }
    AVCodecContext* vdec = input.decoder(video);
    int width = o.width ? o.width : vdec->width;
    int height = o.height ? o.height : vdec->height;
    if (width < 1 || height < 1 || width > 4095 || height > 4095) {
        error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " does not fit MPEG-1";
        return false;
    }
    VideoPipe vpipe;
    if (!vpipe.open(input.stream(video), width, height, o.vbv, error)) return false;
    AudioPipe apipe;
    if (audio >= 0) {
        AVCodecContext* adec = input.decoder(audio);
        int channels = std::clamp(adec->ch_layout.nb_channels, 1, 2);
        const int chosen = o.audioBitRate * 1000;
        if (o.layer == 1) {
            if (!apipe.open_layer1(rate_from(kLayer1Rates, adec->sample_rate), channels,
                                   chosen          ? chosen
                                   : channels == 2 ? kLayer1StereoRate
                                                   : kLayer1MonoRate,
                                   error))
                return false;
        } else {
            const AVCodec* codec = audio_encoder(o.layer);
            if (!codec || !apipe.open(codec, rate_from(kMpegAudioRates, adec->sample_rate), channels,
                                      chosen          ? chosen
                                      : channels == 2 ? kStereoAudioRate
                                                      : kMonoAudioRate,
                                      first_format(codec, AV_SAMPLE_FMT_S16), error))
                return false;
        }
    }

    std::string ext = tram::paths::lower_extension(target);
    bool elementary = ext == ".m1v" || ext == ".mpv";
    tram::TempTarget temp(target, ext);
    if (!temp.ok()) {
        error = "cannot create a file in the folder of " + target;
        return false;
    }
    avkit::Muxer mux;
    if (!mux.open(temp.path(), elementary ? "mpeg1video" : "mpeg", error)) return false;
    int vout = mux.add_stream(vpipe.encoder(), error);
    int aout = audio >= 0 && !elementary ? apipe.add_to(mux, error) : -1;
    if (vout < 0 || (audio >= 0 && !elementary && aout < 0) || !mux.begin(error)) return false;

    auto sink = [&](int stream, AVFrame* frame) {
        if (stream == video) return vpipe.push(frame, mux, vout, error);
        if (stream == audio && aout >= 0) return apipe.push(frame, mux, aout, error);
        return true;
    };
    auto onBad = o.ignoreErrors ? avkit::Input::OnBadPacket::Skip : avkit::Input::OnBadPacket::Fail;
    if (!input.decode_all(sink, onBad, error)) return false;
    if (vpipe.frames() == 0) {
        error = avi + " holds no decodable picture";
        return false;
    }
    if ((aout >= 0 && !apipe.flush(mux, aout, error)) || !mux.finish(error)) return false;
    if (!temp.commit()) {
        error = "cannot rename the finished film to " + target;
        return false;
    }
    note = input.cut_short(video, vpipe.decoded());
    return true;
}

// PCM of the soundtrack's depth: 8-bit stays unsigned 8-bit, deeper than 16 bits is
// written as 24-bit, everything else as 16-bit.
AVCodecID pcm_for(const AVCodecContext* dec) {
    int bits = dec->bits_per_raw_sample ? dec->bits_per_raw_sample : dec->bits_per_coded_sample;
    if (dec->sample_fmt == AV_SAMPLE_FMT_U8 || dec->sample_fmt == AV_SAMPLE_FMT_U8P) return AV_CODEC_ID_PCM_U8;
    if (bits > 16) return AV_CODEC_ID_PCM_S24LE;
    return AV_CODEC_ID_PCM_S16LE;
}

bool to_wav(const std::string& avi, const std::string& wav, std::string& error, std::string& note) {
    avkit::Input input;
    if (!input.open(avi, error, avkit::kFilmDemuxers)) return false;
    int audio = input.open_decoder(AVMEDIA_TYPE_AUDIO, error);
    if (audio < 0) {
        if (error.empty()) error = avi + " has no soundtrack";
        return false;
    }
    AVCodecContext* dec = input.decoder(audio);
    const AVCodec* codec = avcodec_find_encoder(pcm_for(dec));
    AudioPipe pipe;
    if (!codec || !pipe.open(codec, dec->sample_rate, std::max(dec->ch_layout.nb_channels, 1), 0,
                             first_format(codec, AV_SAMPLE_FMT_S16), error))
        return false;
    tram::TempTarget temp(wav, ".wav");
    if (!temp.ok()) {
        error = "cannot create a file in the folder of " + wav;
        return false;
    }
    avkit::Muxer mux;
    if (!mux.open(temp.path(), "wav", error)) return false;
    int out = pipe.add_to(mux, error);
    if (out < 0 || !mux.begin(error)) return false;
    auto sink = [&](int, AVFrame* frame) { return pipe.push(frame, mux, out, error); };
    if (!input.decode_all(sink, avkit::Input::OnBadPacket::Fail, error)) return false;
    if (pipe.samples() == 0) {
        error = avi + " has an empty soundtrack";
        return false;
    }
    if (!pipe.flush(mux, out, error) || !mux.finish(error)) return false;
    if (!temp.commit()) {
        error = "cannot rename the finished sound to " + wav;
        return false;
    }
    note = input.cut_short(-1, 0);
    return true;
}

}  // namespace

tram::WriteResult avi_to_mpeg(const std::string& avi, const std::string& mpeg, const AviOptions& asked) {
    avkit::Diagnostics diagnostics;
    if (avi.empty() || mpeg.empty()) return tram::WriteResult::failed("Tmavi: the call needs two paths");
    AviOptions options = asked;
    std::string error, note;
    if (!check_avi_options(options, error) || !to_mpeg(avi.c_str(), mpeg.c_str(), options, error, note)) {
        avkit::report(kName, error);
        return tram::WriteResult::failed(diagnostics.message());
    }
    return {true, note};  // other notes on the way are no failure
}

tram::WriteResult soundtrack_to_wav(const std::string& avi, const std::string& wav) {
    avkit::Diagnostics diagnostics;
    if (avi.empty() || wav.empty()) return tram::WriteResult::failed("Tmavi: the call needs two paths");
    std::string error, note;
    if (!to_wav(avi.c_str(), wav.c_str(), error, note)) {
        avkit::report(kName, error);
        return tram::WriteResult::failed(diagnostics.message());
    }
    return {true, note};  // other notes on the way are no failure
}

}  // namespace tmavi
