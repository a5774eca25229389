#pragma once
// Files of the Tmmisc formats built byte by byte from their public descriptions, for the
// tests: Spectrum tapes, FLC/FLI animations, Windows and enhanced metafiles.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "im_tool.h"

namespace misctest {

// The screen of the tests: a diagonal pattern, ink and paper changing with the cell.
inline std::string test_screen() {
    std::string s(6912, '\0');
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x + y) % 3 == 0) {
                size_t at = size_t((y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2) + size_t(x / 8);
                s[at] = char(s[at] | 0x80 >> (x % 8));
            }
    for (int cell = 0; cell < 768; ++cell)
        s[6144 + cell] = char((cell % 8) | ((7 - cell % 8) << 3) | (cell % 64 < 32 ? 0x40 : 0));
    return s;
}
// What a pixel of that screen shows, "r,g,b".
inline std::string test_screen_colour(int x, int y) {
    const int cell = (y / 8) * 32 + x / 8;
    const int attr = (cell % 8) | ((7 - cell % 8) << 3) | (cell % 64 < 32 ? 0x40 : 0);
    const int colour = (x + y) % 3 == 0 ? attr & 7 : attr >> 3 & 7;
    const int level = attr & 0x40 ? 255 : 215;
    auto c = [&](int bit) { return std::to_string(colour & bit ? level : 0); };
    return c(2) + "," + c(4) + "," + c(1);
}

inline std::string tape_block(const std::string& body) {
    std::string out;
    put16(out, unsigned(body.size() + 1));
    out += body;
    char sum = 0;
    for (char c : body) sum ^= c;
    return out + sum;
}
inline std::string test_tape(const std::string& screen) {
    std::string header;
    header += '\0';     // flag: header
    header += char(3);  // CODE
    header += "picture   ";
    put16(header, 6912);
    put16(header, 16384);
    put16(header, 32768);
    return tape_block(header) + tape_block(std::string(1, char(0xFF)) + screen);
}

// FLC/FLI chunks.
inline std::string sub_chunk(unsigned type, const std::string& body) {
    std::string out;
    put32(out, uint32_t(body.size() + 6));
    put16(out, type);
    return out + body;
}
inline std::string frame_chunk(const std::vector<std::string>& chunks) {
    std::string body;
    for (auto& c : chunks) body += c;
    std::string out;
    put32(out, uint32_t(body.size() + 16));
    put16(out, 0xF1FA);
    put16(out, unsigned(chunks.size()));
    out.append(8, '\0');
    return out + body;
}
inline std::string flc_file(unsigned magic, int frames, int w, int h, const std::vector<std::string>& frameChunks) {
    std::string body;
    for (auto& f : frameChunks) body += f;
    std::string head;
    put32(head, uint32_t(128 + body.size()));
    put16(head, magic);
    put16(head, unsigned(frames));
    put16(head, unsigned(w));
    put16(head, unsigned(h));
    put16(head, 8);
    put16(head, 3);
    put32(head, 5);
    head.resize(80, '\0');
    put32(head, magic == 0xAF12 ? 128 : 0);
    head.resize(128, '\0');
    return head + body;
}

// A Windows metafile: placeable header, standard header, records of 16-bit words.
struct Wmf {
    std::string records;
    int maxRecord = 3;
    void record(unsigned function, std::vector<int> params) {
        std::string r;
        put32(r, uint32_t(3 + params.size()));
        put16(r, function);
        for (int p : params) put16(r, unsigned(p) & 0xFFFF);
        maxRecord = std::max<int>(maxRecord, int(3 + params.size()));
        records += r;
    }
    std::string bytes(int right, int bottom) {
        record(0x0000, {});
        std::string place;
        put32(place, 0x9AC6CDD7u);
        for (int v : {0, 0, 0, right, bottom, 1000}) put16(place, unsigned(v));
        put32(place, 0);
        unsigned sum = 0;
        for (size_t i = 0; i < 20; i += 2) sum ^= unsigned(uint8_t(place[i]) | uint8_t(place[i + 1]) << 8);
        put16(place, sum);
        std::string head;
        put16(head, 1);
        put16(head, 9);
        put16(head, 0x0300);
        put32(head, uint32_t((18 + records.size()) / 2));
        put16(head, 2);
        put32(head, uint32_t(maxRecord));
        put16(head, 0);
        return place + head + records;
    }
};

// An enhanced metafile: the header record, then records of 32-bit fields.
inline std::string emf_record(uint32_t type, const std::vector<int32_t>& fields) {
    std::string r;
    put32(r, type);
    put32(r, uint32_t(8 + 4 * fields.size()));
    for (int32_t f : fields) put32(r, uint32_t(f));
    return r;
}
inline std::string emf_file(int right, int bottom, const std::string& records) {
    const std::string eof = emf_record(14, {0, 16, 20});
    std::string h;
    put32(h, 1);
    put32(h, 108);
    for (int v : {0, 0, right, bottom}) put32(h, uint32_t(v));
    // The frame in 0.01 mm at 96 dpi, held in range for bounds at INT_MAX.
    const auto frame = [](int v) { return int32_t(std::min<int64_t>((int64_t(v) + 1) * 2646 / 100, INT32_MAX)); };
    for (int v : {0, 0, frame(right), frame(bottom)}) put32(h, uint32_t(v));
    put32(h, 0x464D4520);
    put32(h, 0x10000);
    put32(h, uint32_t(108 + records.size() + eof.size()));
    put32(h, 0);  // records: patched below
    put16(h, 3);
    put16(h, 0);
    for (int v : {0, 0, 0}) put32(h, uint32_t(v));
    for (int v : {1024, 768, 270, 203}) put32(h, uint32_t(v));
    for (int v : {0, 0, 0}) put32(h, uint32_t(v));
    for (int v : {270000, 203000}) put32(h, uint32_t(v));
    std::string all = h + records + eof;
    // Count the records.
    uint32_t count = 0;
    for (size_t at = 0; at + 8 <= all.size();) {
        uint32_t size = uint32_t(uint8_t(all[at + 4])) | uint32_t(uint8_t(all[at + 5])) << 8 |
                        uint32_t(uint8_t(all[at + 6])) << 16 | uint32_t(uint8_t(all[at + 7])) << 24;
        ++count;
        at += size;
    }
    for (int i = 0; i < 4; ++i) all[52 + i] = char(count >> (8 * i) & 0xFF);
    return all;
}

// A drawing of both kinds: the left half red, the rest white.
inline std::string red_left_half_wmf() {
    Wmf w;
    w.record(0x020B, {0, 0});                  // SetWindowOrg(y, x)
    w.record(0x020C, {500, 1000});             // SetWindowExt(height, width)
    w.record(0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: null pen (object 0)
    w.record(0x012D, {0});                     // SelectObject(pen)
    w.record(0x02FC, {0, 0xFFFF, 0x00FF, 0});  // CreateBrushIndirect: solid white (object 1)
    w.record(0x012D, {1});                     // SelectObject(brush)
    w.record(0x041B, {500, 1000, 0, 0});       // Rectangle(bottom, right, top, left): the page
    w.record(0x01F0, {1});                     // DeleteObject(white brush)
    w.record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid red (object 1)
    w.record(0x012D, {1});                     // SelectObject(brush)
    w.record(0x041B, {500, 500, 0, 0});        // Rectangle: the left half
    return w.bytes(1000, 500);
}
inline std::string red_left_half_emf(int right, int bottom) {
    std::string r = emf_record(39, {1, 0, 0x000000FF, 0});  // CreateBrushIndirect: solid red
    r += emf_record(37, {1});                               // SelectObject
    r += emf_record(37, {int32_t(0x80000008)});             // stock NULL_PEN
    // Rectangle (exclusive corner, kept in range for bounds at INT_MAX)
    const auto edge = [](int v) { return int32_t(std::min<int64_t>(int64_t(v) + 1, INT32_MAX)); };
    r += emf_record(43, {0, 0, int32_t((int64_t(right) + 1) / 2), edge(bottom)});
    return emf_file(right, bottom, r);
}

// A GIF89a with a 256-entry colour map and the given indices (width * height of them),
// coded as 9-bit LZW literals with a clear code every 100 pixels so that the code width
// never grows.
inline std::string indexed_gif(int width, int height, const std::string& palette, const std::string& indices) {
    std::string out = "GIF89a";
    put16(out, unsigned(width));
    put16(out, unsigned(height));
    out += char(0xF7);  // global colour map of 256 entries
    out += '\0';
    out += '\0';
    std::string map = palette;
    map.resize(768, '\0');
    out += map;
    out += ',';
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(width));
    put16(out, unsigned(height));
    out += '\0';
    out += char(8);  // minimum code size
    std::string codes;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](unsigned c) {
        bits |= c << count;
        count += 9;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 100 == 0) code(256);
        code(uint8_t(indices[i]));
    }
    code(257);
    if (count > 0) codes += char(bits & 0xFF);
    for (size_t at = 0; at < codes.size(); at += 255) {
        const std::string block = codes.substr(at, 255);
        out += char(block.size());
        out += block;
    }
    out += '\0';
    return out + ';';
}

}  // namespace misctest
