#include "tmgraph/band_reduce.h"

#include <algorithm>
#include <new>
#include <vector>

#include "common/child_process.h"
#include "magick_session.h"
#include "strips_parts.h"

namespace tmgraph {
namespace {

using detail::set_error;

// Output channels for the decoder's: grey and alpha is widened to RGBA, the library's
// reader of handed pixels takes grey, RGB or RGBA.
int out_channels(int in) { return in == 2 ? 4 : in; }

// One pixel of a decoded row in the output's channels, at the row's depth.
inline void pixel(const strips::Layout& in, const unsigned char* row, uint32_t x, uint32_t* px) {
    const uint32_t opaque = in.depth == 16 ? 65535 : 255;
    uint32_t s[4] = {0, 0, 0, opaque};
    for (int c = 0; c < in.channels; ++c)
        s[c] = in.depth == 16 ? reinterpret_cast<const uint16_t*>(row)[std::size_t(x) * in.channels + c]
                              : row[std::size_t(x) * in.channels + c];
    if (in.channels == 2) {
        px[0] = px[1] = px[2] = s[0];
        px[3] = s[1];
    } else {
        for (int c = 0; c < in.channels; ++c) px[c] = s[c];
    }
}

}  // namespace

uint64_t LibraryPixels(uint64_t width, uint64_t height) {
    detail::ensure_session();
    if (width > GetMagickResourceLimit(WidthResource) || height > GetMagickResourceLimit(HeightResource)) return 0;
    return std::min<uint64_t>(tram::kStripPixels, GetMagickResourceLimit(MemoryResource) / 8);
}

WholeResult DecodeReduced(const std::string& path, ReduceBox box, uint32_t outWidth, uint32_t outHeight,
                          WholePicture* picture, const std::function<void(int)>& progress) {
    detail::clear_error();
    detail::clear_warning();
    detail::ensure_session();
    *picture = {};
    WholeHeader header;
    if (const WholeResult r = WholeDecodeHeader(path, &header); r != WholeResult::Decoded) return r;
    std::unique_ptr<strips::Reader> reader = strips::open_reader(path);
    if (!reader || reader->unsupported) return WholeResult::NotApplicable;
    if (!reader->error.empty() || reader->layout.width == 0 || reader->layout.height == 0) {
        set_error(path, detail::damaged_text(reader->error.empty() ? "it has no rows" : reader->error));
        return WholeResult::Failed;
    }
    const strips::Layout in = reader->layout;
    if (box.width == 0 || box.height == 0) box = {0, 0, in.width, in.height};
    if (box.x >= in.width || box.y >= in.height) {
        set_error(path, "the box " + std::to_string(box.width) + "x" + std::to_string(box.height) + "+" +
                            std::to_string(box.x) + "+" + std::to_string(box.y) + " lies outside its " +
                            std::to_string(in.width) + " x " + std::to_string(in.height) + " pixels");
        return WholeResult::Failed;
    }
    box.width = std::min(box.width, in.width - box.x);
    box.height = std::min(box.height, in.height - box.y);
    const uint32_t ow = outWidth == 0 ? box.width : std::min(outWidth, box.width);
    const uint32_t oh = outHeight == 0 ? box.height : std::min(outHeight, box.height);
    const int channels = out_channels(in.channels);

    picture->header = header;
    picture->header.width = ow;
    picture->header.height = oh;
    picture->header.channels = channels;
    picture->header.depth = in.depth;
    const std::size_t sampleBytes = in.depth == 16 ? 2 : 1;
    try {
        picture->samples.resize(std::size_t(ow) * oh * std::size_t(channels) * sampleBytes);
    } catch (const std::bad_alloc&) {
        set_error(path, "there is not enough memory for its reduced picture of " + std::to_string(ow) + " x " +
                            std::to_string(oh) + " pixels");
        return WholeResult::Failed;
    }
    // Each source column and row falls in one output column and row: a box average of
    // blocks whose sides differ by one pixel at most.
    std::vector<uint32_t> columnOf(box.width), columnCount(ow, 0);
    for (uint32_t sx = 0; sx < box.width; ++sx) {
        columnOf[sx] = uint32_t(uint64_t(sx) * ow / box.width);
        ++columnCount[columnOf[sx]];
    }
    std::vector<uint64_t> sums(std::size_t(ow) * channels, 0);
    uint32_t rowsInSum = 0, outRow = 0;

    const std::size_t rowBytes = in.row_bytes();
    const uint32_t band = uint32_t(std::clamp<std::size_t>((8u << 20) / std::max<std::size_t>(1, rowBytes), 1, 4096));
    std::vector<unsigned char> rows;
    try {
        rows.resize(rowBytes * band);
    } catch (const std::bad_alloc&) {
        set_error(path, "there is not enough memory for a band of its rows");
        return WholeResult::Failed;
    }
    const uint32_t end = box.y + box.height;  // no row after the box is decoded
    detail::Deadline deadline;
    int shown = -1;
    for (uint32_t y = 0; y < end;) {
        if (deadline.expired()) {
            set_error(path, deadline.why_expired());
            picture->samples = {};
            return WholeResult::Failed;
        }
        const uint32_t count = std::min(band, end - y);
        if (!reader->read(rows.data(), count)) {
            set_error(path,
                      detail::damaged_text(reader->error.empty() ? "it ends before its last row" : reader->error));
            picture->samples = {};
            return WholeResult::Failed;
        }
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t sy = y + k;
            if (sy < box.y) continue;
            const unsigned char* row = rows.data() + std::size_t(k) * rowBytes;
            uint32_t px[4];
            for (uint32_t sx = 0; sx < box.width; ++sx) {
                pixel(in, row, box.x + sx, px);
                uint64_t* s = sums.data() + std::size_t(columnOf[sx]) * channels;
                for (int c = 0; c < channels; ++c) s[c] += px[c];
            }
            ++rowsInSum;
            const uint32_t ry = sy - box.y;
            const bool lastOfOutRow = ry + 1 == box.height || uint32_t(uint64_t(ry + 1) * oh / box.height) != outRow;
            if (!lastOfOutRow) continue;
            unsigned char* out = picture->samples.data() + std::size_t(outRow) * ow * channels * sampleBytes;
            for (uint32_t ox = 0; ox < ow; ++ox) {
                const uint64_t n = uint64_t(columnCount[ox]) * rowsInSum;
                for (int c = 0; c < channels; ++c) {
                    uint64_t& s = sums[std::size_t(ox) * channels + c];
                    const std::size_t at = std::size_t(ox) * channels + c;
                    if (sampleBytes == 2)
                        reinterpret_cast<uint16_t*>(out)[at] = static_cast<uint16_t>((s + n / 2) / n);
                    else
                        out[at] = static_cast<unsigned char>((s + n / 2) / n);
                    s = 0;
                }
            }
            rowsInSum = 0;
            ++outRow;
        }
        y += count;
        deadline = detail::Deadline();
        const int percent = int(uint64_t(y) * 100 / end);
        if (progress && percent != shown) progress(shown = percent);
    }
    if (!(reader->meta.icc.size() >= 20 &&
          std::equal(reader->meta.icc.begin() + 16, reader->meta.icc.begin() + 20, "CMYK")))
        picture->icc.assign(reader->meta.icc.begin(), reader->meta.icc.end());
    else
        picture->droppedIcc = true;
    ReadWholeMetadata(path, picture);
    picture->warning = reader->warning;
    if (!reader->warning.empty()) detail::set_warning(reader->warning);
    return WholeResult::Decoded;
}

}  // namespace tmgraph
