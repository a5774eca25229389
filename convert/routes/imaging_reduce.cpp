#include "convert/routes/imaging_reduce.h"

#include <algorithm>
#include <utility>

#include "common/imaging_name.h"
#include "convert/routes/imaging_args.h"
#include "convert/routes/picture_pipeline.h"
#include "tmgraph/band_reduce.h"
#include "tmgraph/strips.h"

namespace tram {
namespace {

// The stored pixel under the upright picture's pixel (u, v) for an EXIF orientation, the
// stored picture being width x height.
std::pair<std::size_t, std::size_t> stored_pixel(int orientation, std::size_t u, std::size_t v, std::size_t width,
                                                 std::size_t height) {
    switch (orientation) {
        case 2:
            return {width - 1 - u, v};
        case 3:
            return {width - 1 - u, height - 1 - v};
        case 4:
            return {u, height - 1 - v};
        case 5:
            return {v, u};
        case 6:
            return {v, height - 1 - u};
        case 7:
            return {width - 1 - v, height - 1 - u};
        case 8:
            return {width - 1 - v, u};
        default:
            return {u, v};
    }
}

bool library_holds(bool across, std::size_t w, std::size_t h) {
    const std::size_t sw = across ? h : w, sh = across ? w : h;
    return uint64_t(sw) * sh <= tmgraph::LibraryPixels(sw, sh);
}

std::string size_text(std::size_t w, std::size_t h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

std::string reduced_picture_name(const std::string& sourcePath) {
    return imaging_file_of(imaging_source_spec(sourcePath));
}

std::optional<int> reduce_by_bands(ImagingRoute& route, const std::string& sourcePath,
                                   const std::function<void(int)>& progress) {
    PicturePipeline pipeline(route.batch, route.settings);
    if (!pipeline.hasUserSteps() || !pipeline.error().empty() ||
        handed_picture(reduced_picture_name(sourcePath)) != nullptr)
        return std::nullopt;
    if (!tmgraph::WantsStrips(sourcePath)) return std::nullopt;
    tmgraph::WholeHeader header;
    if (tmgraph::WholeDecodeHeader(sourcePath, &header) != tmgraph::WholeResult::Decoded) return std::nullopt;
    const int orientation = pipeline.orients() ? header.orientation : 0;
    const bool across = orientation >= 5 && orientation <= 8;
    const tmgraph::PictureSize upright =
        across ? tmgraph::PictureSize{header.height, header.width} : tmgraph::PictureSize{header.width, header.height};
    const PicturePipeline::BandPlan plan =
        pipeline.bandPlan(upright, tmgraph::LibraryPixels(1, 1),
                          [&](std::size_t w, std::size_t h) { return library_holds(across, w, h); });
    if (!plan.ok) {
        route.reason = plan.why;
        return kImagingNothing;
    }
    // The plan is of the upright picture; the decoder keeps a box of the stored one.
    const auto [ax, ay] = stored_pixel(orientation, plan.boxX, plan.boxY, header.width, header.height);
    const auto [bx, by] = stored_pixel(orientation, plan.boxX + plan.boxWidth - 1, plan.boxY + plan.boxHeight - 1,
                                       header.width, header.height);
    tmgraph::ReduceBox box;
    box.x = uint32_t(std::min(ax, bx));
    box.y = uint32_t(std::min(ay, by));
    box.width = uint32_t(std::max(ax, bx) - box.x + 1);
    box.height = uint32_t(std::max(ay, by) - box.y + 1);
    const std::size_t outWidth = across ? plan.height : plan.width, outHeight = across ? plan.width : plan.height;

    tmgraph::WholePicture whole;
    const tmgraph::WholeResult r =
        tmgraph::DecodeReduced(sourcePath, box, uint32_t(outWidth), uint32_t(outHeight), &whole, progress);
    if (r == tmgraph::WholeResult::NotApplicable) return std::nullopt;
    if (r == tmgraph::WholeResult::Failed) {
        route.reason = tmgraph::LastError();
        if (!route.userSource.empty())
            for (std::size_t at = route.reason.find(sourcePath); at != std::string::npos;
                 at = route.reason.find(sourcePath, at + route.userSource.size()))
                route.reason.replace(at, sourcePath.size(), route.userSource);
        return kImagingNothing;
    }
    DecodedPicture picture;
    picture.width = int(whole.header.width);
    picture.height = int(whole.header.height);
    picture.channels = whole.header.channels;
    picture.depth = whole.header.depth;
    picture.pixels = std::move(whole.samples);
    picture.exif = std::move(whole.exif);
    picture.icc = std::move(whole.icc);
    picture.xmp = std::move(whole.xmp);
    picture.orientation = whole.header.orientation;
    if (!whole.warning.empty()) route.warning = whole.warning;
    std::string note = "read by bands: " + size_text(upright.width, upright.height);
    if (plan.boxStep != std::size_t(-1))
        note += ", box " + size_text(plan.boxWidth, plan.boxHeight) + "+" + std::to_string(plan.boxX) + "+" +
                std::to_string(plan.boxY);
    note += " -> " + size_text(plan.width, plan.height);
    PicturePipeline::done_before(plan.boxStep, note);
    hand_picture(reduced_picture_name(sourcePath), std::move(picture));
    return std::nullopt;
}

std::optional<uint64_t> reduced_picture_memory(const BatchState& state, const Settings& settings,
                                               const std::string& source) {
    if (state.actions.empty() || !tmgraph::WantsStrips(source)) return std::nullopt;
    tmgraph::WholeHeader header;
    if (tmgraph::WholeDecodeHeader(source, &header) != tmgraph::WholeResult::Decoded) return std::nullopt;
    const int orientation = settings.root.keepOrientation == 0 ? header.orientation : 0;
    const bool across = orientation >= 5 && orientation <= 8;
    const PicturePipeline::BandPlan plan = PicturePipeline::planFor(
        state, settings, {header.width, header.height}, orientation, tmgraph::LibraryPixels(1, 1),
        [&](std::size_t w, std::size_t h) { return library_holds(across, w, h); });
    // A chain refused reads the header alone.
    if (!plan.ok) return 0;
    // The library holds 8 bytes a pixel and as much again for a step's result; the handed
    // samples (4 bytes a pixel at most) stay until the file is written.
    return uint64_t(plan.width) * plan.height * 20;
}

}  // namespace tram
