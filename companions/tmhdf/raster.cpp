#include "tmhdf/raster.h"

#include <hdf/hdf.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/netpbm.h"
#include "common/temp_target.h"

namespace tmhdf {
namespace {

// No raster of a real file comes near this; a damaged header must not make us hold more.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Images that reach the raster interfaces are stored plain, run-length coded (at most 127
// pixels from two bytes) or IMCOMP (4:1), so no record of the file holds fewer than 1/64
// of an image's pixels. The library's run-length decoder trusts the size and reads past
// a record that is too short for it.
constexpr int64_t kMaxPixelsPerByte = 64;

bool plausible(int32 width, int32 height, uint64_t largestRecord) {
    const int64_t pixels = int64_t(width) * int64_t(height);
    return width > 0 && height > 0 && pixels <= kMaxPixels && uint64_t(pixels) <= largestRecord * kMaxPixelsPerByte;
}

class Namer {
public:
    Namer(const std::string& pattern, size_t hash) : pattern_(pattern), hash_(hash) {}
    std::string next() {
        std::string name = pattern_;
        name.replace(hash_, 1, std::to_string(++count_));
        return name;
    }
    int count() const { return count_; }

private:
    const std::string& pattern_;
    size_t hash_;
    int count_ = 0;
};

// One of the two raster interfaces. size() moves to the next image and gives its size and
// a flag (8-bit: whether a palette comes with it); read() gives that image as RGB triples.
struct Interface {
    const char* what;
    intn (*restart)();
    intn (*count)(const char* file);
    intn (*size)(const char* file, int32* width, int32* height, intn* flag);
    bool (*read)(const char* file, int32 width, int32 height, intn flag, uint64_t largestRecord,
                 std::vector<uint8_t>& rgb);
};

// The library reads an uncompressed image record whole into the buffer it is given, however
// long the record and whatever the image's size says: the buffers it fills are made at
// least as long as the longest record of the file.
std::vector<uint8_t> room_for(size_t bytes, uint64_t largestRecord) {
    return std::vector<uint8_t>(std::max<uint64_t>(bytes, largestRecord));
}

bool read_eight_bit(const char* file, int32 width, int32 height, intn hasPalette, uint64_t largestRecord,
                    std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> index = room_for(size_t(width) * size_t(height), largestRecord);
    std::vector<uint8_t> palette = room_for(768, largestRecord);
    if (DFR8getimage(file, index.data(), width, height, palette.data()) == FAIL) return false;
    if (!hasPalette)  // a grey ramp stands in for the missing palette
        for (int c = 0; c < 256; ++c)
            palette[size_t(c) * 3] = palette[size_t(c) * 3 + 1] = palette[size_t(c) * 3 + 2] = uint8_t(c);
    for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
        for (int ch = 0; ch < 3; ++ch) rgb[p * 3 + ch] = palette[size_t(index[p]) * 3 + ch];
    return true;
}

bool read_true_colour(const char* file, int32 width, int32 height, intn, uint64_t largestRecord,
                      std::vector<uint8_t>& rgb) {
    DF24reqil(DFIL_PIXEL);  // whatever the file's interlace, the pixels come as RGB triples
    std::vector<uint8_t> pixels = room_for(rgb.size(), largestRecord);
    if (DF24getimage(file, pixels.data(), width, height) == FAIL) return false;
    std::copy_n(pixels.begin(), rgb.size(), rgb.begin());
    return true;
}

const Interface kInterfaces[] = {
    {"an 8-bit", DFR8restart, DFR8nimages, DFR8getdims, read_eight_bit},
    {"a 24-bit", DF24restart, DF24nimages, DF24getdims, read_true_colour},
};

bool write_all(const Interface& kind, const std::string& hdf, uint64_t largestRecord, Namer& names, std::string& why) {
    const char* file = hdf.c_str();
    kind.restart();
    const int n = kind.count(file);
    for (int i = 0; i < n; ++i) {
        int32 width = 0, height = 0;
        intn flag = 0;
        if (kind.size(file, &width, &height, &flag) == FAIL) break;
        if (!plausible(width, height, largestRecord)) {
            why = hdf + ": the file is damaged or truncated (" + kind.what + " raster image of " +
                  std::to_string(width) + " x " + std::to_string(height) + " pixels does not fit its records)";
            return false;
        }
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        if (!kind.read(file, width, height, flag, largestRecord, rgb)) {
            why = hdf + ": " + kind.what + " raster image cannot be read";
            return false;
        }
        const std::string name = names.next();
        if (!tram::write_whole_file(name, tram::netpbm::encode_ppm(width, height, rgb.data(), size_t(width) * 3))) {
            why = "cannot write " + name;
            return false;
        }
    }
    return true;
}

}  // namespace

int write_rasters(const std::string& hdf, const std::string& pattern, size_t hash, uint64_t largestRecord,
                  std::string& why) {
    Namer names(pattern, hash);
    for (const Interface& kind : kInterfaces)
        if (!write_all(kind, hdf, largestRecord, names, why)) break;
    if (names.count() == 0 && why.empty()) why = hdf + " holds no raster image";
    return names.count();
}

}  // namespace tmhdf
