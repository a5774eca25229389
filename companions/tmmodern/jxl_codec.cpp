// JPEG XL through libjxl: lossy or lossless frames, animations with their frame durations,
// metadata in the container's Exif and xml boxes and the codestream's colour profile.
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/temp_target.h"
#include "tmmodern/codecs.h"
#include "tmmodern/samples.h"

namespace tmmodern {
namespace {

// The distance that libjxl's own tools give to a quality of 0..100.
float distance_of_quality(int quality) {
    const float q = float(std::clamp(quality, 0, 100));
    if (q >= 100) return 0.0f;
    if (q >= 30) return 0.1f + (100.0f - q) * 0.09f;
    return 6.4f + std::pow(2.5f, (30.0f - q) / 5.0f) / 6.25f;
}

}  // namespace

ReadResult read_jxl_bytes(const std::string& bytes) {
    ReadResult result;
    JxlDecoderPtr dec = JxlDecoderMake(nullptr);
    JxlThreadParallelRunnerPtr runner = JxlThreadParallelRunnerMake(nullptr, 1);
    if (!dec || !runner ||
        JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME |
                                                 JXL_DEC_FULL_IMAGE | JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
        JxlDecoderSetParallelRunner(dec.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS) {
        result.error = "libjxl cannot start its decoder";
        return result;
    }
    JxlDecoderSetInput(dec.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    JxlDecoderCloseInput(dec.get());

    Picture& picture = result.picture;
    JxlBasicInfo info{};
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    double msPerTick = 0;
    Frame frame;
    std::string boxData, boxType;  // the box being read, when it is one we keep
    std::size_t boxFilled = 0;
    auto finish_box = [&] {
        if (boxType.empty()) return;
        const std::size_t unused = JxlDecoderReleaseBoxBuffer(dec.get());
        boxData.resize(boxData.size() - unused);
        if (boxType == "Exif" && picture.metadata.exif.empty()) picture.metadata.exif = exif_from_block(boxData);
        if (boxType == "xml " && picture.metadata.xmp.empty()) picture.metadata.xmp = boxData;
        boxType.clear();
    };
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        if (status == JXL_DEC_ERROR || status == JXL_DEC_NEED_MORE_INPUT) {
            result.error =
                status == JXL_DEC_ERROR ? "its JPEG XL data cannot be decoded" : "its JPEG XL data ends early";
            return result;
        }
        if (status == JXL_DEC_SUCCESS) break;
        if (status == JXL_DEC_BOX || status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
            if (status == JXL_DEC_BOX) {
                finish_box();
                JxlBoxType type;
                if (JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE) != JXL_DEC_SUCCESS) continue;
                const std::string name(type, 4);
                if (name != "Exif" && name != "xml ") continue;
                boxType = name;
                boxData.assign(65536, '\0');
                boxFilled = 0;
            } else {
                const std::size_t unused = JxlDecoderReleaseBoxBuffer(dec.get());
                boxFilled = boxData.size() - unused;
                boxData.resize(boxData.size() * 2);
            }
            JxlDecoderSetBoxBuffer(dec.get(), reinterpret_cast<uint8_t*>(boxData.data()) + boxFilled,
                                   boxData.size() - boxFilled);
            continue;
        }
        switch (status) {
            case JXL_DEC_BASIC_INFO:
                if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) {
                    result.error = "its JPEG XL header cannot be read";
                    return result;
                }
                picture.width = int(info.xsize);
                picture.height = int(info.ysize);
                picture.bits = info.bits_per_sample > 8 ? 16 : 8;
                picture.alpha = info.alpha_bits > 0;
                picture.loops = info.have_animation ? int(info.animation.num_loops) : 0;
                if (info.have_animation && info.animation.tps_numerator)
                    msPerTick = 1000.0 * info.animation.tps_denominator / info.animation.tps_numerator;
                format = {uint32_t(picture.channels()), picture.bits == 16 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                          JXL_NATIVE_ENDIAN, 0};
                break;
            case JXL_DEC_COLOR_ENCODING: {
                // A profile the codestream names (sRGB and kin) is no ICC profile of the file's.
                JxlColorEncoding named;
                if (JxlDecoderGetColorAsEncodedProfile(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &named) ==
                    JXL_DEC_SUCCESS)
                    break;
                std::size_t size = 0;
                if (JxlDecoderGetICCProfileSize(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                        JXL_DEC_SUCCESS &&
                    size > 0) {
                    std::string icc(size, '\0');
                    if (JxlDecoderGetColorAsICCProfile(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                                       reinterpret_cast<uint8_t*>(icc.data()), size) == JXL_DEC_SUCCESS)
                        picture.metadata.icc = std::move(icc);
                }
                break;
            }
            case JXL_DEC_FRAME: {
                JxlFrameHeader header;
                frame = Frame{};
                if (JxlDecoderGetFrameHeader(dec.get(), &header) == JXL_DEC_SUCCESS)
                    frame.delayMs = int(std::lround(header.duration * msPerTick));
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                std::size_t size = 0;
                if (JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS ||
                    size != picture.frame_bytes()) {
                    result.error = "libjxl asks for a picture buffer of an unexpected size";
                    return result;
                }
                frame.samples.resize(size);
                if (JxlDecoderSetImageOutBuffer(dec.get(), &format, frame.samples.data(), size) != JXL_DEC_SUCCESS) {
                    result.error = "libjxl refuses the picture buffer";
                    return result;
                }
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                picture.frames.push_back(std::move(frame));
                frame = Frame{};
                break;
            default:
                break;
        }
    }
    finish_box();
    if (picture.frames.empty()) {
        result.error = "the JPEG XL file holds no picture";
        return result;
    }
    // libjxl has turned the pixels upright; the EXIF's orientation would turn them again.
    set_exif_orientation(picture.metadata.exif, 1);
    result.ok = true;
    return result;
}

WriteResult write_jxl(const Picture& picture, const JxlOptions& options, const std::string& path) {
    WriteResult result;
    if (picture.frames.empty() || picture.width <= 0 || picture.height <= 0) {
        result.error = "there is no picture to write";
        return result;
    }
    JxlEncoderPtr enc = JxlEncoderMake(nullptr);
    JxlThreadParallelRunnerPtr runner = JxlThreadParallelRunnerMake(nullptr, std::max(1, options.threads));
    if (!enc || !runner ||
        JxlEncoderSetParallelRunner(enc.get(), JxlThreadParallelRunner, runner.get()) != JXL_ENC_SUCCESS) {
        result.error = "libjxl cannot start its encoder";
        return result;
    }
    auto failed = [&](const char* what) {
        result.error = std::string(what) + " (libjxl error " + std::to_string(int(JxlEncoderGetError(enc.get()))) + ")";
        return result;
    };
    const bool animated = picture.frames.size() > 1;
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(picture.width);
    info.ysize = uint32_t(picture.height);
    info.bits_per_sample = uint32_t(picture.bits);
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    if (picture.alpha) {
        info.alpha_bits = uint32_t(picture.bits);
        info.num_extra_channels = 1;
    }
    if (animated) {
        info.have_animation = JXL_TRUE;
        info.animation.tps_numerator = 1000;  // ticks of a millisecond
        info.animation.tps_denominator = 1;
        info.animation.num_loops = uint32_t(std::max(0, picture.loops));
    }
    if (JxlEncoderSetBasicInfo(enc.get(), &info) != JXL_ENC_SUCCESS)
        return failed("libjxl refuses the picture's size or depth");
    if (picture.alpha) {
        JxlExtraChannelInfo alphaInfo;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alphaInfo);
        alphaInfo.bits_per_sample = uint32_t(picture.bits);
        if (JxlEncoderSetExtraChannelInfo(enc.get(), 0, &alphaInfo) != JXL_ENC_SUCCESS)
            return failed("libjxl refuses the alpha channel");
    }
    bool colourSet = false;
    if (!picture.metadata.icc.empty())
        colourSet = JxlEncoderSetICCProfile(enc.get(), reinterpret_cast<const uint8_t*>(picture.metadata.icc.data()),
                                            picture.metadata.icc.size()) == JXL_ENC_SUCCESS;
    if (!colourSet) {
        if (!picture.metadata.icc.empty()) add_dropped(result.dropped, "icc");
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        if (JxlEncoderSetColorEncoding(enc.get(), &srgb) != JXL_ENC_SUCCESS) return failed("libjxl refuses sRGB");
    }
    if (!picture.metadata.exif.empty() || !picture.metadata.xmp.empty()) {
        if (JxlEncoderUseBoxes(enc.get()) != JXL_ENC_SUCCESS) return failed("libjxl cannot store metadata");
        if (!picture.metadata.exif.empty()) {
            // The box begins with the offset of the TIFF header within it.
            const std::string exif = std::string(4, '\0') + picture.metadata.exif;
            if (JxlEncoderAddBox(enc.get(), "Exif", reinterpret_cast<const uint8_t*>(exif.data()), exif.size(),
                                 JXL_FALSE) != JXL_ENC_SUCCESS)
                return failed("libjxl cannot store the EXIF data");
        }
        if (!picture.metadata.xmp.empty() &&
            JxlEncoderAddBox(enc.get(), "xml ", reinterpret_cast<const uint8_t*>(picture.metadata.xmp.data()),
                             picture.metadata.xmp.size(), JXL_FALSE) != JXL_ENC_SUCCESS)
            return failed("libjxl cannot store the XMP data");
        JxlEncoderCloseBoxes(enc.get());
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    if (!settings || JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT,
                                                      std::clamp(options.effort, 1, 9)) != JXL_ENC_SUCCESS)
        return failed("libjxl refuses the effort");
    if (options.lossless) {
        if (JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS) return failed("libjxl refuses lossless");
    } else {
        const float distance =
            options.quality >= 0 ? distance_of_quality(options.quality) : std::clamp(options.distance, 0.0f, 25.0f);
        if (JxlEncoderSetFrameDistance(settings, distance) != JXL_ENC_SUCCESS)
            return failed("libjxl refuses the distance");
    }
    const JxlPixelFormat format{uint32_t(picture.channels()), picture.bits == 16 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                                JXL_NATIVE_ENDIAN, 0};
    for (const Frame& frame : picture.frames) {
        if (animated) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            header.duration = uint32_t(std::max(frame.delayMs, 0));
            if (JxlEncoderSetFrameHeader(settings, &header) != JXL_ENC_SUCCESS) return failed("libjxl refuses a frame");
        }
        if (JxlEncoderAddImageFrame(settings, &format, frame.samples.data(), frame.samples.size()) != JXL_ENC_SUCCESS)
            return failed("libjxl cannot encode the picture");
    }
    JxlEncoderCloseInput(enc.get());

    std::string bytes(1 << 16, '\0');
    std::size_t used = 0;
    for (;;) {
        uint8_t* next = reinterpret_cast<uint8_t*>(bytes.data()) + used;
        std::size_t avail = bytes.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc.get(), &next, &avail);
        used = bytes.size() - avail;
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) return failed("the JPEG XL encoder failed");
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(used);
    return written_whole(path, bytes, result);
}

}  // namespace tmmodern
