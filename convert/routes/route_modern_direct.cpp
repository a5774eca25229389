// JPEG, PNG and TIFF sources of today's formats, decoded straight into memory: the imaging
// library would decode them into 16-bit samples and hand them over as a work file, which
// costs more than the decoding itself; and it cannot hold a picture past its limits.
#include <cstdio>
#include <cstring>

#include "common/child_process.h"
#include "convert/routes/picture_pipeline.h"
#include "convert/routes/route_modern.h"
#include "tmgraph/strips.h"
#include "tmgraph/whole_decode.h"

namespace tram {
namespace {

constexpr int kWebpMost = 16383;

// The samples as a picture of three or four channels: grey sources become RGB.
tmmodern::Picture as_picture(tmgraph::WholePicture&& whole) {
    const tmgraph::WholeHeader& h = whole.header;
    tmmodern::Picture picture;
    picture.width = int(h.width);
    picture.height = int(h.height);
    picture.bits = h.depth;
    picture.alpha = h.channels == 2 || h.channels == 4;
    picture.metadata = {std::move(whole.exif), std::move(whole.icc), std::move(whole.xmp)};
    tmmodern::Frame frame;
    if (h.channels >= 3) {
        frame.samples = std::move(whole.samples);
    } else {
        const std::size_t bytes = std::size_t(h.depth / 8), pixels = std::size_t(h.width) * h.height;
        const int out = picture.channels();
        frame.samples.resize(picture.frame_bytes());
        const unsigned char* in = whole.samples.data();
        unsigned char* to = frame.samples.data();
        for (std::size_t p = 0; p < pixels; ++p, in += h.channels * bytes, to += out * bytes) {
            for (int c = 0; c < 3; ++c) std::memcpy(to + c * bytes, in, bytes);
            if (picture.alpha) std::memcpy(to + 3 * bytes, in + bytes, bytes);
        }
        whole.samples = {};
    }
    picture.frames.push_back(std::move(frame));
    return picture;
}

// Whether the file goes this way, with its header; false leaves it to the imaging library.
bool takes_direct_path(const BatchState& state, const Settings& settings, const BatchFile& file,
                       tmgraph::WholeHeader* header) {
    if (file.sourceRoute != SourceRoute::Imaging || file.sourceCode == source_code(FormatId::Fax)) return false;
    // The operations work on the imaging library's pictures.
    if (PicturePipeline(state, settings).hasUserSteps()) return false;
    return tmgraph::WholeDecodeHeader(file.currentSource, header) == tmgraph::WholeResult::Decoded;
}

}  // namespace

std::optional<RouteOutcome> modern_source_in_memory(const BatchState& state, const Settings& settings, BatchHost& host,
                                                    const BatchFile& file, ModernFormat format,
                                                    tmmodern::ReadResult* picture) {
    tmgraph::WholeHeader header;
    if (!takes_direct_path(state, settings, file, &header)) return std::nullopt;
    const bool turn = settings.root.keepOrientation == 0 && header.orientation >= 2;
    const bool across = turn && header.orientation >= 5;
    const uint32_t width = across ? header.height : header.width, height = across ? header.width : header.height;
    // Refused before a sample is decoded.
    if (format == ModernFormat::Webp && (width > kWebpMost || height > kWebpMost))
        return RouteOutcome::failed("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                    ", larger than WebP allows (" + std::to_string(kWebpMost) + " x " +
                                    std::to_string(kWebpMost) + ")");
    ProgressDialog* progress = host.progress();
    tmgraph::WholePicture whole;
    const tmgraph::WholeResult decoded = tmgraph::DecodeWhole(file.currentSource, &whole, [&](int percent) {
        if (progress) progress->command(kCmdFileProgress, percent * 40 / 100);
    });
    // A damaged file goes the library's way, which asks the user what to do with it, unless
    // the library cannot hold the picture either; a stop asked ends here.
    if (decoded == tmgraph::WholeResult::NotApplicable) return std::nullopt;
    if (decoded == tmgraph::WholeResult::Failed && !child_stop_requested() && !tmgraph::WantsStrips(file.currentSource))
        return std::nullopt;
    if (decoded == tmgraph::WholeResult::Failed) {
        std::string why = tmgraph::LastError();
        if (why.rfind("Tmgraph: ", 0) == 0) why.erase(0, 9);
        if (const std::size_t at = why.find(file.currentSource); at != std::string::npos)
            why.replace(at, file.currentSource.size(), file.displaySource);
        return RouteOutcome::failed(why);
    }
    const bool droppedIcc = whole.droppedIcc;
    const std::vector<std::string> others = std::move(whole.otherProfiles);
    std::string warning = std::move(whole.warning);
    picture->picture = as_picture(std::move(whole));
    picture->ok = true;
    picture->dropped.clear();
    if (droppedIcc) picture->dropped.push_back("icc");
    if (header.reducedDepth) picture->dropped.push_back("depth");
    picture->dropped.insert(picture->dropped.end(), others.begin(), others.end());
    if (turn) {
        tmmodern::stand_upright(picture->picture, header.orientation);
        note_picture_step("orient: turned upright (EXIF orientation " + std::to_string(header.orientation) + ")");
    }
    if (progress) progress->command(kCmdFileProgress, 40);
    return RouteOutcome{RouteStatus::Written, warning, {}};
}

std::optional<uint64_t> modern_target_memory(const BatchState& state, const Settings& settings, const BatchFile& file) {
    // Lossy WebP from a JPEG: the samples, the encoder's planes (about 2 bytes a pixel) and
    // its tokens, which grow with what the picture holds: about 25 times the JPEG's own
    // size (measured from flat grey to noise, 12 to 108 Mpixel). The other encoders and
    // sources keep the batch's general estimate.
    if (file.targetRoute != TargetRoute::Modern || state.targetCode != target_code(FormatId::Webp) ||
        settings.webp.lossless != 0)
        return std::nullopt;
    unsigned char head[2] = {};
    std::FILE* f = std::fopen(file.currentSource.c_str(), "rb");
    if (!f) return std::nullopt;
    const bool jpeg = std::fread(head, 1, 2, f) == 2 && head[0] == 0xFF && head[1] == 0xD8;
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    std::fclose(f);
    tmgraph::WholeHeader header;
    if (!jpeg || bytes <= 0 || !takes_direct_path(state, settings, file, &header)) return std::nullopt;
    const uint64_t pixels = uint64_t(header.width) * header.height;
    const uint64_t samples = pixels * uint64_t(header.channels == 1 ? 3 : header.channels);
    // A turned picture is held twice while it turns.
    const bool turn = settings.root.keepOrientation == 0 && header.orientation >= 2;
    return samples * (turn ? 2 : 1) + pixels * 2 + uint64_t(bytes) * 25 + (32ull << 20);
}

}  // namespace tram
