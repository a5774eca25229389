// ACE-128/64 VBM (VDC bitmap): "BM", 0xCB, the version (2 or 3), width and height as
// big-endian 16-bit numbers, then the rows, eight pixels a byte with the leftmost in the top
// bit and each row padded to whole bytes. Version 2 sets a bit for black; version 3 sets it
// for white and adds an encoding byte (0 plain, 1 run-length), the five codes of the
// run-length encoding, two reserved bytes and a comment with its 16-bit length.
//
// The run-length codes: a repeat code followed by a byte and its count; a zero code and an
// FF code followed by the count of 0x00 or 0xFF bytes; a double-zero and a double-FF code
// for two of them. Every other byte stands for itself, so a data byte equal to one of the
// codes is written as a repeat.
#include <array>

#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

constexpr uint8_t kRepeat = 0x31, kZeros = 0x8C, kFfs = 0xCC, kTwoZeros = 0x39, kTwoFfs = 0x9C;
constexpr std::array<uint8_t, 5> kCodes = {kRepeat, kZeros, kFfs, kTwoZeros, kTwoFfs};

bool is_code(uint8_t b) {
    for (uint8_t c : kCodes)
        if (b == c) return true;
    return false;
}

void put_run(std::string& out, uint8_t byte, int count) {
    const bool plainEnough = byte == 0x00 || byte == 0xFF ? count == 1 : count <= 3;
    if (plainEnough && !is_code(byte)) {
        out.append(size_t(count), char(byte));
    } else if ((byte == 0x00 || byte == 0xFF) && count == 2) {
        out += char(byte ? kTwoFfs : kTwoZeros);
    } else if (byte == 0x00 || byte == 0xFF) {
        out += char(byte ? kFfs : kZeros);
        out += char(count);
    } else {
        out += char(kRepeat);
        out += char(byte);
        out += char(count);
    }
}

// The picture's bits, row by row: set for black (version 2) or for white (version 3).
// Padding bits count as black.
std::string bits(const Picture& p, int version) {
    const size_t rowBytes = (size_t(p.width) + 7) / 8;
    std::string out(rowBytes * size_t(p.height), '\0');
    for (int y = 0; y < p.height; ++y)
        for (size_t xb = 0; xb < rowBytes; ++xb) {
            uint8_t black = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = int(xb * 8) + bit;
                if (x >= p.width || luminance(p.at(x, y)) < 128) black = uint8_t(black | (0x80 >> bit));
            }
            out[size_t(y) * rowBytes + xb] = char(version == 2 ? black : uint8_t(~black));
        }
    return out;
}

std::optional<std::string> write(const Picture& p, int version, bool runLength, std::string* error) {
    if (p.width > 65535 || p.height > 65535) {
        if (error) *error = "a VBM bitmap holds at most 65535 × 65535 pixels";
        return std::nullopt;
    }
    std::string out = "BM\xCB";
    out += char(version);
    out += char(p.width >> 8);
    out += char(p.width & 0xFF);
    out += char(p.height >> 8);
    out += char(p.height & 0xFF);
    const std::string data = bits(p, version);
    if (version == 2) return out + data;
    out += char(runLength ? 1 : 0);
    for (uint8_t c : kCodes) out += char(runLength ? c : 0);
    out.append(4, '\0');  // reserved, and an empty comment
    if (!runLength) return out + data;
    for (size_t i = 0; i < data.size();) {
        const uint8_t b = uint8_t(data[i]);
        size_t n = 1;
        while (i + n < data.size() && n < 255 && uint8_t(data[i + n]) == b) ++n;
        put_run(out, b, int(n));
        i += n;
    }
    return out;
}

}  // namespace

std::optional<std::string> write_vbm(const Picture& p, std::string* error) { return write(p, 3, true, error); }
std::optional<std::string> write_vbm_plain(const Picture& p, std::string* error) { return write(p, 3, false, error); }
std::optional<std::string> write_vbm_v2(const Picture& p, std::string* error) { return write(p, 2, false, error); }

}  // namespace tmgraphc
