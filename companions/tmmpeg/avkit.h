#pragma once
// Small RAII layer over FFmpeg's libraries, shared by the video companions (Tmmpeg,
// Tmmpegd, Tmavi) and kept inside them: nothing above a companion sees these types.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace avkit {

// Text of an FFmpeg error code.
std::string error_text(int err);

// The diagnostics of one companion call. While it lives, report() and FFmpeg's own error
// messages go to it (an inner one stands for an outer one until it ends); FFmpeg prints
// nothing. Its message is what the call hands back with its result.
class Diagnostics {
public:
    Diagnostics();
    ~Diagnostics();
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;
    // The last report, with FFmpeg's error messages since the call began after it; "" when none.
    const std::string& message() const { return message_; }

private:
    friend void report(const char* companion, const std::string& message);
    friend void keep_library_log(void* context, int level, const char* format, va_list args);
    std::string message_, log_;
    Diagnostics* outer_;
};

// Keeps a companion's diagnostic in the call's Diagnostics (dropped when there is none).
void report(const char* companion, const std::string& message);

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct BsfDeleter {
    void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using BsfPtr = std::unique_ptr<AVBSFContext, BsfDeleter>;

// A frame with its own buffers of the given format and size; null on failure.
FramePtr make_frame(AVPixelFormat format, int width, int height);

// A netpbm P6 picture (maxval up to 65535; two-byte samples are big-endian).
struct PpmImage {
    int width = 0, height = 0, maxval = 0;
    std::vector<uint8_t> pixels;
    AVPixelFormat format() const { return maxval > 255 ? AV_PIX_FMT_RGB48BE : AV_PIX_FMT_RGB24; }
    int stride() const { return width * (maxval > 255 ? 6 : 3); }
};
bool read_ppm(const std::string& path, PpmImage& image, std::string& error);
// Writes a P6 picture of 8-bit RGB rows; false when the file cannot be written whole.
bool write_ppm(const std::string& path, int width, int height, const uint8_t* rgb, int stride);

// Converts pictures of any format and size to one destination format and size.
class Scaler {
public:
    Scaler(AVPixelFormat dstFormat, int dstWidth, int dstHeight)
        : format_(dstFormat), width_(dstWidth), height_(dstHeight) {}
    // Returns a fresh destination frame, null on failure.
    FramePtr convert(const uint8_t* const src[], const int srcStride[], AVPixelFormat srcFormat, int srcWidth,
                     int srcHeight);
    FramePtr convert(const AVFrame* src) {
        return convert(src->data, src->linesize, static_cast<AVPixelFormat>(src->format), src->width, src->height);
    }

private:
    AVPixelFormat format_;
    int width_, height_;
    SwsContext* sws_ = nullptr;  // cached, owned through holder_
    SwsPtr holder_;
};

// A muxer writing encoded streams to one file. Every stream is fed by its own encoder;
// encode() sends a frame (null flushes) and writes every packet that comes out.
class Muxer {
public:
    Muxer() = default;
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;
    ~Muxer();

    // muxerName: libavformat's short name ("mpeg", "vob", "mpeg1video", "wav" ...).
    bool open(const std::string& path, const char* muxerName, std::string& error);
    // Adds a stream for an opened encoder; returns its index, -1 on failure.
    int add_stream(AVCodecContext* encoder, std::string& error);
    // Adds a stream whose packets come ready-made (write_packet); -1 on failure.
    int add_raw_stream(const AVCodecParameters& par, AVRational timeBase, std::string& error);
    // Writes one ready-made packet, its time stamps in timeBase.
    bool write_packet(int stream, AVPacket* pkt, AVRational timeBase, std::string& error);
    bool begin(std::string& error);
    bool encode(int stream, AVFrame* frame, std::string& error);
    // Flushes every encoder, writes the trailer and closes the file.
    bool finish(std::string& error);

private:
    AVFormatContext* ctx_ = nullptr;
    std::vector<AVCodecContext*> encoders_;  // by stream; null for raw streams
    bool headerWritten_ = false;
    bool closed_ = false;
};

// The demuxers of films, for Input::open: the containers a film may come in, also when its
// name says another, but no playlist or concatenation that names further files.
inline constexpr const char* kFilmDemuxers = "avi,flic,mov,matroska,asf,mpeg,mpegts,mpegvideo,mjpeg";

// An opened input file with decoders for the streams asked for.
class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input();

    // Opens the file at path by the file protocol alone; with formats ("avi,flic"), only
    // those demuxers may read it, so that no playlist or concatenation inside a file can
    // make FFmpeg open others.
    bool open(const std::string& path, std::string& error, const char* formats = nullptr);
    // Best stream of the type with an opened decoder; -1 when there is none. MPEG-4 Part 2
    // passes FFmpeg's unpacking filter first: B-frames stored "packed" (two pictures in one
    // chunk, as DivX and XviD write them) all reach the decoder, also where the stream
    // does not say it is packed.
    int open_decoder(AVMediaType type, std::string& error);
    AVCodecContext* decoder(int stream) const;
    AVStream* stream(int index) const { return ctx_->streams[index]; }
    // Fraction of the file read so far, 0 to 1 (0 when the size is unknown).
    double position() const;

    // What happens to a packet that a decoder refuses.
    enum class OnBadPacket { Fail, Skip };
    // Reads every packet of the opened streams and hands each decoded frame to sink
    // (stream index, frame); sink returns false to stop with failure. Decoders are
    // flushed at the end of the file.
    bool decode_all(const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad, std::string& error);
    // With OnBadPacket::Skip: the packets a decoder refused, and why the file could not be
    // read to its end ("" when it was).
    int skipped_packets() const { return skipped_; }
    const std::string& ended_early() const { return endedEarly_; }
    // Why the end of the film is missing, "" when the file is whole: it ends inside a
    // packet, or before the end its RIFF header gives (a recording cut off). frames is the
    // number of pictures taken from the stream, to be set against what its header announces
    // (stream -1: no such count).
    std::string cut_short(int stream, int64_t frames) const;

private:
    bool drain(int stream, const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad, std::string& error);
    // One packet (null: the end) through the stream's filter, if any, to its decoder.
    bool feed(int stream, AVPacket* pkt, const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad,
              std::string& error);
    bool decode(int stream, AVPacket* pkt, const std::function<bool(int, AVFrame*)>& sink, OnBadPacket onBad,
                std::string& error);

    AVFormatContext* ctx_ = nullptr;
    std::vector<CodecPtr> decoders_;  // by stream index, null when not decoded
    std::vector<BsfPtr> filters_;     // by stream index, null when its packets go straight on
    PacketPtr filtered_;
    FramePtr frame_;
    int skipped_ = 0;
    int cutPackets_ = 0;   // packets of the decoded streams that the file holds only in part
    int64_t riffEnd_ = 0;  // where the RIFF header says the file ends, 0 when it is no RIFF
    std::string endedEarly_;
};

}  // namespace avkit
