// A sound file to FLAC, Opus, Ogg Vorbis or AAC in M4A through FFmpeg's
// encoders (libopus and libvorbis for the two Xiph codecs: FFmpeg's own are experimental).
// Sources FFmpeg reads are decoded directly; the headerless and old formats of the SoX table
// first become a WAV work file through SoX (convert_sound). The source's tags follow (Tmtags).
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "common/paths.h"
#include "common/temp_target.h"
#include "tmmpeg/avkit.h"
#include "tmsound/last_message.h"
#include "tmsound/sound_formats.h"
#include "tmsound/tmsound.h"
#include "tmtags/tmtags.h"

namespace tmsound {
namespace {

bool fail(const std::string& why) {
    last_message() = why;
    return false;
}

struct Codec {
    const char* extension;
    const char* encoder;
    const char* muxer;
    const char* name;  // for messages
};
constexpr Codec kCodecs[] = {
    {"flac", "flac", "flac", "FLAC"},      {"opus", "libopus", "opus", "Opus"}, {"ogg", "libvorbis", "ogg", "Vorbis"},
    {"oga", "libvorbis", "ogg", "Vorbis"}, {"m4a", "aac", "ipod", "AAC"},
};

const Codec* codec_for(const std::string& target) {
    const std::string ext = tram::paths::lower_suffix(target);
    for (const Codec& c : kCodecs)
        if (ext == c.extension) return &c;
    return nullptr;
}

// The demuxers a sound source may be read by: no playlist or concatenation that names
// further files.
constexpr const char* kSoundDemuxers = "wav,aiff,mp3,flac,ogg,mov,mp4,m4a,au,voc,w64,caf,aac,matroska,mpeg";

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

bool is_integer16(AVSampleFormat f) {
    f = av_get_packed_sample_fmt(f);
    return f == AV_SAMPLE_FMT_U8 || f == AV_SAMPLE_FMT_S16;
}

// The encoder's settings from the options; false with the reason when they do not fit.
bool configure(AVCodecContext* enc, const Codec& codec, const EncodeOptions& o, const AVCodecContext* dec,
               int channels) {
    const std::string name = codec.encoder;
    av_channel_layout_default(&enc->ch_layout, channels);
    enc->sample_rate = dec->sample_rate;
    if (name == "flac") {
        const int sourceBits = dec->bits_per_raw_sample > 0    ? dec->bits_per_raw_sample
                               : is_integer16(dec->sample_fmt) ? 16
                                                               : 24;
        const int bits = o.flacBits == 16 || o.flacBits == 24 ? o.flacBits : (sourceBits <= 16 ? 16 : 24);
        enc->sample_fmt = bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
        enc->bits_per_raw_sample = bits;
        enc->compression_level = std::clamp(o.flacLevel, 0, 12);
        if (dec->sample_rate > 655350) return fail("FLAC holds rates up to 655350 Hz");
    } else if (name == "libopus") {
        // Opus codes at 48 kHz whatever the source; the header keeps nothing else.
        enc->sample_rate = 48000;
        enc->sample_fmt = AV_SAMPLE_FMT_FLT;
        enc->bit_rate = int64_t(std::clamp(o.opusKbps, 6, 510)) * 1000;
        av_opt_set(enc->priv_data, "vbr", o.opusVbr ? "on" : "off", 0);
        if (channels > 2) av_opt_set_int(enc->priv_data, "mapping_family", 1, 0);
        if (channels > 8) return fail("Opus holds up to 8 channels");
    } else if (name == "libvorbis") {
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = int(std::clamp(o.vorbisQuality, -1.0, 10.0) * FF_QP2LAMBDA);
    } else {
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->bit_rate = int64_t(std::clamp(o.aacKbps, 16, 512)) * 1000;
        if (channels > 8) return fail("AAC in M4A holds up to 8 channels");
    }
    enc->time_base = AVRational{1, enc->sample_rate};
    return true;
}

class Encoder {
public:
    Encoder(const Codec& codec, const EncodeOptions& options, tram::ProgressWindow* bar)
        : codec_(codec), options_(options), bar_(bar) {}

    bool run(const std::string& source, const std::string& target) {
        std::string why;
        if (!input_.open(source, why, kSoundDemuxers)) return fail(why);
        stream_ = input_.open_decoder(AVMEDIA_TYPE_AUDIO, why);
        if (stream_ < 0) return fail(why.empty() ? "the file holds no sound" : why);
        const AVCodecContext* dec = input_.decoder(stream_);
        const int channels = dec->ch_layout.nb_channels;
        if (dec->sample_rate <= 0 || channels <= 0 || channels > 64)
            return fail("the sound has no usable rate or channel count");
        const AVCodec* codec = avcodec_find_encoder_by_name(codec_.encoder);
        if (!codec) return fail(std::string("FFmpeg has no ") + codec_.name + " encoder");
        enc_.reset(avcodec_alloc_context3(codec));
        if (!enc_ || !configure(enc_.get(), codec_, options_, dec, channels)) return false;
        const AVOutputFormat* format = av_guess_format(codec_.muxer, nullptr, nullptr);
        if (format && (format->flags & AVFMT_GLOBALHEADER)) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(enc_.get(), codec, nullptr); rc < 0)
            return fail(std::string("the ") + codec_.name +
                        " encoder refuses these settings: " + avkit::error_text(rc));
        // The Opus header keeps the source's rate for players that decode back to it.
        if (enc_->extradata_size >= 16 && std::memcmp(enc_->extradata, "OpusHead", 8) == 0) {
            const uint32_t rate = uint32_t(dec->sample_rate);
            for (int i = 0; i < 4; ++i) enc_->extradata[12 + i] = uint8_t(rate >> (8 * i));
        }
        if (!muxer_.open(target, codec_.muxer, why)) return fail(why);
        if ((out_ = muxer_.add_stream(enc_.get(), why)) < 0 || !muxer_.begin(why)) return fail(why);
        fifo_.reset(av_audio_fifo_alloc(enc_->sample_fmt, channels, 4096));
        if (!fifo_) return fail("out of memory");
        auto sink = [&](int, AVFrame* frame) { return take(frame); };
        if (!input_.decode_all(sink, avkit::Input::OnBadPacket::Fail, why))
            return fail(why.empty() ? last_message() : why);
        if (!swr_) return fail("no sound could be decoded");
        if (!resample(nullptr, 0) || !send(true) || !muxer_.finish(why))
            return fail(why.empty() ? last_message() : why);
        if (bar_) bar_->command(tram::kCmdFileProgress, 100);
        return true;
    }

private:
    bool take(AVFrame* frame) {
        if (!swr_) {
            SwrContext* s = nullptr;
            if (swr_alloc_set_opts2(&s, &enc_->ch_layout, enc_->sample_fmt, enc_->sample_rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(s) < 0) {
                swr_free(&s);
                return fail("cannot convert the decoded samples");
            }
            swr_.reset(s);
        }
        if (!resample(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)) return false;
        const int percent = int(input_.position() * 99);
        if (bar_ && percent != lastPercent_) bar_->command(tram::kCmdFileProgress, lastPercent_ = percent);
        return send(false);
    }

    // Converts samples (null: what the resampler still holds) into the FIFO.
    bool resample(const uint8_t** in, int count) {
        const int room = swr_get_out_samples(swr_.get(), count);
        if (room < 0) return fail("the decoded samples cannot be converted");
        if (room == 0) return true;
        if (av_audio_fifo_realloc(fifo_.get(), av_audio_fifo_size(fifo_.get()) + room) < 0)
            return fail("out of memory");
        uint8_t** planes = nullptr;
        if (av_samples_alloc_array_and_samples(&planes, nullptr, enc_->ch_layout.nb_channels, room, enc_->sample_fmt,
                                               0) < 0)
            return fail("out of memory");
        const int got = swr_convert(swr_.get(), planes, room, in, count);
        const bool ok = got >= 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), got) == got;
        av_freep(&planes[0]);
        av_freep(&planes);
        return ok || fail("the decoded samples cannot be converted");
    }

    // Hands whole encoder frames to the encoder; at the end, the rest as a shorter frame.
    bool send(bool last) {
        const int size = enc_->frame_size > 0 && !(enc_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                             ? enc_->frame_size
                             : 4608;
        std::string why;
        while (av_audio_fifo_size(fifo_.get()) >= size || (last && av_audio_fifo_size(fifo_.get()) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo_.get()));
            avkit::FramePtr frame(av_frame_alloc());
            if (!frame) return fail("out of memory");
            frame->nb_samples = n;
            frame->format = enc_->sample_fmt;
            frame->sample_rate = enc_->sample_rate;
            if (av_channel_layout_copy(&frame->ch_layout, &enc_->ch_layout) < 0 ||
                av_frame_get_buffer(frame.get(), 0) < 0)
                return fail("out of memory");
            if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), n) != n)
                return fail("the decoded samples cannot be converted");
            frame->pts = pts_;
            pts_ += n;
            if (!muxer_.encode(out_, frame.get(), why)) return fail(why);
        }
        return true;
    }

    const Codec& codec_;
    const EncodeOptions& options_;
    tram::ProgressWindow* bar_;
    avkit::Input input_;
    int stream_ = -1;
    avkit::CodecPtr enc_;
    avkit::Muxer muxer_;  // after enc_: destroyed first, while the encoder still lives
    int out_ = -1;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo_;
    int64_t pts_ = 0;
    int lastPercent_ = -1;
};

// The old sound formats (and those without a header) are SoX's to read.
bool read_by_sox(const std::string& source) {
    const SoundFormat* f = sound_format_for(source);
    if (!f) return false;
    const std::string ext = f->extension;
    return ext != "wav" && ext != "aiff";
}

// The whole encoding: false with last_message() saying why.
bool encode(const std::string& source, const std::string& target, const EncodeOptions& o, tram::ProgressWindow* bar,
            std::vector<std::string>& dropped) {
    last_message().clear();
    const avkit::Diagnostics diagnostics;  // FFmpeg's own messages of this call
    const Codec* codec = codec_for(target);
    if (!codec) return fail("no FLAC, Opus, Vorbis or M4A name: " + target);
    std::string input = source;
    std::optional<tram::TempTarget> work;
    if (read_by_sox(source)) {
        work.emplace(target, ".wav");
        if (!work->ok()) return fail("cannot create a file beside " + target);
        if (const SoundResult read = convert_sound({source, work->path()}); !read) return fail(read.error);
        input = work->path();
    }
    tram::TempTarget temp(target, std::string(".") + codec->extension);
    if (!temp.ok()) return fail("cannot create a file beside " + target);
    {
        Encoder encoder(*codec, o, bar);
        if (!encoder.run(input, temp.path())) {
            if (last_message().empty()) last_message() = diagnostics.message();
            return false;
        }
    }
    tmtags::Tags tags;
    std::string why;
    if (o.carryTags && tmtags::read_tags(source, tags, why) && !tags.empty()) {
        const tmtags::WriteResult result = tmtags::write_tags(temp.path(), target, tags);
        if (!result.ok) return fail(result.error);
        dropped = result.dropped;
    }
    return temp.commit() || fail(temp.failure());
}

}  // namespace

SoundResult encode_sound(const std::string& source, const std::string& target, const EncodeOptions& o,
                         tram::ProgressWindow* bar) {
    SoundResult result;
    result.ok = encode(source, target, o, bar, result.dropped);
    if (!result.ok) {
        result.dropped.clear();
        result.error = last_message().empty() ? std::string("the sound could not be encoded") : last_message();
    }
    last_message().clear();  // the reason travels with the result alone
    return result;
}

}  // namespace tmsound
