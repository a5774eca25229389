// HEIC and AVIF through libheif: every top-level image of a collection is a frame, the
// primary one first; metadata in its Exif and XMP items and its colour profile.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/temp_target.h"
#include "tmmodern/codecs.h"
#include "tmmodern/samples.h"

namespace tmmodern {
namespace {

struct ContextDeleter {
    void operator()(heif_context* ctx) const { heif_context_free(ctx); }
};
struct HandleDeleter {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* enc) const { heif_encoder_release(enc); }
};
using Handle = std::unique_ptr<const heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<const heif_image, ImageDeleter>;

std::string said(const char* what, const heif_error& error) {
    return std::string(what) + ": " + (error.message && *error.message ? error.message : "libheif failed");
}

// The Exif and XMP items of the image.
void read_metadata(const heif_image_handle* handle, Metadata* metadata) {
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
    std::vector<heif_item_id> ids(std::max(count, 0));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
    for (heif_item_id id : ids) {
        const std::string type = heif_image_handle_get_metadata_type(handle, id);
        const std::string content = heif_image_handle_get_metadata_content_type(handle, id);
        std::string bytes(heif_image_handle_get_metadata_size(handle, id), '\0');
        if (heif_image_handle_get_metadata(handle, id, bytes.data()).code != heif_error_Ok) continue;
        if (type == "Exif" && metadata->exif.empty())
            metadata->exif = exif_from_block(bytes);
        else if (type == "mime" && content == "application/rdf+xml" && metadata->xmp.empty())
            metadata->xmp = bytes;
    }
    const size_t icc = heif_image_handle_get_raw_color_profile_size(handle);
    if (icc > 0) {
        std::string profile(icc, '\0');
        if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok)
            metadata->icc = std::move(profile);
    }
}

// One decoded image as a frame of picture (its size and depth set by the first image).
bool decode_frame(const heif_image_handle* handle, const Picture& picture, Frame* frame, std::string* why) {
    const bool deep = picture.bits == 16;
    const heif_chroma chroma =
        deep ? (picture.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (picture.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(handle, &raw, heif_colorspace_RGB, chroma, nullptr);
    Image image(raw);
    if (error.code != heif_error_Ok) {
        *why = said("its HEIF image cannot be decoded", error);
        return false;
    }
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || heif_image_get_width(image.get(), heif_channel_interleaved) != picture.width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != picture.height) {
        *why = "libheif gave no picture of the stated size";
        return false;
    }
    const int sourceBits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    const std::size_t rowBytes = picture.frame_bytes() / picture.height;
    frame->samples.resize(picture.frame_bytes());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(frame->samples.data() + y * rowBytes, plane + std::size_t(y) * stride, rowBytes);
    if (deep && sourceBits > 8 && sourceBits < 16) {
        // 10 or 12 significant bits, stretched to the whole 16-bit range.
        auto* s = reinterpret_cast<uint16_t*>(frame->samples.data());
        const std::size_t n = frame->samples.size() / 2;
        const int up = 16 - sourceBits, down = sourceBits - up;
        for (std::size_t i = 0; i < n; ++i) s[i] = uint16_t(s[i] << up | (down > 0 ? s[i] >> down : 0));
    }
    return true;
}

heif_error write_to_string(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

ReadResult read_heif_file(const std::string& path) {
    ReadResult result;
    std::unique_ptr<heif_context, ContextDeleter> ctx(heif_context_alloc());
    heif_error error = heif_context_read_from_file(ctx.get(), path.c_str(), nullptr);
    if (error.code != heif_error_Ok) {
        result.error = said("it cannot be read as HEIF", error);
        return result;
    }
    const int count = heif_context_get_number_of_top_level_images(ctx.get());
    std::vector<heif_item_id> ids(std::max(count, 0));
    heif_context_get_list_of_top_level_image_IDs(ctx.get(), ids.data(), count);
    heif_item_id primary = 0;
    if (heif_context_get_primary_image_ID(ctx.get(), &primary).code == heif_error_Ok) {
        auto at = std::find(ids.begin(), ids.end(), primary);
        if (at != ids.end()) std::rotate(ids.begin(), at, at + 1);
    }
    if (ids.empty()) {
        result.error = "the HEIF file holds no image";
        return result;
    }
    Picture& picture = result.picture;
    for (heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        error = heif_context_get_image_handle(ctx.get(), id, &raw);
        Handle handle(raw);
        if (error.code != heif_error_Ok) {
            result.error = said("its HEIF image cannot be found", error);
            return result;
        }
        if (picture.frames.empty()) {
            picture.width = heif_image_handle_get_width(handle.get());
            picture.height = heif_image_handle_get_height(handle.get());
            picture.bits = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ? 16 : 8;
            picture.alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
            read_metadata(handle.get(), &picture.metadata);
            // libheif applies the file's rotation and mirroring; the EXIF's is then stale.
            set_exif_orientation(picture.metadata.exif, 1);
        } else if (heif_image_handle_get_width(handle.get()) != picture.width ||
                   heif_image_handle_get_height(handle.get()) != picture.height) {
            // Frames share one size: an image of another size in the collection is left out.
            add_dropped(result.dropped, "frames");
            continue;
        }
        Frame frame;
        if (!decode_frame(handle.get(), picture, &frame, &result.error)) return result;
        picture.frames.push_back(std::move(frame));
    }
    result.ok = true;
    return result;
}

WriteResult write_heif(const Picture& picture, const HeifOptions& options, const std::string& path) {
    WriteResult result;
    if (picture.frames.empty() || picture.width <= 0 || picture.height <= 0) {
        result.error = "there is no picture to write";
        return result;
    }
    if (options.codec == HeifCodec::Av1 && picture.frames.size() > 1 &&
        std::any_of(picture.frames.begin(), picture.frames.end(), [](const Frame& f) { return f.delayMs > 0; }))
        return write_avif_sequence(picture, options, path);  // an animation stays one
    const char* format = options.codec == HeifCodec::Av1 ? "AVIF" : "HEIC";
    std::unique_ptr<heif_context, ContextDeleter> ctx(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    heif_error error = heif_context_get_encoder_for_format(
        ctx.get(), options.codec == HeifCodec::Av1 ? heif_compression_AV1 : heif_compression_HEVC, &rawEncoder);
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    if (error.code != heif_error_Ok) {
        result.error = said((std::string("libheif has no ") + format + " encoder").c_str(), error);
        return result;
    }
    heif_encoder_set_lossy_quality(encoder.get(), std::clamp(options.quality, 0, 100));
    heif_encoder_set_lossless(encoder.get(), options.lossless ? 1 : 0);
    const int speed = std::clamp(options.speed, 0, 9);
    if (options.codec == HeifCodec::Av1) {
        heif_encoder_set_parameter_integer(encoder.get(), "speed", speed);
        heif_encoder_set_parameter_integer(encoder.get(), "threads", std::clamp(options.threads, 1, 64));
    } else {
        static const char* const kPresets[] = {"placebo", "veryslow", "slower",   "slow",      "medium",
                                               "fast",    "faster",   "veryfast", "superfast", "ultrafast"};
        heif_encoder_set_parameter_string(encoder.get(), "preset", kPresets[speed]);
    }
    int depth = options.bitDepth >= 12 ? 12 : options.bitDepth >= 10 ? 10 : 8;
    // libaom 3.6 under libheif 1.15 fails 10-bit AV1 alpha and stops the whole process on an
    // assertion for 10-bit 4:2:0 and 4:4:4 colour; 12 bits encode, and hold every 10-bit value.
    if (options.codec == HeifCodec::Av1 && depth == 10) depth = 12;
    if (options.lossless) heif_encoder_set_parameter_string(encoder.get(), "chroma", "444");
    const bool alpha = picture.alpha && options.alpha;
    if (picture.alpha && !alpha) add_dropped(result.dropped, "alpha");
    if (depth < picture.bits) add_dropped(result.dropped, "depth");
    const bool deep = depth > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_encoding_options* encoding = heif_encoding_options_alloc();
    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> encodingOwner(encoding,
                                                                                           heif_encoding_options_free);
    heif_color_profile_nclx* nclx = nullptr;
    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclxOwner(
        nullptr, heif_nclx_color_profile_free);
    if (options.lossless) {
        // Lossless only with the colours stored as RGB, not converted to YCbCr.
        nclx = heif_nclx_color_profile_alloc();
        nclxOwner.reset(nclx);
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        encoding->output_nclx_profile = nclx;
    }
    if (picture.frames.size() > 1) {
        bool timed = false;
        for (const Frame& f : picture.frames) timed = timed || f.delayMs > 0;
        if (timed) add_dropped(result.dropped, "delays");
    }

    heif_image_handle* primaryHandle = nullptr;
    for (std::size_t i = 0; i < picture.frames.size(); ++i) {
        heif_image* raw = nullptr;
        error = heif_image_create(picture.width, picture.height, heif_colorspace_RGB, chroma, &raw);
        Image image(raw);
        if (error.code == heif_error_Ok)
            error = heif_image_add_plane(raw, heif_channel_interleaved, picture.width, picture.height, depth);
        if (error.code != heif_error_Ok) {
            result.error = said("libheif cannot hold the picture", error);
            return result;
        }
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
        std::vector<unsigned char> room;
        const unsigned char* samples = frame_as(picture, picture.frames[i], deep ? 16 : 8, alpha, &room);
        const std::size_t rowBytes = std::size_t(picture.width) * (alpha ? 4 : 3) * (deep ? 2 : 1);
        for (int y = 0; y < picture.height; ++y) {
            uint8_t* row = plane + std::size_t(y) * stride;
            std::memcpy(row, samples + y * rowBytes, rowBytes);
            if (deep) {
                auto* s = reinterpret_cast<uint16_t*>(row);
                for (std::size_t k = 0; k < rowBytes / 2; ++k) s[k] = uint16_t(s[k] >> (16 - depth));
            }
        }
        if (!picture.metadata.icc.empty())
            heif_image_set_raw_color_profile(raw, "prof", picture.metadata.icc.data(), picture.metadata.icc.size());
        if (nclx) heif_image_set_nclx_color_profile(raw, nclx);
        heif_image_handle* handle = nullptr;
        error = heif_context_encode_image(ctx.get(), raw, encoder.get(), encoding, &handle);
        if (error.code != heif_error_Ok) {
            result.error = said((std::string("the ") + format + " encoder failed").c_str(), error);
            return result;
        }
        if (i == 0)
            primaryHandle = handle;
        else
            heif_image_handle_release(handle);
    }
    Handle primary(primaryHandle);
    if (!picture.metadata.exif.empty())
        error = heif_context_add_exif_metadata(ctx.get(), primary.get(), picture.metadata.exif.data(),
                                               int(picture.metadata.exif.size()));
    if (error.code == heif_error_Ok && !picture.metadata.xmp.empty())
        error = heif_context_add_XMP_metadata(ctx.get(), primary.get(), picture.metadata.xmp.data(),
                                              int(picture.metadata.xmp.size()));
    if (error.code != heif_error_Ok) {
        result.error = said("libheif cannot store the picture's metadata", error);
        return result;
    }
    std::string bytes;
    heif_writer writer{1, write_to_string};
    error = heif_context_write(ctx.get(), &writer, &bytes);
    if (error.code != heif_error_Ok) {
        result.error = said("libheif cannot assemble the file", error);
        return result;
    }
    return written_whole(path, bytes, result);
}

}  // namespace tmmodern
