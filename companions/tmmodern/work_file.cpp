// The imaging library's own format as a work file between it and Tmmodern: a text header
// per image ("key=value", ended by "\f\n:\x1a"), then the profiles the header names (each
// a 4-byte big-endian length and its bytes), the colour map of a palette image, and the
// samples, most significant byte first.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/temp_target.h"
#include "tmmodern/codecs.h"
#include "tmmodern/samples.h"

namespace tmmodern {
namespace {

const std::string kHeaderEnd("\f\n:\x1a", 4);
const std::string kExifPrefix("Exif\0\0", 6);

struct Header {
    std::map<std::string, std::string> values;
    std::vector<std::string> profiles;  // in the order their bytes follow
    std::string get(const std::string& key, const std::string& otherwise = "") const {
        auto it = values.find(key);
        return it == values.end() ? otherwise : it->second;
    }
};

// The header at bytes[*at], *at moved past its end; false when there is none.
bool parse_header(std::string_view bytes, std::size_t* at, Header* header) {
    const std::size_t end = bytes.find(kHeaderEnd, *at);
    if (end == std::string::npos) return false;
    std::size_t i = *at;
    while (i < end) {
        while (i < end && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
        if (i >= end) break;
        if (bytes[i] == '{') {  // a comment
            const std::size_t close = bytes.find('}', i);
            i = close == std::string::npos || close > end ? end : close + 1;
            continue;
        }
        const std::size_t eq = bytes.find('=', i);
        if (eq == std::string::npos || eq > end) return false;
        std::string key(bytes.substr(i, eq - i));
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        i = eq + 1;
        std::string value;
        if (i < end && bytes[i] == '{') {
            const std::size_t close = bytes.find('}', i);
            if (close == std::string::npos || close > end) return false;
            value = std::string(bytes.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const std::size_t start = i;
            while (i < end && !std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
            value = std::string(bytes.substr(start, i - start));
        }
        if (key == "profile")
            header->profiles.push_back(value);
        else
            header->values[key] = value;
    }
    *at = end + kHeaderEnd.size();
    return true;
}

bool same_text(const std::string& a, const char* b) {
    std::string lower = a;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == b;
}

// The EXIF number of the header's orientation name, 0 when it states none.
int orientation_number(const std::string& name) {
    static const char* const kNames[] = {"topleft", "topright", "bottomright", "bottomleft",
                                         "lefttop", "righttop", "rightbottom", "leftbottom"};
    for (int i = 0; i < 8; ++i)
        if (same_text(name, kNames[i])) return i + 1;
    return 0;
}

long number(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end && end != text.c_str() ? value : -1;
}

// One image of a work file and where it lies on the animation's canvas.
struct Layer {
    Picture image;  // one frame
    long x = 0, y = 0;
    std::string dispose;  // what becomes of it before the next image: None, Background, Previous
};

// Animation frames that cover part of the canvas, laid over what the earlier ones left, as
// a viewer shows them: every frame of picture the whole canvas (RGBA; RGB when every pixel
// ends up opaque).
void compose(std::vector<Layer>& layers, Picture* picture) {
    const std::size_t w = std::size_t(picture->width), h = std::size_t(picture->height);
    std::vector<uint16_t> canvas(w * h * 4, 0), saved;
    const Layer* previous = nullptr;
    bool opaque = true;  // so far, every pixel of every frame
    Picture deep = *picture;
    deep.bits = 16;
    deep.alpha = true;
    auto rect = [&](const Layer& l, auto&& each) {
        for (long y = std::max(0L, l.y); y < std::min<long>(long(h), l.y + l.image.height); ++y)
            for (long x = std::max(0L, l.x); x < std::min<long>(long(w), l.x + l.image.width); ++x)
                each(std::size_t(y) * w + std::size_t(x), std::size_t(y - l.y) * l.image.width + std::size_t(x - l.x));
    };
    for (Layer& layer : layers) {
        if (previous && same_text(previous->dispose, "background"))
            rect(*previous, [&](std::size_t at, std::size_t) { std::fill_n(&canvas[at * 4], 4, uint16_t(0)); });
        else if (previous && same_text(previous->dispose, "previous") && !saved.empty())
            canvas = saved;
        if (same_text(layer.dispose, "previous")) saved = canvas;
        const std::vector<unsigned char> rgba = convert_frame(layer.image, layer.image.frames[0], 16, true);
        const auto* src = reinterpret_cast<const uint16_t*>(rgba.data());
        rect(layer, [&](std::size_t at, std::size_t from) {
            const uint16_t* s = src + from * 4;
            uint16_t* d = &canvas[at * 4];
            const uint32_t a = s[3];
            if (a == 65535) {
                std::copy_n(s, 4, d);
            } else if (a > 0) {
                const uint32_t below = uint32_t(d[3]) * (65535 - a) / 65535, out = a + below;
                for (int c = 0; c < 3; ++c) d[c] = uint16_t((uint64_t(s[c]) * a + uint64_t(d[c]) * below) / out);
                d[3] = uint16_t(out);
            }
        });
        for (std::size_t i = 3; opaque && i < canvas.size(); i += 4) opaque = canvas[i] == 65535;
        Frame whole;
        whole.samples.resize(canvas.size() * 2);
        std::memcpy(whole.samples.data(), canvas.data(), whole.samples.size());
        Frame frame;
        frame.delayMs = layer.image.frames[0].delayMs;
        frame.samples = convert_frame(deep, whole, picture->bits, true);
        layer.image.frames.clear();
        picture->frames.push_back(std::move(frame));
        previous = &layer;
    }
    picture->alpha = true;
    if (!opaque) return;
    Picture rgba = *picture;
    rgba.frames.clear();
    for (Frame& f : picture->frames) f.samples = convert_frame(rgba, f, picture->bits, false);
    picture->alpha = false;
}

}  // namespace

ReadResult read_work_bytes(std::string_view bytes) {
    ReadResult result;
    Picture& picture = result.picture;
    std::vector<Layer> layers;
    long canvasWidth = 0, canvasHeight = 0;
    std::size_t at = 0;
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.error = why;
        return result;
    };
    while (at < bytes.size()) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        if (at >= bytes.size()) break;
        Header header;
        if (!parse_header(bytes, &at, &header) || header.get("id") != "ImageMagick")
            return fail("the work file has no image header where one should begin");
        const long width = number(header.get("columns")), height = number(header.get("rows"));
        const long depth = number(header.get("depth", "8"));
        const bool palette = same_text(header.get("class", "DirectClass"), "pseudoclass");
        const bool alpha = same_text(header.get("matte", "False"), "true");
        const std::string space = header.get("colorspace", "sRGB");
        const bool grey = same_text(space, "gray");
        // Printing inks are turned into light as a plain conversion does, without a profile.
        const bool cmyk = same_text(space, "cmyk");
        const long colours = number(header.get("colors", "0"));
        if (width <= 0 || height <= 0 || width > 1 << 20 || height > 1 << 20)
            return fail("the work file states no usable picture size");
        if (depth != 8 && depth != 16) return fail("the work file has " + std::to_string(depth) + "-bit samples");
        if (!same_text(header.get("compression", "None"), "none")) return fail("the work file is compressed");
        if (!grey && !cmyk && !same_text(space, "srgb") && !same_text(space, "rgb"))
            return fail("the work file's colours are " + space + ", not RGB");
        if (palette && (colours <= 0 || colours > 65536)) return fail("the work file's colour map has no usable size");
        const bool lsb = same_text(header.get("endian", "MSB"), "lsb");
        const int sampleBytes = int(depth / 8);

        auto take = [&](std::size_t n, std::string* out) {
            if (n > bytes.size() - at) return false;
            if (out) out->assign(bytes.substr(at, n));
            at += n;
            return true;
        };
        auto sample = [&](const unsigned char* p) -> unsigned {
            if (sampleBytes == 1) return p[0];
            return lsb ? (p[1] << 8 | p[0]) : (p[0] << 8 | p[1]);
        };
        Metadata metadata;
        for (const std::string& name : header.profiles) {
            std::string length;
            if (!take(4, &length)) return fail("the work file ends inside a profile");
            const auto* l = reinterpret_cast<const unsigned char*>(length.data());
            const std::size_t n = std::size_t(l[0]) << 24 | std::size_t(l[1]) << 16 | std::size_t(l[2]) << 8 | l[3];
            std::string profile;
            if (!take(n, &profile)) return fail("the work file ends inside a profile");
            if (same_text(name, "exif"))
                metadata.exif = exif_from_block(profile);
            else if ((same_text(name, "icc") || same_text(name, "icm")) && !cmyk)
                metadata.icc = std::move(profile);
            else if (same_text(name, "icc") || same_text(name, "icm"))
                add_dropped(result.dropped, "icc");  // a CMYK profile describes no RGB pixel
            else if (same_text(name, "xmp"))
                metadata.xmp = std::move(profile);
            else
                add_dropped(result.dropped, name);  // IPTC and kin: no target of ours holds them
        }
        // The header says how the pixels stand now (the library may have turned them); the
        // EXIF block it carries along may still say how the camera stood.
        if (const int orientation = orientation_number(header.get("orientation")))
            set_exif_orientation(metadata.exif, orientation);
        std::string map;
        if (palette && !take(std::size_t(colours) * 3 * sampleBytes, &map))
            return fail("the work file ends inside its colour map");

        Frame frame;
        Picture layout;
        layout.width = int(width);
        layout.height = int(height);
        layout.bits = int(depth);
        layout.alpha = alpha;
        if (layers.empty()) {
            picture.metadata = metadata;
            picture.loops = int(std::max(0L, number(header.get("iterations", "0"))));
        }
        const int inChannels = (palette ? 1 : grey ? 1 : cmyk ? 4 : 3) + (alpha ? 1 : 0);
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        const std::size_t pixelBytes = pixels * inChannels * sampleBytes;
        if (pixelBytes > bytes.size() - at) return fail("the work file ends inside its pixels");
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        at += pixelBytes;
        frame.samples.resize(layout.frame_bytes());
        auto* out8 = frame.samples.data();
        auto* out16 = reinterpret_cast<uint16_t*>(frame.samples.data());
        const auto* colourMap = reinterpret_cast<const unsigned char*>(map.data());
        const int outChannels = layout.channels();
        const bool direct = !palette && !grey && !cmyk;
        if (direct && sampleBytes == 1) {
            std::memcpy(out8, in, pixelBytes);
        } else if (direct) {
            const std::size_t n = pixelBytes / 2;
            for (std::size_t i = 0; i < n; ++i) out16[i] = uint16_t(sample(in + 2 * i));
        }
        for (std::size_t p = 0; !direct && p < pixels; ++p) {
            const unsigned char* px = in + p * inChannels * sampleBytes;
            unsigned rgba[4];
            if (palette) {
                const unsigned index = sample(px);
                if (index >= unsigned(colours)) return fail("the work file's pixels point past its colour map");
                for (int c = 0; c < 3; ++c) rgba[c] = sample(colourMap + (index * 3 + c) * sampleBytes);
            } else if (grey) {
                rgba[0] = rgba[1] = rgba[2] = sample(px);
            } else if (cmyk) {
                const unsigned top = sampleBytes == 1 ? 255u : 65535u, k = sample(px + 3 * sampleBytes);
                for (int c = 0; c < 3; ++c) rgba[c] = (top - sample(px + c * sampleBytes)) * (top - k) / top;
            } else {
                for (int c = 0; c < 3; ++c) rgba[c] = sample(px + c * sampleBytes);
            }
            if (alpha) rgba[3] = sample(px + (inChannels - 1) * sampleBytes);
            for (int c = 0; c < outChannels; ++c) {
                if (sampleBytes == 1)
                    out8[p * outChannels + c] = uint8_t(rgba[c]);
                else
                    out16[p * outChannels + c] = uint16_t(rgba[c]);
            }
        }
        const long ticks = number(header.get("ticks-per-second", "100"));
        const long delay = number(header.get("delay", "0"));
        if (ticks > 0 && delay > 0) frame.delayMs = int(std::min(delay * 1000 / ticks, 1L << 30));
        Layer layer;
        layer.image = layout;
        layer.image.frames.push_back(std::move(frame));
        long pageWidth = 0, pageHeight = 0;
        const std::string page = header.get("page");
        if (std::sscanf(page.c_str(), "%ldx%ld%ld%ld", &pageWidth, &pageHeight, &layer.x, &layer.y) < 4)
            layer.x = layer.y = 0;
        if (layers.empty()) {
            canvasWidth = pageWidth > 0 && pageWidth <= 1 << 20 ? pageWidth : width;
            canvasHeight = pageHeight > 0 && pageHeight <= 1 << 20 ? pageHeight : height;
        }
        layer.dispose = header.get("dispose");
        layers.push_back(std::move(layer));
    }
    if (layers.empty()) return fail("the work file holds no image");
    const Picture& first = layers.front().image;
    bool whole = true;  // every image fills the canvas: nothing to lay over another
    for (const Layer& l : layers)
        whole = whole && l.x == 0 && l.y == 0 && l.image.width == canvasWidth && l.image.height == canvasHeight;
    picture.width = int(canvasWidth);
    picture.height = int(canvasHeight);
    picture.bits = first.bits;
    if (whole) {
        // The frame's depth and channels are the first image's.
        picture.alpha = first.alpha;
        for (Layer& l : layers) {
            Frame& f = l.image.frames[0];
            if (l.image.bits != picture.bits || l.image.alpha != picture.alpha)
                f.samples = convert_frame(l.image, f, picture.bits, picture.alpha);
            picture.frames.push_back(std::move(f));
        }
    } else {
        compose(layers, &picture);
    }
    result.ok = true;
    return result;
}

ReadResult read_work_file(const std::string& path) {
    // Mapped, not copied: a work file holds the whole picture uncompressed.
    ReadResult result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        result.error = "cannot open " + path;
        return result;
    }
    if (st.st_size == 0) {
        ::close(fd);
        result.error = "the work file is empty";
        return result;
    }
    void* map = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        result.error = "cannot read " + path;
        return result;
    }
    result = read_work_bytes(std::string_view(static_cast<const char*>(map), std::size_t(st.st_size)));
    ::munmap(map, std::size_t(st.st_size));
    return result;
}

WriteResult write_work_file(const Picture& picture, const std::string& path) {
    WriteResult result;
    std::string out;
    if (!work_file_bytes(picture, &out, &result.error)) return result;
    return written_whole(path, out, result);
}

bool work_file_bytes(const Picture& picture, std::string* bytes, std::string* why) {
    if (picture.frames.empty() || picture.width <= 0 || picture.height <= 0) {
        *why = "there is no picture to write";
        return false;
    }
    std::string& out = *bytes;
    out.clear();
    for (const Frame& frame : picture.frames) {
        if (frame.samples.size() != picture.frame_bytes()) {
            *why = "a frame does not hold the picture's size";
            return false;
        }
        out += "id=ImageMagick  version=1.0\nclass=DirectClass  colors=0  matte=";
        out += picture.alpha ? "True" : "False";
        out += "\ncolumns=" + std::to_string(picture.width) + "  rows=" + std::to_string(picture.height) +
               "  depth=" + std::to_string(picture.bits) + "\ncolorspace=sRGB\ncompression=None\n";
        if (picture.frames.size() > 1)
            out += "iterations=" + std::to_string(picture.loops) + "  delay=" + std::to_string(frame.delayMs) +
                   "  ticks-per-second=1000\n";
        std::string profiles;
        auto profile = [&](const char* name, const std::string& bytes) {
            if (bytes.empty()) return;
            out += std::string("profile=") + name + "\n";
            const std::size_t n = bytes.size();
            profiles += char(n >> 24 & 0xff);
            profiles += char(n >> 16 & 0xff);
            profiles += char(n >> 8 & 0xff);
            profiles += char(n & 0xff);
            profiles += bytes;
        };
        if (&frame == &picture.frames.front()) {
            // The imaging library keeps EXIF as a JPEG segment holds it.
            profile("exif", picture.metadata.exif.empty() ? "" : kExifPrefix + picture.metadata.exif);
            profile("icc", picture.metadata.icc);
            profile("xmp", picture.metadata.xmp);
        }
        out += kHeaderEnd;
        out += profiles;
        if (picture.bits == 8) {
            out.append(reinterpret_cast<const char*>(frame.samples.data()), frame.samples.size());
        } else {
            const auto* s = reinterpret_cast<const uint16_t*>(frame.samples.data());
            const std::size_t n = frame.samples.size() / 2;
            const std::size_t start = out.size();
            out.resize(start + n * 2);
            for (std::size_t i = 0; i < n; ++i) {
                out[start + 2 * i] = char(s[i] >> 8);
                out[start + 2 * i + 1] = char(s[i] & 0xff);
            }
        }
    }
    return true;
}

WriteResult& written_whole(const std::string& path, const std::string& bytes, WriteResult& result) {
    std::string why;
    if (!tram::write_whole_file(path, bytes, &why)) {
        result.error = why;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tmmodern
