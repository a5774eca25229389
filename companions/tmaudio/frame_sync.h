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

// Where the longest chain of compatible frames (same version, layer and sample rate, each
// where the one before says) begins, or an earlier chain of the same kind; shorter chains
// of another kind in the junk before it are passed over, as is an ID3v2 tag at the start.
// False when the bytes hold no chain (free-format streams among them).
bool find_stream_start(const uint8_t* data, size_t size, FrameStart& start);

}  // namespace tmaudio
