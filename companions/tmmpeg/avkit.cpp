#include "tmmpeg/avkit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>

#include <cstdarg>

#include "common/netpbm.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace avkit {

std::string error_text(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

namespace {

// The call whose diagnostics are being kept. FFmpeg may log from its own threads: the log
// reaches the call all the same, under the lock.
std::mutex g_lock;
Diagnostics* g_current = nullptr;

// FFmpeg's own errors explain a failure, so they go into its reason; everything below an
// error ("Estimating duration from bitrate") is dropped. Nothing reaches the terminal.
constexpr std::size_t kLibraryLogLimit = 400;

}  // namespace

void keep_library_log(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int prefix = 0;  // no "[demuxer @ address]": the address changes from run to run
    av_log_format_line(context, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_current) return;
    std::string& log = g_current->log_;
    if (text.empty() || log.size() >= kLibraryLogLimit) return;
    if (!log.empty()) log += "; ";
    log += text.substr(0, kLibraryLogLimit - std::min(log.size(), kLibraryLogLimit));
}

Diagnostics::Diagnostics() {
    // Each companion holds its own copy of this file: the one starting a call takes
    // FFmpeg's log for it.
    av_log_set_callback(keep_library_log);
    std::lock_guard<std::mutex> hold(g_lock);
    outer_ = g_current;
    g_current = this;
}

Diagnostics::~Diagnostics() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_current = outer_;
}

void report(const char*, const std::string& message) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_current) return;
    g_current->message_ = message;
    const std::string& log = g_current->log_;
    if (!log.empty() && message.find(log) == std::string::npos) g_current->message_ += " (" + log + ")";
}

FramePtr make_frame(AVPixelFormat format, int width, int height) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    return frame;
}

// ---- netpbm P6 ----

namespace {

// Largest picture side accepted from a PPM header: beyond any MPEG picture size, and
// small enough that a hostile header cannot make us allocate gigabytes.
constexpr long kMaxPpmSide = 16384;

}  // namespace

bool read_ppm(const std::string& path, PpmImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open frame " + path;
        return false;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tram::netpbm::Header header;
    if (!tram::netpbm::read_header(file, header) || header.type != '6') {
        error = "not a binary PPM (P6) picture: " + path;
        return false;
    }
    const long long w = header.width, h = header.height, maxval = header.maxval;
    if (w < 1 || h < 1 || w > kMaxPpmSide || h > kMaxPpmSide || maxval < 1 || maxval > 65535) {
        error = "PPM picture of unsupported size or depth: " + path;
        return false;
    }
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.maxval = static_cast<int>(maxval);
    size_t bytes = static_cast<size_t>(image.stride()) * static_cast<size_t>(h);
    if (file.size() - header.data < bytes) {
        error = "PPM picture is truncated: " + path;
        return false;
    }
    image.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(header.data),
                        file.begin() + static_cast<std::ptrdiff_t>(header.data + bytes));
    // Samples above a maxval other than 255 or 65535 are rescaled to the full range.
    if (maxval != 255 && maxval != 65535) {
        if (maxval < 256) {
            for (auto& v : image.pixels) v = static_cast<uint8_t>(std::min<long>(v, maxval) * 255 / maxval);
            image.maxval = 255;
        } else {
            for (size_t i = 0; i + 1 < bytes; i += 2) {
                long v = std::min<long>((image.pixels[i] << 8) | image.pixels[i + 1], maxval) * 65535 / maxval;
                image.pixels[i] = static_cast<uint8_t>(v >> 8);
                image.pixels[i + 1] = static_cast<uint8_t>(v & 0xff);
            }
            image.maxval = 65535;
        }
    }
    return true;
}

bool write_ppm(const std::string& path, int width, int height, const uint8_t* rgb, int stride) {
    const std::string picture = tram::netpbm::encode_ppm(width, height, rgb, static_cast<size_t>(stride));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(picture.data(), 1, picture.size(), f) == picture.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// ---- scaling ----

FramePtr Scaler::convert(const uint8_t* const src[], const int srcStride[], AVPixelFormat srcFormat, int srcWidth,
                         int srcHeight) {
    // The full-range ("J") YUV formats are the plain ones with a full source range.
    bool fullRange = true;
    switch (srcFormat) {
        case AV_PIX_FMT_YUVJ420P:
            srcFormat = AV_PIX_FMT_YUV420P;
            break;
        case AV_PIX_FMT_YUVJ422P:
            srcFormat = AV_PIX_FMT_YUV422P;
            break;
        case AV_PIX_FMT_YUVJ444P:
            srcFormat = AV_PIX_FMT_YUV444P;
            break;
        case AV_PIX_FMT_YUVJ440P:
            srcFormat = AV_PIX_FMT_YUV440P;
            break;
        case AV_PIX_FMT_YUVJ411P:
            srcFormat = AV_PIX_FMT_YUV411P;
            break;
        default:
            fullRange = false;
    }
    sws_ = sws_getCachedContext(sws_, srcWidth, srcHeight, srcFormat, width_, height_, format_, SWS_BICUBIC, nullptr,
                                nullptr, nullptr);
    holder_.release();
    holder_.reset(sws_);
    if (!sws_) return nullptr;
    if (fullRange) {
        int *inv = nullptr, *table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(sws_, &inv, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation) >=
            0)
            sws_setColorspaceDetails(sws_, inv, 1, table, dstRange, brightness, contrast, saturation);
    }
    FramePtr out = make_frame(format_, width_, height_);
    if (!out) return nullptr;
    if (sws_scale(sws_, src, srcStride, 0, srcHeight, out->data, out->linesize) != height_) return nullptr;
    return out;
}

// ---- output ----

Muxer::~Muxer() {
    if (ctx_) {
        if (!closed_ && ctx_->pb) avio_closep(&ctx_->pb);
        avformat_free_context(ctx_);
    }
}

bool Muxer::open(const std::string& path, const char* muxerName, std::string& error) {
    int rc = avformat_alloc_output_context2(&ctx_, nullptr, muxerName, path.c_str());
    if (rc < 0 || !ctx_) {
        error = std::string("no muxer ") + muxerName;
        return false;
    }
    rc = avio_open(&ctx_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        error = "cannot create " + path + ": " + error_text(rc);
        return false;
    }
    return true;
}

int Muxer::add_stream(AVCodecContext* encoder, std::string& error) {
    AVStream* st = avformat_new_stream(ctx_, nullptr);
    if (!st || avcodec_parameters_from_context(st->codecpar, encoder) < 0) {
        error = "cannot add a stream";
        return -1;
    }
    st->time_base = encoder->time_base;
    // The program-stream muxers size their buffers from the encoder's VBV properties.
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = encoder->coded_side_data[i];
        uint8_t* copy = av_stream_new_side_data(st, sd.type, sd.size);
        if (copy) std::memcpy(copy, sd.data, sd.size);
    }
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = encoder->framerate;
        st->sample_aspect_ratio = encoder->sample_aspect_ratio;
    }
    encoders_.push_back(encoder);
    return st->index;
}

int Muxer::add_raw_stream(const AVCodecParameters& par, AVRational timeBase, std::string& error) {
    AVStream* st = avformat_new_stream(ctx_, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, &par) < 0) {
        error = "cannot add a stream";
        return -1;
    }
    st->time_base = timeBase;
    encoders_.push_back(nullptr);
    return st->index;
}

bool Muxer::write_packet(int stream, AVPacket* pkt, AVRational timeBase, std::string& error) {
    pkt->stream_index = stream;
    av_packet_rescale_ts(pkt, timeBase, ctx_->streams[stream]->time_base);
    int rc = av_interleaved_write_frame(ctx_, pkt);
    if (rc < 0) {
        error = "writing failed: " + error_text(rc);
        return false;
    }
    return true;
}

bool Muxer::begin(std::string& error) {
    int rc = avformat_write_header(ctx_, nullptr);
    if (rc < 0) {
        error = "cannot write the file header: " + error_text(rc);
        return false;
    }
    headerWritten_ = true;
    return true;
}

bool Muxer::encode(int stream, AVFrame* frame, std::string& error) {
    AVCodecContext* enc = encoders_[static_cast<size_t>(stream)];
    int rc = avcodec_send_frame(enc, frame);
    if (rc < 0 && !(frame == nullptr && rc == AVERROR_EOF)) {
        error = "encoder refused a frame: " + error_text(rc);
        return false;
    }
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) return false;
    for (;;) {
        rc = avcodec_receive_packet(enc, pkt.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            error = "encoding failed: " + error_text(rc);
            return false;
        }
        pkt->stream_index = stream;
        av_packet_rescale_ts(pkt.get(), enc->time_base, ctx_->streams[stream]->time_base);
        rc = av_interleaved_write_frame(ctx_, pkt.get());
        if (rc < 0) {
            error = "writing failed: " + error_text(rc);
            return false;
        }
    }
}

bool Muxer::finish(std::string& error) {
    for (size_t i = 0; i < encoders_.size(); ++i)
        if (encoders_[i] && !encode(static_cast<int>(i), nullptr, error)) return false;
    int rc = av_write_trailer(ctx_);
    if (rc < 0) {
        error = "cannot finish the file: " + error_text(rc);
        return false;
    }
    closed_ = true;
    rc = avio_closep(&ctx_->pb);
    if (rc < 0) {
        error = "cannot close the file: " + error_text(rc);
        return false;
    }
    return true;
}

// ---- input ----

Input::~Input() {
    decoders_.clear();
    filters_.clear();
    if (ctx_) avformat_close_input(&ctx_);
}

bool Input::open(const std::string& path, std::string& error, const char* formats) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (formats) av_dict_set(&options, "format_whitelist", formats, 0);
    int rc = avformat_open_input(&ctx_, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot open " + path + ": " + error_text(rc);
        ctx_ = nullptr;
        return false;
    }
    rc = avformat_find_stream_info(ctx_, nullptr);
    if (rc < 0) {
        error = "cannot read the streams of " + path + ": " + error_text(rc);
        return false;
    }
    decoders_.resize(ctx_->nb_streams);
    filters_.resize(ctx_->nb_streams);
    // An AVI holds its own length: a camera that lost power, or a copy broken off, leaves
    // a file shorter than that, which the demuxer reads to its end without a word.
    if (std::ifstream head(path, std::ios::binary); head) {
        unsigned char riff[8] = {};
        if (head.read(reinterpret_cast<char*>(riff), sizeof riff) && std::memcmp(riff, "RIFF", 4) == 0)
            riffEnd_ = 8 + int64_t(riff[4] | riff[5] << 8 | riff[6] << 16 | uint32_t(riff[7]) << 24);
    }
    frame_.reset(av_frame_alloc());
    return frame_ != nullptr;
}

int Input::open_decoder(AVMediaType type, std::string& error) {
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(ctx_, type, -1, -1, &codec, 0);
    if (index < 0 || !codec) return -1;
    const AVStream* st = ctx_->streams[index];
    const AVCodecParameters* par = st->codecpar;
    BsfPtr filter;
    if (par->codec_id == AV_CODEC_ID_MPEG4) {
        const AVBitStreamFilter* unpack = av_bsf_get_by_name("mpeg4_unpack_bframes");
        AVBSFContext* f = nullptr;
        if (unpack && av_bsf_alloc(unpack, &f) == 0) {
            filter.reset(f);
            f->time_base_in = st->time_base;
            if (avcodec_parameters_copy(f->par_in, par) < 0 || av_bsf_init(f) < 0) filter.reset();
        }
        if (!filter || !(filtered_ || (filtered_ = PacketPtr(av_packet_alloc())))) {
            error = "cannot set up the MPEG-4 unpacking filter";
            return -1;
        }
        par = filter->par_out;
    }
    CodecPtr dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), par) < 0) {
        error = "cannot set up a decoder";
        return -1;
    }
    dec->pkt_timebase = ctx_->streams[index]->time_base;
    int rc = avcodec_open2(dec.get(), codec, nullptr);
    if (rc < 0) {
        error = std::string("cannot open the decoder ") + codec->name + ": " + error_text(rc);
        return -1;
    }
    decoders_[static_cast<size_t>(index)] = std::move(dec);
    filters_[static_cast<size_t>(index)] = std::move(filter);
    return index;
}

AVCodecContext* Input::decoder(int stream) const { return decoders_[static_cast<size_t>(stream)].get(); }

double Input::position() const {
    if (!ctx_ || !ctx_->pb) return 0;
    int64_t size = avio_size(ctx_->pb);
    if (size <= 0) return 0;
    return std::clamp(static_cast<double>(avio_tell(ctx_->pb)) / static_cast<double>(size), 0.0, 1.0);
}

bool Input::drain(int stream, const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad, std::string& error) {
    AVCodecContext* dec = decoder(stream);
    for (;;) {
        int rc = avcodec_receive_frame(dec, frame_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            if (onBad == OnBadPacket::Skip) {  // the next packet starts afresh
                ++skipped_;
                return true;
            }
            error = "decoding failed: " + error_text(rc);
            return false;
        }
        bool ok = sink(stream, frame_.get());
        av_frame_unref(frame_.get());
        if (!ok) return false;
    }
}

bool Input::decode_all(const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad, std::string& error) {
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) return false;
    for (;;) {
        int rc = av_read_frame(ctx_, pkt.get());
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            // A file that cannot be read further ends there when damage is tolerated.
            if (onBad == OnBadPacket::Skip) {
                endedEarly_ = error_text(rc);
                break;
            }
            error = "reading failed: " + error_text(rc);
            return false;
        }
        int stream = pkt->stream_index;
        AVCodecContext* dec = stream < static_cast<int>(decoders_.size()) ? decoder(stream) : nullptr;
        if (!dec) {
            av_packet_unref(pkt.get());
            continue;
        }
        if (pkt->flags & AV_PKT_FLAG_CORRUPT) ++cutPackets_;
        const bool fed = feed(stream, pkt.get(), sink, onBad, error);
        av_packet_unref(pkt.get());
        if (!fed) return false;
    }
    for (size_t i = 0; i < decoders_.size(); ++i)
        if (decoders_[i] && !feed(static_cast<int>(i), nullptr, sink, onBad, error)) return false;
    return true;
}

bool Input::feed(int stream, AVPacket* pkt, const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad,
                 std::string& error) {
    AVBSFContext* filter = filters_[static_cast<size_t>(stream)].get();
    if (!filter) return decode(stream, pkt, sink, onBad, error);
    int rc = av_bsf_send_packet(filter, pkt);  // takes the packet's data
    if (rc < 0) {
        if (onBad == OnBadPacket::Fail) {
            error = "bad data in the stream: " + error_text(rc);
            return false;
        }
        ++skipped_;
        return true;
    }
    while ((rc = av_bsf_receive_packet(filter, filtered_.get())) == 0) {
        const bool decoded = decode(stream, filtered_.get(), sink, onBad, error);
        av_packet_unref(filtered_.get());
        if (!decoded) return false;
    }
    return pkt || decode(stream, nullptr, sink, onBad, error);  // the filter drained: the decoder too
}

bool Input::decode(int stream, AVPacket* pkt, const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad,
                   std::string& error) {
    AVCodecContext* dec = decoder(stream);
    int rc = avcodec_send_packet(dec, pkt);
    // A decoder with frames waiting takes the packet once they are out: it is not lost.
    if (rc == AVERROR(EAGAIN)) {
        if (!drain(stream, sink, onBad, error)) return false;
        rc = avcodec_send_packet(dec, pkt);
    }
    if (pkt && rc < 0 && rc != AVERROR(EAGAIN)) {
        if (onBad == OnBadPacket::Fail) {
            error = "bad data in the stream: " + error_text(rc);
            return false;
        }
        ++skipped_;
        return true;
    }
    return drain(stream, sink, onBad, error);
}

std::string Input::cut_short(int stream, int64_t frames) const {
    const int64_t size = ctx_ && ctx_->pb ? avio_size(ctx_->pb) : -1;
    if (cutPackets_ == 0 && !(riffEnd_ > 0 && size >= 0 && size < riffEnd_)) return "";
    const int64_t announced = stream >= 0 ? ctx_->streams[stream]->nb_frames : 0;
    if (cutPackets_ == 0 && announced > 0 && frames >= announced) return "";  // only the index after them is gone
    std::string text = "the file is cut short";
    if (announced > frames)
        text += ": it ends after frame " + std::to_string(frames) + " of the " + std::to_string(announced) +
                " its header announces";
    if (cutPackets_ > 0 && stream >= 0)
        text += cutPackets_ == 1 ? " (it ends in the middle of a frame)"
                                 : " (" + std::to_string(cutPackets_) + " frames are incomplete)";
    return text;
}

}  // namespace avkit
