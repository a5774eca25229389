// Animated AVIF (an AV1 image sequence) through libavif: libheif reads and writes HEIF items
// only, not the timed frames of a sequence.
#include <avif/avif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/temp_target.h"
#include "tmmodern/codecs.h"
#include "tmmodern/samples.h"

namespace tmmodern {
namespace {

struct DecoderDeleter {
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
struct EncoderDeleter {
    void operator()(avifEncoder* e) const { avifEncoderDestroy(e); }
};
struct ImageDeleter {
    void operator()(avifImage* i) const { avifImageDestroy(i); }
};

std::string said(const char* what, avifResult result) { return std::string(what) + ": " + avifResultToString(result); }

}  // namespace

bool is_avif_sequence(std::string_view head) {
    // The file type box: its major brand and the compatible brands after the minor version.
    if (head.size() < 16 || head.substr(4, 4) != "ftyp") return false;
    const std::size_t size =
        std::min<std::size_t>(head.size(), (std::size_t(uint8_t(head[2])) << 8) | uint8_t(head[3]));
    if (head.substr(8, 4) == "avis") return true;
    for (std::size_t at = 16; at + 4 <= size; at += 4)
        if (head.substr(at, 4) == "avis") return true;
    return false;
}

ReadResult read_avif_sequence(const std::string& bytes) {
    ReadResult result;
    std::unique_ptr<avifDecoder, DecoderDeleter> dec(avifDecoderCreate());
    if (!dec) {
        result.error = "libavif cannot start its decoder";
        return result;
    }
    dec->maxThreads = 1;
    avifResult rc = avifDecoderSetIOMemory(dec.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (rc == AVIF_RESULT_OK) rc = avifDecoderParse(dec.get());
    if (rc != AVIF_RESULT_OK) {
        result.error = said("it cannot be read as an AVIF sequence", rc);
        return result;
    }
    Picture& picture = result.picture;
    picture.width = int(dec->image->width);
    picture.height = int(dec->image->height);
    picture.bits = dec->image->depth > 8 ? 16 : 8;
    picture.alpha = dec->alphaPresent != 0;
    const avifImage* first = dec->image;
    if (first->icc.size) picture.metadata.icc.assign(reinterpret_cast<const char*>(first->icc.data), first->icc.size);
    if (first->exif.size)
        picture.metadata.exif =
            exif_from_block(std::string(reinterpret_cast<const char*>(first->exif.data), first->exif.size));
    if (first->xmp.size) picture.metadata.xmp.assign(reinterpret_cast<const char*>(first->xmp.data), first->xmp.size);
    while ((rc = avifDecoderNextImage(dec.get())) == AVIF_RESULT_OK) {
        if (int(dec->image->width) != picture.width || int(dec->image->height) != picture.height) {
            result.error = "the frames of the AVIF sequence differ in size";
            return result;
        }
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, dec->image);
        rgb.format = picture.alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
        rgb.depth = uint32_t(picture.bits);
        Frame frame;
        frame.samples.resize(picture.frame_bytes());
        rgb.pixels = frame.samples.data();
        rgb.rowBytes = uint32_t(frame.samples.size() / std::size_t(picture.height));
        if ((rc = avifImageYUVToRGB(dec->image, &rgb)) != AVIF_RESULT_OK) {
            result.error = said("a frame of the AVIF sequence cannot be decoded", rc);
            return result;
        }
        frame.delayMs = int(std::lround(dec->imageTiming.duration * 1000.0));
        picture.frames.push_back(std::move(frame));
    }
    if (rc != AVIF_RESULT_NO_IMAGES_REMAINING || picture.frames.empty()) {
        result.error = said("the AVIF sequence is damaged", rc);
        return result;
    }
    set_exif_orientation(picture.metadata.exif, 1);
    result.ok = true;
    return result;
}

WriteResult write_avif_sequence(const Picture& picture, const HeifOptions& options, const std::string& path) {
    WriteResult result;
    std::unique_ptr<avifEncoder, EncoderDeleter> enc(avifEncoderCreate());
    if (!enc) {
        result.error = "libavif cannot start its encoder";
        return result;
    }
    enc->maxThreads = std::clamp(options.threads, 1, 64);
    enc->speed = std::clamp(options.speed, 0, 9);
    enc->timescale = 1000;  // durations in milliseconds
    // One quantizer for every frame, the one libheif gives a still picture of that quality.
    const int quantizer = options.lossless ? 0 : ((100 - std::clamp(options.quality, 0, 100)) * 63 + 50) / 100;
    enc->minQuantizer = enc->maxQuantizer = quantizer;
    const bool alpha = picture.alpha && options.alpha;
    if (picture.alpha && !alpha) add_dropped(result.dropped, "alpha");
    const uint32_t depth = options.bitDepth >= 12 ? 12 : options.bitDepth >= 10 ? 10 : 8;
    if (int(depth) < picture.bits) add_dropped(result.dropped, "depth");
    for (std::size_t i = 0; i < picture.frames.size(); ++i) {
        std::unique_ptr<avifImage, ImageDeleter> image(
            avifImageCreate(uint32_t(picture.width), uint32_t(picture.height), depth,
                            options.lossless ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420));
        if (!image) {
            result.error = "there is not enough memory";
            return result;
        }
        if (options.lossless) image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
        if (i == 0) {
            const Metadata& m = picture.metadata;
            if (!m.icc.empty())
                avifImageSetProfileICC(image.get(), reinterpret_cast<const uint8_t*>(m.icc.data()), m.icc.size());
            if (!m.exif.empty())
                avifImageSetMetadataExif(image.get(), reinterpret_cast<const uint8_t*>(m.exif.data()), m.exif.size());
            if (!m.xmp.empty())
                avifImageSetMetadataXMP(image.get(), reinterpret_cast<const uint8_t*>(m.xmp.data()), m.xmp.size());
        }
        std::vector<unsigned char> room;
        const unsigned char* samples = frame_as(picture, picture.frames[i], picture.bits, alpha, &room);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image.get());
        rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
        rgb.depth = uint32_t(picture.bits);
        rgb.pixels = const_cast<uint8_t*>(samples);  // read only: the conversion's source
        rgb.rowBytes = uint32_t(std::size_t(picture.width) * (alpha ? 4 : 3) * std::size_t(picture.bits / 8));
        avifResult rc = avifImageRGBToYUV(image.get(), &rgb);
        if (rc == AVIF_RESULT_OK)
            rc = avifEncoderAddImage(enc.get(), image.get(), uint64_t(std::max(picture.frames[i].delayMs, 1)),
                                     AVIF_ADD_IMAGE_FLAG_NONE);
        if (rc != AVIF_RESULT_OK) {
            result.error = said("the AVIF encoder failed", rc);
            return result;
        }
    }
    avifRWData output = AVIF_DATA_EMPTY;
    const avifResult rc = avifEncoderFinish(enc.get(), &output);
    if (rc != AVIF_RESULT_OK) {
        avifRWDataFree(&output);
        result.error = said("the AVIF encoder failed", rc);
        return result;
    }
    const std::string bytes(reinterpret_cast<const char*>(output.data), output.size);
    avifRWDataFree(&output);
    return written_whole(path, bytes, result);
}

}  // namespace tmmodern
