#pragma once
// Where an MPEG audio stream really begins: junk before the first frame (a foreign header,
// stray bytes that look like a frame header) must not set the output format.
#include <cstddef>
#include <cstdint>

namespace tmaudio {

struct FrameStart {
    size_t offset = 0;
    long rate = 0;
    int channels = 0;
};


// The first frame header that is followed by compatible frames (same version, layer and
// sample rate) where its length says; an ID3v2 tag at the start is passed over. False when
// the bytes hold no such chain (free-format streams among them).
bool find_stream_start(const uint8_t* data, size_t size, FrameStart& start);

}  // namespace tmaudio
