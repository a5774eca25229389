// Cursor (.cur, also .ico) and animated cursor (.ani) files.
#include <algorithm>
#include <memory>

#include "common/temp_target.h"
#include "tmdib/bytes.h"
#include "tmdib/dib.h"

namespace tmdib {
namespace {

constexpr size_t kFileLimit = size_t(64) << 20;

Picture* scaled_to(const Picture& picture, int width, int height) {
    auto* out =
        new Picture{width, height, picture.hotX * width / picture.width, picture.hotY * height / picture.height, {}};
    out->pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out->pixels[size_t(y) * width + x] =
                picture.pixels[size_t(y * picture.height / height) * picture.width + x * picture.width / width];
    return out;
}

}  // namespace

namespace {

// The size and depth of the picture of one directory entry, from the picture itself: the
// directory's own fields are often wrong, and 0 stands for 256.
bool entry_shape(const uint8_t* data, size_t size, uint32_t offset, long& area, unsigned& depth) {
    int w = 0, h = 0;
    if (le::has(size, offset, 8) && png_size(data + offset, size - offset, w, h)) {
        area = long(w) * h;
        depth = 32;
        return true;
    }
    if (!le::has(size, offset, 40)) return false;
    const int32_t width = le::s32(data + offset + 4), height = le::s32(data + offset + 8);
    if (width <= 0 || width > 16384 || height <= 0 || height > 32768) return false;
    area = long(width) * (height / 2 > 0 ? height / 2 : height);
    depth = le::u16(data + offset + 14);
    return true;
}

Picture* entry_picture(const uint8_t* data, size_t size, const uint8_t* e) {
    const uint32_t offset = le::u32(e + 12), length = le::u32(e + 8);
    if (le::has(size, offset, 8) && is_png(data + offset, size - offset))
        return decode_png(data + offset, le::has(size, offset, length) ? length : size - offset);
    const int rows = e[1] ? e[1] : 256;
    // The entry's length first; writers that count less than the bitmap get the rest of
    // the file.
    if (le::has(size, offset, length))
        if (Picture* picture = decode_dib(data, size_t(offset) + length, offset, 0, true, rows)) return picture;
    return decode_dib(data, size, offset, 0, true, rows);
}

}  // namespace

Picture* read_cursor(const uint8_t* data, size_t size) {
    if (!le::has(size, 0, 6) || le::u16(data) != 0) return nullptr;
    const unsigned type = le::u16(data + 2), count = le::u16(data + 4);
    if ((type != 1 && type != 2) || count == 0 || !le::has(size, 6, size_t(count) * 16)) return nullptr;
    // The largest picture; of two the same size, the deeper one.
    int best = -1;
    long bestArea = -1;
    unsigned bestDepth = 0;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        long area = 0;
        unsigned depth = 0;
        if (!entry_shape(data, size, le::u32(e + 12), area, depth)) continue;
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = int(i);
            bestArea = area;
            bestDepth = depth;
        }
    }
    if (best < 0) return nullptr;
    const uint8_t* e = data + 6 + best * 16;
    Picture* picture = entry_picture(data, size, e);
    if (picture && type == 2) {
        picture->hotX = std::min<int>(le::u16(e + 4), picture->width - 1);
        picture->hotY = std::min<int>(le::u16(e + 6), picture->height - 1);
    }
    return picture;
}

std::optional<Picture> read_cursor_file(const std::string& path) {
    std::string bytes;
    if (!read_whole(path, bytes, kFileLimit)) return std::nullopt;
    return taken(read_cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string cursor_bytes(const Picture& picture) {
    const uint32_t stride = uint32_t(picture.width) * 4;
    const uint32_t maskStride = (uint32_t(picture.width) + 31) / 32 * 4;
    const uint32_t imageSize = 40 + (stride + maskStride) * uint32_t(picture.height);
    std::string out;
    le::put16(out, 0);
    le::put16(out, 2);
    le::put16(out, 1);
    out += char(picture.width >= 256 ? 0 : picture.width);
    out += char(picture.height >= 256 ? 0 : picture.height);
    out += '\0';
    out += '\0';
    le::put16(out, unsigned(std::clamp(picture.hotX, 0, picture.width - 1)));
    le::put16(out, unsigned(std::clamp(picture.hotY, 0, picture.height - 1)));
    le::put32(out, imageSize);
    le::put32(out, 22);
    le::put32(out, 40);
    le::put32(out, uint32_t(picture.width));
    le::put32(out, uint32_t(picture.height) * 2);
    le::put16(out, 1);
    le::put16(out, 32);
    le::put32(out, 0);
    le::put32(out, (stride + maskStride) * uint32_t(picture.height));
    out.append(16, '\0');
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x) le::put32(out, picture.pixels[size_t(y) * picture.width + x]);
    // The AND mask: set where the picture is transparent.
    for (int y = picture.height - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < picture.width; ++x)
            if ((picture.pixels[size_t(y) * picture.width + x] >> 24) < 128)
                row[x / 8] = char(row[x / 8] | 0x80 >> (x % 8));
        out += row;
    }
    return out;
}

tram::WriteResult write_cursor(const Picture& picture, const std::string& path) {
    if (path.empty() || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
        return tram::WriteResult::failed("Tmdib: no picture to write");
    std::unique_ptr<Picture> small;
    if (picture.width > 256 || picture.height > 256) small.reset(scaled_to(picture, 32, 32));
    std::string why;
    if (!tram::write_whole_file(path, cursor_bytes(small ? *small : picture), &why))
        return tram::WriteResult::failed(why);
    return tram::WriteResult::written();
}

// RIFF "ACON": the first "icon" chunk of the "fram" list is a cursor or icon file.
Picture* read_animated_cursor(const uint8_t* data, size_t size) {
    if (!le::has(size, 0, 12) || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0)
        return nullptr;
    size_t end = std::min<size_t>(size, size_t(le::u32(data + 4)) + 8);
    size_t at = 12;
    while (le::has(end, at, 8)) {
        const uint8_t* chunk = data + at;
        const size_t length = le::u32(chunk + 4);
        if (!le::has(end, at + 8, length)) return nullptr;
        if (std::memcmp(chunk, "LIST", 4) == 0 && length >= 4 && std::memcmp(chunk + 8, "fram", 4) == 0) {
            size_t inner = at + 12;
            const size_t listEnd = at + 8 + length;
            while (le::has(listEnd, inner, 8)) {
                const size_t innerLength = le::u32(data + inner + 4);
                if (!le::has(listEnd, inner + 8, innerLength)) return nullptr;
                if (std::memcmp(data + inner, "icon", 4) == 0) {
                    // A cursor file, or in some themes the bare PNG of the frame.
                    const uint8_t* frame = data + inner + 8;
                    return is_png(frame, innerLength) ? decode_png(frame, innerLength)
                                                      : read_cursor(frame, innerLength);
                }
                inner += 8 + innerLength + (innerLength & 1);
            }
            return nullptr;
        }
        at += 8 + length + (length & 1);
    }
    return nullptr;
}

std::optional<Picture> read_animated_cursor_file(const std::string& path) {
    std::string bytes;
    if (!read_whole(path, bytes, kFileLimit)) return std::nullopt;
    return taken(read_animated_cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tmdib
