// MPEG-1/2/2.5 audio frame headers, layers I to III, as the standard lays them out.
#include "tmaudio/frame_sync.h"

#include <vector>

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
    if (h.layer == 1)
        h.length = size_t((12 * bitrate / h.rate + padding) * 4);
    else if (h.layer == 3 && h.version != 3)
        h.length = size_t(72 * bitrate / h.rate + padding);
    else
        h.length = size_t(144 * bitrate / h.rate + padding);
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
    // Junk can hold a few frame-like headers in a row, even a piece of another stream: the
    // stream is the longest chain of compatible frames, each where the one before it says,
    // and it starts at the first chain of its kind that is not a stray. A chain counts when
    // it has kChain frames, or fewer that end exactly at the end of the bytes.
    constexpr size_t kChain = 3;
    const size_t from = id3v2_length(data, size);
    if (from >= size) return false;
    // Offsets already reached from an earlier header start no chain of their own: theirs
    // is the rest of that one, and walking them again would make the search quadratic.
    std::vector<bool> reached(size - from, false);
    struct Chain {
        size_t offset = 0, frames = 0;
        Header first{};
    };
    std::vector<Chain> chains;
    for (size_t at = from; at + 4 <= size; ++at) {
        Header first;
        if (reached[at - from] || !parse(data + at, first)) continue;
        size_t frames = 1, next = at + first.length;
        for (Header following; next + 4 <= size && parse(data + next, following) && compatible(first, following);
             next += following.length) {
            reached[next - from] = true;
            ++frames;
        }
        if (frames >= kChain || next == size) chains.push_back({at, frames, first});
    }
    if (chains.empty()) return false;
    const Chain* longest = &chains.front();
    for (const Chain& c : chains)
        if (c.frames > longest->frames) longest = &c;
    const Chain* chosen = longest;
    for (const Chain& c : chains)
        if (compatible(c.first, longest->first)) {
            chosen = &c;
            break;
        }
    start.offset = chosen->offset;
    start.rate = chosen->first.rate;
    start.channels = chosen->first.channels;
    return true;
}

}  // namespace tmaudio
