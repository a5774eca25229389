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
    auto* out = new Picture{width, height, picture.hotX * width / picture.width,
                            picture.hotY * height / picture.height, {}};
    out->pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out->pixels[size_t(y) * width + x] =
                picture.pixels[size_t(y * picture.height / height) * picture.width + x * picture.width / width];
    return out;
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
        const long w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const uint32_t offset = le::u32(e + 12);
        if (!le::has(size, offset, 40)) continue;
        const unsigned depth = le::u16(data + offset + 14);
        if (w * h > bestArea || (w * h == bestArea && depth > bestDepth)) {
            best = int(i);
            bestArea = w * h;
            bestDepth = depth;
        }
    }
    if (best < 0) return nullptr;
    const uint8_t* e = data + 6 + best * 16;
    const uint32_t offset = le::u32(e + 12), length = le::u32(e + 8);
    const size_t end = le::has(size, offset, length) ? size_t(offset) + length : size;
    Picture* picture = decode_dib(data, end, offset, 0, true);
    if (picture && type == 2) {
        picture->hotX = std::min<int>(le::u16(e + 4), picture->width - 1);
        picture->hotY = std::min<int>(le::u16(e + 6), picture->height - 1);
    }
    return picture;
}

Picture* op8(const char* cursorPath) {
    std::string bytes;
    if (!read_whole(cursorPath, bytes, kFileLimit)) return nullptr;
    return read_cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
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
            if ((picture.pixels[size_t(y) * picture.width + x] >> 24) < 128) row[x / 8] = char(row[x / 8] | 0x80 >> (x % 8));
        out += row;
    }
    return out;
}

void op9(void*, const Picture* picture, const char* cursorPath) {
    if (!picture || !cursorPath || picture->width <= 0 || picture->height <= 0) return;
    if (picture->pixels.size() != size_t(picture->width) * size_t(picture->height)) return;
    if (picture->width > 256 || picture->height > 256) {
        std::unique_ptr<Picture> small(scaled_to(*picture, 32, 32));
        tram::write_whole_file(cursorPath, cursor_bytes(*small));
        return;
    }
    tram::write_whole_file(cursorPath, cursor_bytes(*picture));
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
                if (std::memcmp(data + inner, "icon", 4) == 0) return read_cursor(data + inner + 8, innerLength);
                inner += 8 + innerLength + (innerLength & 1);
            }
            return nullptr;
        }
        at += 8 + length + (length & 1);
    }
    return nullptr;
}

Picture* op11(void*, const char* aniPath) {
    std::string bytes;
    if (!read_whole(aniPath, bytes, kFileLimit)) return nullptr;
    return read_animated_cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace tmdib
