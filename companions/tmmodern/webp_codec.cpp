// WebP through libwebp: still pictures by the simple encoder, animations by its animation
// encoder; metadata in the container's ICCP, EXIF and XMP chunks.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>

#include "common/temp_target.h"
#include "tmmodern/codecs.h"
#include "tmmodern/samples.h"

namespace tmmodern {
namespace {

struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* dec) const { WebPAnimDecoderDelete(dec); }
};
struct AnimEncoderDeleter {
    void operator()(WebPAnimEncoder* enc) const { WebPAnimEncoderDelete(enc); }
};

std::string chunk(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator it;
    std::string bytes;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &it))
        bytes.assign(reinterpret_cast<const char*>(it.chunk.bytes), it.chunk.size);
    WebPDemuxReleaseChunkIterator(&it);
    return bytes;
}

const char* encode_error(WebPEncodingError code) {
    switch (code) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "there is not enough memory";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "the picture is larger than WebP allows (16383 x 16383)";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "the file would be larger than WebP allows (4 GiB)";
        default:
            return "the WebP encoder failed";
    }
}

bool fill_config(const WebpOptions& options, WebPConfig* config) {
    if (!WebPConfigInit(config)) return false;
    config->lossless = options.lossless ? 1 : 0;
    config->quality = float(std::clamp(options.quality, 0, 100));
    config->method = std::clamp(options.effort, 0, 6);
    config->alpha_quality = std::clamp(options.alphaQuality, 0, 100);
    config->thread_level = options.threads > 1 ? 1 : 0;
    // Lossless keeps the colour under fully transparent pixels, as the source has it.
    config->exact = options.lossless ? 1 : 0;
    return WebPValidateConfig(config) != 0;
}

// The frame imported into a WebPPicture (8-bit, RGB or RGBA): as YUV for the lossy coder,
// which then needs no conversion pass of its own, as ARGB for the lossless one.
bool import_frame(const Picture& picture, const Frame& frame, bool alpha, bool argb, WebPPicture* out) {
    if (!WebPPictureInit(out)) return false;
    out->use_argb = argb ? 1 : 0;
    out->width = picture.width;
    out->height = picture.height;
    std::vector<unsigned char> room;
    const unsigned char* rgb = frame_as(picture, frame, 8, alpha, &room);
    return alpha ? WebPPictureImportRGBA(out, rgb, picture.width * 4)
                 : WebPPictureImportRGB(out, rgb, picture.width * 3);
}

}  // namespace

ReadResult read_webp_bytes(const std::string& bytes) {
    ReadResult result;
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux) {
        result.error = "it is no WebP file libwebp can read, or it is damaged";
        return result;
    }
    const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    Picture& picture = result.picture;
    if (flags & ICCP_FLAG) picture.metadata.icc = chunk(demux.get(), "ICCP");
    if (flags & EXIF_FLAG) picture.metadata.exif = exif_from_block(chunk(demux.get(), "EXIF"));
    if (flags & XMP_FLAG) picture.metadata.xmp = chunk(demux.get(), "XMP ");

    WebPAnimDecoderOptions decOptions;
    if (!WebPAnimDecoderOptionsInit(&decOptions)) {
        result.error = "libwebp cannot start its decoder";
        return result;
    }
    decOptions.color_mode = MODE_RGBA;
    decOptions.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> dec(WebPAnimDecoderNew(&data, &decOptions));
    WebPAnimInfo info;
    if (!dec || !WebPAnimDecoderGetInfo(dec.get(), &info)) {
        result.error = "its WebP data cannot be decoded";
        return result;
    }
    picture.width = int(info.canvas_width);
    picture.height = int(info.canvas_height);
    picture.bits = 8;
    picture.alpha = (flags & ALPHA_FLAG) != 0;
    picture.loops = int(info.loop_count);
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(dec.get())) {
        uint8_t* rgba = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(dec.get(), &rgba, &timestamp)) {
            result.error = "its WebP data is damaged at frame " + std::to_string(picture.frames.size() + 1);
            return result;
        }
        Picture full = picture;  // the canvas as RGBA, made RGB below when there is no alpha
        full.alpha = true;
        Frame frame;
        frame.samples.assign(rgba, rgba + full.frame_bytes());
        frame.delayMs = timestamp - previous;
        previous = timestamp;
        if (!picture.alpha) frame.samples = convert_frame(full, frame, 8, false);
        picture.frames.push_back(std::move(frame));
    }
    if (picture.frames.empty()) {
        result.error = "the WebP file holds no picture";
        return result;
    }
    if (picture.frames.size() == 1) picture.frames[0].delayMs = 0;
    // WebP has no orientation of its own; the EXIF's is applied as viewers do.
    const int orientation = exif_orientation(picture.metadata.exif);
    if (orientation != 1) {
        turn_upright(picture, orientation);
        set_exif_orientation(picture.metadata.exif, 1);
    }
    result.ok = true;
    return result;
}

WriteResult write_webp(const Picture& picture, const WebpOptions& options, const std::string& path) {
    WriteResult result;
    if (picture.frames.empty() || picture.width <= 0 || picture.height <= 0) {
        result.error = "there is no picture to write";
        return result;
    }
    WebPConfig config;
    if (!fill_config(options, &config)) {
        result.error = "the WebP settings are out of range";
        return result;
    }
    const bool alpha = picture.alpha && options.alpha;
    if (picture.alpha && !alpha) add_dropped(result.dropped, "alpha");
    if (picture.bits > 8) add_dropped(result.dropped, "depth");

    WebPData assembled{nullptr, 0};
    std::unique_ptr<WebPMux, MuxDeleter> mux;
    if (picture.frames.size() == 1) {
        WebPPicture pic;
        if (!import_frame(picture, picture.frames[0], alpha, config.lossless != 0, &pic)) {
            result.error = "there is not enough memory";
            return result;
        }
        WebPMemoryWriter writer;
        WebPMemoryWriterInit(&writer);
        pic.writer = WebPMemoryWrite;
        pic.custom_ptr = &writer;
        const bool encoded = WebPEncode(&config, &pic) != 0;
        const WebPEncodingError code = pic.error_code;
        WebPPictureFree(&pic);
        if (!encoded) {
            WebPMemoryWriterClear(&writer);
            result.error = encode_error(code);
            return result;
        }
        WebPData image{writer.mem, writer.size};
        mux.reset(WebPMuxCreate(&image, 1));
        WebPMemoryWriterClear(&writer);
    } else {
        WebPAnimEncoderOptions animOptions;
        if (!WebPAnimEncoderOptionsInit(&animOptions)) {
            result.error = "libwebp cannot start its animation encoder";
            return result;
        }
        animOptions.anim_params.loop_count = std::max(0, picture.loops);
        std::unique_ptr<WebPAnimEncoder, AnimEncoderDeleter> enc(
            WebPAnimEncoderNew(picture.width, picture.height, &animOptions));
        if (!enc) {
            result.error = "libwebp cannot start its animation encoder";
            return result;
        }
        int timestamp = 0;
        for (const Frame& frame : picture.frames) {
            WebPPicture pic;
            if (!import_frame(picture, frame, alpha, true, &pic)) {
                result.error = "there is not enough memory";
                return result;
            }
            const bool added = WebPAnimEncoderAdd(enc.get(), &pic, timestamp, &config) != 0;
            WebPPictureFree(&pic);
            if (!added) {
                result.error = std::string("the WebP animation encoder failed: ") + WebPAnimEncoderGetError(enc.get());
                return result;
            }
            // A frame shown for no time would vanish from the animation.
            timestamp += std::max(frame.delayMs, 10);
        }
        WebPData anim{nullptr, 0};
        if (!WebPAnimEncoderAdd(enc.get(), nullptr, timestamp, nullptr) || !WebPAnimEncoderAssemble(enc.get(), &anim)) {
            result.error = std::string("the WebP animation encoder failed: ") + WebPAnimEncoderGetError(enc.get());
            return result;
        }
        mux.reset(WebPMuxCreate(&anim, 1));
        WebPDataClear(&anim);
    }
    if (!mux) {
        result.error = "libwebp cannot assemble the file";
        return result;
    }
    auto add_chunk = [&](const char* fourcc, const std::string& bytes) {
        if (bytes.empty()) return true;
        WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        return WebPMuxSetChunk(mux.get(), fourcc, &data, 1) == WEBP_MUX_OK;
    };
    if (!add_chunk("ICCP", picture.metadata.icc) || !add_chunk("EXIF", picture.metadata.exif) ||
        !add_chunk("XMP ", picture.metadata.xmp) || WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        result.error = "libwebp cannot add the picture's metadata to the file";
        return result;
    }
    std::string bytes(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    return written_whole(path, bytes, result);
}

}  // namespace tmmodern
