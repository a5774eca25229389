// MPEG-1/2/2.5 audio frame headers, layers I to III, as the standard lays them out.
#include "tmaudio/frame_sync.h"

namespace tmaudio {
namespace {

struct Header {
    int version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer;    // 1 to 3
    int rateIndex;
    long rate;
    int channels;
    size_t length;
};

constexpr int kBitrates[2][3][15] = {
    // MPEG-1: layers I, II, III (kbit/s; index 0 is the free format)
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and 2.5
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr long kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

bool parse(const uint8_t* p, Header& h) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    h.version = p[1] >> 3 & 3;
    const int layerBits = p[1] >> 1 & 3;
    const int bitrateIndex = p[2] >> 4;
    h.rateIndex = p[2] >> 2 & 3;
    if (h.version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || h.rateIndex == 3) return false;
    if ((p[3] & 3) == 2) return false;  // reserved emphasis
    h.layer = 4 - layerBits;
    h.rate = kRates[h.version][h.rateIndex];
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    const long bitrate = kBitrates[h.version == 3 ? 0 : 1][h.layer - 1][bitrateIndex] * 1000L;
    const long padding = p[2] >> 1 & 1;
    if (h.layer == 1) h.length = size_t((12 * bitrate / h.rate + padding) * 4);
    else if (h.layer == 3 && h.version != 3) h.length = size_t(72 * bitrate / h.rate + padding);
    else h.length = size_t(144 * bitrate / h.rate + padding);
    return h.length >= 4;
}

bool compatible(const Header& a, const Header& b) {
    return a.version == b.version && a.layer == b.layer && a.rateIndex == b.rateIndex;
}

size_t id3v2_length(const uint8_t* data, size_t size) {
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3') return 0;
    if ((data[6] | data[7] | data[8] | data[9]) & 0x80) return 0;
    size_t length = 10 + (size_t(data[6]) << 21 | size_t(data[7]) << 14 | size_t(data[8]) << 7 | data[9]);
    if (data[5] & 0x10) length += 10;  // footer
    return length;
}

}  // namespace

bool find_stream_start(const uint8_t* data, size_t size, FrameStart& start) {
    // Two frames must follow the first where their lengths say; a stream of fewer frames
    // needs only what it has, up to its end.
    constexpr int kChain = 3;
    for (size_t at = id3v2_length(data, size); at + 4 <= size; ++at) {
        Header first;
        if (!parse(data + at, first)) continue;
        Header h = first;
        size_t next = at;
        int frames = 1;
        while (frames < kChain) {
            next += h.length;
            if (next == size) break;
            Header following;
            if (next + 4 > size || !parse(data + next, following) || !compatible(first, following)) {
                frames = 0;
                break;
            }
            h = following;
            ++frames;
        }
        if (frames == 0 || (frames == 1 && next != size)) continue;
        start.offset = at;
        start.rate = first.rate;
        start.channels = first.channels;
        return true;
    }
    return false;
}

}  // namespace tmaudio
