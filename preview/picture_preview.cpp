#include "preview/picture_preview.h"

#include <strings.h>

#include <algorithm>
#include <climits>

#include "convert/engine/paths.h"
#include "preview/header_size.h"
#include "tmgraph/tmgraph.h"

namespace tram::preview {

namespace {

// The JPEG reader decodes at 1/2, 1/4 or 1/8 of the size when asked for a smaller one:
// only JPEG pictures can be read reduced without decoding them whole.
constexpr std::uint64_t kJpegMostReduction = 8;

bool is_jpeg(const std::string& path) {
    const std::string ext = paths::extension_of(path);
    for (const char* e : {".jpg", ".jpeg", ".jpe", ".jfif"})
        if (strcasecmp(ext.c_str(), e) == 0) return true;
    return false;
}

std::string too_large_text(const PictureSummary& s) {
    return "the picture is too large to preview (" + std::to_string(s.width) + " x " + std::to_string(s.height) +
           " pixels)";
}

// A palette of up to 256 colours takes the bits that number needs; more are true colour.
int depth_of_colours(std::size_t colours) {
    if (colours > 256) return 24;
    int bits = 1;
    while ((std::size_t{1} << bits) < colours) ++bits;
    return bits;
}

}  // namespace

PictureResult make_picture_preview(const std::string& source, const std::string& png, const PictureLimits& limits,
                                   PictureSummary* summary, std::string* why, DepthFrom depthFrom) {
    // The headers first: the size decides how (and whether) the pixels are read.
    tmgraph::ImageInfo ping;
    tmgraph::GetImageInfo(&ping);
    ping.filename = source;
    ping.ping = true;
    tmgraph::Image* headers = tmgraph::ReadImage(&ping);
    if (headers == nullptr) {
        *why = tmgraph::LastError();
        // The library refuses sizes beyond its limits without saying so: name the size.
        HeaderSize stated;
        if (read_header_size(source, &stated) &&
            static_cast<unsigned long long>(stated.width) * static_cast<unsigned long long>(stated.height) >
                limits.maxPixels) {
            summary->width = static_cast<int>(std::min<long long>(stated.width, INT_MAX));
            summary->height = static_cast<int>(std::min<long long>(stated.height, INT_MAX));
            *why = too_large_text(*summary);
            return PictureResult::TooLarge;
        }
        return PictureResult::Unreadable;
    }
    summary->width = static_cast<int>(tmgraph::ImageColumns(headers));
    summary->height = static_cast<int>(tmgraph::ImageRows(headers));
    // The picture is shown upright, as the converter writes it.
    if (tmgraph::ImageOrientation(headers) >= 5) std::swap(summary->width, summary->height);
    summary->depth = static_cast<int>(tmgraph::ImageBitsPerPixel(headers));
    summary->frames = static_cast<int>(tmgraph::GetImageListLength(headers));
    tmgraph::DestroyImage(headers);

    tmgraph::ImageInfo read;
    tmgraph::GetImageInfo(&read);
    read.filename = source;
    read.scenes = 1;
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(summary->width) * static_cast<std::uint64_t>(summary->height);
    if (pixels > limits.maxPixels) {
        const std::uint64_t least = pixels / (kJpegMostReduction * kJpegMostReduction);
        if (!is_jpeg(source) || least > limits.maxPixels) {
            *why = too_large_text(*summary);
            return PictureResult::TooLarge;
        }
        read.reducedSize = std::to_string(limits.box) + "x" + std::to_string(limits.box);
    }
    tmgraph::Image* frame = tmgraph::ReadImage(&read);
    if (frame == nullptr) {
        *why = tmgraph::LastError();
        return PictureResult::Unreadable;
    }
    const std::uint64_t decoded = static_cast<std::uint64_t>(tmgraph::ImageColumns(frame)) * tmgraph::ImageRows(frame);
    if (decoded > limits.maxPixels) {  // a header that understated the picture
        tmgraph::DestroyImage(frame);
        *why = too_large_text(*summary);
        return PictureResult::TooLarge;
    }
    if (depthFrom == DepthFrom::Colours) summary->depth = depth_of_colours(tmgraph::ImageColourCount(frame));
    std::string geometry = std::to_string(limits.box) + "x" + std::to_string(limits.box) + ">";
    char* argv[] = {const_cast<char*>("preview"), const_cast<char*>("-geometry"), geometry.data()};
    int ok = tmgraph::MogrifyImages(&read, 2, argv, &frame);
    if (ok) {
        tmgraph::ImageInfo write;
        tmgraph::GetImageInfo(&write);
        write.filename = png;
        write.adjoin = false;
        tmgraph::SetImageInfo(&write, 1);
        tmgraph::SetImageFileName(frame, png);
        ok = tmgraph::WriteImage(&write, frame);
    }
    if (!ok) *why = tmgraph::LastError();
    tmgraph::DestroyImage(frame);
    return ok ? PictureResult::Made : PictureResult::Unreadable;
}

}  // namespace tram::preview
