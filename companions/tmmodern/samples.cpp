#include "tmmodern/samples.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include <cstdio>

namespace tmmodern {

std::vector<unsigned char> convert_frame(const Picture& picture, const Frame& frame, int bits, bool alpha) {
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    const int inChannels = picture.channels(), outChannels = alpha ? 4 : 3;
    if (bits == picture.bits && alpha == picture.alpha) return frame.samples;
    std::vector<unsigned char> out(pixels * outChannels * (bits / 8));
    const unsigned char* in8 = frame.samples.data();
    const auto* in16 = reinterpret_cast<const uint16_t*>(frame.samples.data());
    auto* out16 = reinterpret_cast<uint16_t*>(out.data());
    for (std::size_t p = 0; p < pixels; ++p) {
        for (int c = 0; c < outChannels; ++c) {
            uint16_t v;  // in the output depth
            if (c >= inChannels) {
                v = bits == 16 ? 65535 : 255;
            } else if (picture.bits == 16) {
                const uint16_t s = in16[p * inChannels + c];
                v = bits == 16 ? s : uint16_t((s * 255u + 32767u) / 65535u);
            } else {
                const uint8_t s = in8[p * inChannels + c];
                v = bits == 16 ? uint16_t(s * 257u) : s;
            }
            if (bits == 16)
                out16[p * outChannels + c] = v;
            else
                out[p * outChannels + c] = uint8_t(v);
        }
    }
    return out;
}

const unsigned char* frame_as(const Picture& picture, const Frame& frame, int bits, bool alpha,
                              std::vector<unsigned char>* room) {
    if (bits == picture.bits && alpha == picture.alpha) return frame.samples.data();
    *room = convert_frame(picture, frame, bits, alpha);
    return room->data();
}

std::string exif_from_block(const std::string& block) {
    static const std::string kIntel("II*\0", 4), kMotorola("MM\0*", 4);
    // Only the first bytes are searched: a TIFF header deep inside is no EXIF block's own.
    const std::size_t limit = std::min<std::size_t>(block.size(), 64);
    for (std::size_t at = 0; at + 8 <= block.size() && at < limit; ++at)
        if (block.compare(at, 4, kIntel) == 0 || block.compare(at, 4, kMotorola) == 0) return block.substr(at);
    return {};
}

namespace {

// Where IFD0's orientation entry's value lies in exif, 0 when there is none.
std::size_t orientation_value_at(const std::string& exif, bool* bigEndian) {
    if (exif.size() < 8) return 0;
    const bool be = exif[0] == 'M';
    *bigEndian = be;
    auto u16 = [&](std::size_t at) -> unsigned {
        const auto* b = reinterpret_cast<const unsigned char*>(exif.data()) + at;
        return be ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
    };
    auto u32 = [&](std::size_t at) -> uint32_t {
        return be ? (uint32_t(u16(at)) << 16 | u16(at + 2)) : (uint32_t(u16(at + 2)) << 16 | u16(at));
    };
    const uint32_t ifd = u32(4);
    if (ifd < 8 || std::size_t(ifd) + 2 > exif.size()) return 0;
    const unsigned count = u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        if (entry + 12 > exif.size()) return 0;
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) return entry + 8;
    }
    return 0;
}

}  // namespace

int exif_orientation(const std::string& exif) {
    bool be = false;
    const std::size_t at = orientation_value_at(exif, &be);
    if (!at) return 1;
    const auto* b = reinterpret_cast<const unsigned char*>(exif.data()) + at;
    const int value = be ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
    return value >= 1 && value <= 8 ? value : 1;
}

void set_exif_orientation(std::string& exif, int orientation) {
    bool be = false;
    const std::size_t at = orientation_value_at(exif, &be);
    if (!at) return;
    exif[at] = char(be ? 0 : orientation);
    exif[at + 1] = char(be ? orientation : 0);
}

void turn_upright(Picture& picture, int orientation) {
    if (orientation < 2 || orientation > 8) return;
    const int w = picture.width, h = picture.height;
    const bool swap = orientation >= 5;
    const int ow = swap ? h : w, oh = swap ? w : h;
    const std::size_t pixelBytes = std::size_t(picture.channels()) * (picture.bits / 8);
    for (Frame& frame : picture.frames) {
        std::vector<unsigned char> out(frame.samples.size());
        for (int y = 0; y < oh; ++y) {
            for (int x = 0; x < ow; ++x) {
                // The stored pixel that shows at (x, y) once turned.
                int sx, sy;
                switch (orientation) {
                    case 2:
                        sx = w - 1 - x;
                        sy = y;
                        break;
                    case 3:
                        sx = w - 1 - x;
                        sy = h - 1 - y;
                        break;
                    case 4:
                        sx = x;
                        sy = h - 1 - y;
                        break;
                    case 5:
                        sx = y;
                        sy = x;
                        break;
                    case 6:
                        sx = y;
                        sy = h - 1 - x;
                        break;
                    case 7:
                        sx = w - 1 - y;
                        sy = h - 1 - x;
                        break;
                    default:
                        sx = w - 1 - y;
                        sy = x;
                        break;  // 8
                }
                std::memcpy(out.data() + (std::size_t(y) * ow + x) * pixelBytes,
                            frame.samples.data() + (std::size_t(sy) * w + sx) * pixelBytes, pixelBytes);
            }
        }
        frame.samples = std::move(out);
    }
    picture.width = ow;
    picture.height = oh;
}

bool read_whole(const std::string& path, std::string* bytes, std::string* why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = "cannot open " + path;
        return false;
    }
    bytes->clear();
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes->reserve(std::size_t(st.st_size));
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) *why = "cannot read " + path;
    return !failed;
}

void add_dropped(std::vector<std::string>& dropped, const std::string& name) {
    if (std::find(dropped.begin(), dropped.end(), name) == dropped.end()) dropped.push_back(name);
}

void drop_metadata(const Picture& picture, bool exif, bool icc, bool xmp, std::vector<std::string>& dropped) {
    if (!exif && !picture.metadata.exif.empty()) add_dropped(dropped, "exif");
    if (!icc && !picture.metadata.icc.empty()) add_dropped(dropped, "icc");
    if (!xmp && !picture.metadata.xmp.empty()) add_dropped(dropped, "xmp");
}

}  // namespace tmmodern
