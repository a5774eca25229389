// FLI and FLC animations: the 8-bit frames decoded chunk by chunk into RGB pictures.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/paths.h"
#include "tmmisc/misc_io.h"
#include "tmmisc/tmmisc.h"

namespace tmmisc {
namespace {

struct Reader {
    const uint8_t* d;
    size_t size;
    unsigned u8(size_t at) const { return at < size ? d[at] : 0; }
    unsigned u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
};

constexpr size_t kMaxArea = size_t(4096) * 4096;

enum : unsigned {
    kColor256 = 4,
    kDeltaFlc = 7,
    kColor64 = 11,
    kDeltaFli = 12,
    kBlack = 13,
    kByteRun = 15,
    kCopy = 16,
};

class Canvas {
public:
    Canvas(int w, int h) : width(w), height(h), index(size_t(w) * h, 0), palette(768, 0) {}
    int width, height;
    std::vector<uint8_t> index, palette;
    uint8_t* row(int y) { return &index[size_t(y) * width]; }
};

bool colours(const Reader& r, size_t at, size_t end, Canvas& c, bool sixBit) {
    unsigned packets = r.u16(at);
    at += 2;
    unsigned entry = 0;
    while (packets-- > 0) {
        if (at + 2 > end) return false;
        entry += r.u8(at);
        unsigned count = r.u8(at + 1);
        at += 2;
        if (count == 0) count = 256;
        for (unsigned k = 0; k < count; ++k, ++entry) {
            if (at + 3 > end) return false;
            if (entry < 256)
                for (int ch = 0; ch < 3; ++ch) {
                    unsigned v = r.u8(at + ch);
                    c.palette[entry * 3 + ch] = uint8_t(sixBit ? (v & 63) << 2 | (v & 63) >> 4 : v);
                }
            at += 3;
        }
    }
    return true;
}

bool byte_run(const Reader& r, size_t at, size_t end, Canvas& c) {
    for (int y = 0; y < c.height; ++y) {
        ++at;  // packet count of the line, not relied on
        uint8_t* row = c.row(y);
        for (int x = 0; x < c.width;) {
            if (at >= end) return false;
            int count = int8_t(r.u8(at++));
            if (count > 0) {
                if (at >= end) return false;
                const uint8_t v = uint8_t(r.u8(at++));
                for (; count > 0 && x < c.width; --count) row[x++] = v;
            } else {
                for (count = -count; count > 0 && x < c.width; --count) {
                    if (at >= end) return false;
                    row[x++] = uint8_t(r.u8(at++));
                }
            }
        }
    }
    return true;
}

// The packets of one line of a delta chunk: each skips some pixels, then copies count
// units or repeats one unit -count times; a unit is one pixel in FLI deltas and a pair of
// pixels in FLC deltas.
bool delta_packets(const Reader& r, size_t& at, size_t end, unsigned packets, uint8_t* row, int width, int unit) {
    int x = 0;
    while (packets-- > 0) {
        if (at + 2 > end) return false;
        x += int(r.u8(at++));
        int count = int8_t(r.u8(at++));
        const bool literal = count > 0;
        uint8_t repeated[2] = {};
        if (!literal) {
            if (at + size_t(unit) > end) return false;
            for (int k = 0; k < unit; ++k) repeated[k] = uint8_t(r.u8(at + size_t(k)));
            at += size_t(unit);
            count = -count;
        }
        for (; count > 0; --count, x += unit) {
            if ((literal && at + size_t(unit) > end) || x >= width) return false;
            for (int k = 0; k < unit && x + k < width; ++k)
                row[x + k] = literal ? uint8_t(r.u8(at + size_t(k))) : repeated[k];
            if (literal) at += size_t(unit);
        }
    }
    return true;
}

bool delta_fli(const Reader& r, size_t at, size_t end, Canvas& c) {
    int y = int(r.u16(at));
    unsigned lines = r.u16(at + 2);
    at += 4;
    for (; lines > 0; --lines, ++y) {
        if (y >= c.height || at >= end) return false;
        const unsigned packets = r.u8(at++);
        if (!delta_packets(r, at, end, packets, c.row(y), c.width, 1)) return false;
    }
    return true;
}

bool delta_flc(const Reader& r, size_t at, size_t end, Canvas& c) {
    unsigned lines = r.u16(at);
    at += 2;
    int y = 0;
    while (lines > 0) {
        if (at + 2 > end || y >= c.height) return false;
        const unsigned word = r.u16(at);
        at += 2;
        if ((word & 0xC000) == 0xC000) {  // skip lines
            y += int(0x10000 - word);
            continue;
        }
        if ((word & 0xC000) == 0x8000) {  // last pixel of the line
            c.row(y)[c.width - 1] = uint8_t(word & 0xFF);
            continue;
        }
        if (!delta_packets(r, at, end, word, c.row(y), c.width, 2)) return false;
        ++y;
        --lines;
    }
    return true;
}

bool apply_chunk(const Reader& r, unsigned type, size_t at, size_t end, Canvas& c) {
    switch (type) {
        case kColor256:
            return colours(r, at, end, c, false);
        case kColor64:
            return colours(r, at, end, c, true);
        case kByteRun:
            return byte_run(r, at, end, c);
        case kDeltaFli:
            return delta_fli(r, at, end, c);
        case kDeltaFlc:
            return delta_flc(r, at, end, c);
        case kBlack:
            std::fill(c.index.begin(), c.index.end(), 0);
            return true;
        case kCopy:
            if (end - at < c.index.size()) return false;
            std::memcpy(c.index.data(), r.d + at, c.index.size());
            return true;
        default:
            return true;  // postage stamps and the like
    }
}

}  // namespace

bool flc_frames(const uint8_t* data, size_t size, int maxFrames, bool (*frame)(void*, int, int, int, const uint8_t*),
                void* context, int* written) {
    *written = 0;
    if (size < 128) return false;
    Reader r{data, size};
    const unsigned magic = r.u16(4);
    if (magic != 0xAF11 && magic != 0xAF12) return false;
    // Stills are written with a frame count of 0 by some programs: then every frame of
    // the file counts, and the film ends with the file.
    const bool counted = r.u16(6) != 0;
    const unsigned frames = counted ? r.u16(6) : 0xFFFF;
    const int width = int(r.u16(8)), height = int(r.u16(10));
    if (width <= 0 || height <= 0 || (r.u16(12) != 8 && r.u16(12) != 0)) return false;
    // A few header bytes must not make us hold gigabytes: no animation of this format is
    // anywhere near this size.
    if (size_t(width) * size_t(height) > kMaxArea) return false;
    size_t at = 128;
    if (magic == 0xAF12 && r.u32(80) >= 128 && r.u32(80) < size) at = r.u32(80);
    Canvas canvas(width, height);
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (unsigned f = 0; f < frames && int(f) < maxFrames;) {
        if (at + 16 > size) return !counted && *written > 0;
        // The last frame may say one byte more than the file holds: the pad byte that
        // makes a chunk's size even is left out at the end of some files. Its chunks
        // decide whether it is whole.
        const size_t length = std::min<size_t>(r.u32(at), size - at);
        const unsigned type = r.u16(at + 4);
        if (length < 16) return false;
        if (type != 0xF1FA) {  // prefix chunks and the like
            at += length;
            continue;
        }
        const size_t end = at + length;
        unsigned chunks = r.u16(at + 6);
        size_t c = at + 16;
        while (chunks-- > 0) {
            if (c + 6 > end) return false;
            const uint32_t chunkLength = r.u32(c);
            if (chunkLength < 6 || chunkLength > end - c) return false;
            if (!apply_chunk(r, r.u16(c + 4), c + 6, c + chunkLength, canvas)) return false;
            c += chunkLength;
        }
        for (size_t i = 0; i < canvas.index.size(); ++i)
            std::memcpy(&rgb[i * 3], &canvas.palette[size_t(canvas.index[i]) * 3], 3);
        ++f;
        if (!frame(context, int(f), width, height, rgb.data())) return false;
        ++*written;
        at = end;
    }
    return true;
}

int flc_frame_count(const uint8_t* data, size_t size) {
    Reader r{data, size};
    if (size < 128 || (r.u16(4) != 0xAF11 && r.u16(4) != 0xAF12)) return 0;
    return int(r.u16(6));
}

namespace {
struct FrameSink {
    std::string stem;
};
bool write_frame(void* context, int number, int width, int height, const uint8_t* rgb) {
    auto* sink = static_cast<FrameSink*>(context);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%04d.ppm", number);
    return write_ppm(sink->stem + suffix, width, height, rgb);
}
}  // namespace

FlcFrames flc_to_ppm_frames(const char* flcPath, const char* targetPath, int maxFrames) {
    FlcFrames result;
    std::string bytes;
    if (!flcPath || !targetPath || !read_file(flcPath, bytes)) return result;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    FrameSink sink{tram::paths::without_extension(targetPath)};
    result.announced = flc_frame_count(data, bytes.size());
    // A frame number has four digits.
    result.whole = flc_frames(data, bytes.size(), std::min(maxFrames, 9999), write_frame, &sink, &result.written);
    return result;
}

}  // namespace tmmisc
