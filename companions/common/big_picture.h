#pragma once
// Where a picture stops being one the imaging library holds in memory: beyond it a JPEG,
// PNG or TIFF is converted band by band (tmgraph/strips.h), and the batch counts the
// memory of that path, not of the library's pixel cache.
#include <cstdint>

namespace tram {

// 8 bytes a pixel (16-bit RGBA) make 256 MiB here: what the usual system policy lets the
// library keep in memory before its pixel cache goes to disk, slowly and within a disk cap.
inline constexpr uint64_t kStripPixels = 32ull << 20;
// What a band-by-band conversion holds at most: three bands of 8 MiB and the codecs' state
// (a palette target's histogram is 1 MiB; its second reading starts after the first has
// ended; interlaced rows wait on disk), with a margin.
inline constexpr uint64_t kStripMemory = 96ull << 20;

}  // namespace tram
