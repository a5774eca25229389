#include "tmhdf/raster.h"

#include <hdf/hdf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/temp_target.h"

namespace tmhdf {
namespace {

// No raster of a real file comes near this; a damaged header must not make us hold more.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

bool plausible(int32 width, int32 height) {
    return width > 0 && height > 0 && int64_t(width) * int64_t(height) <= kMaxPixels;
}

std::string ppm(int32 width, int32 height, const uint8_t* rgb) {
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(rgb), size_t(width) * size_t(height) * 3);
    return out;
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
    bool (*read)(const char* file, int32 width, int32 height, intn flag, std::vector<uint8_t>& rgb);
};

bool read_eight_bit(const char* file, int32 width, int32 height, intn hasPalette, std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> index(size_t(width) * size_t(height)), palette(768);
    if (DFR8getimage(file, index.data(), width, height, palette.data()) == FAIL) return false;
    if (!hasPalette)  // a grey ramp stands in for the missing palette
        for (int c = 0; c < 256; ++c) palette[size_t(c) * 3] = palette[size_t(c) * 3 + 1] = palette[size_t(c) * 3 + 2] = uint8_t(c);
    for (size_t p = 0; p < index.size(); ++p)
        for (int ch = 0; ch < 3; ++ch) rgb[p * 3 + ch] = palette[size_t(index[p]) * 3 + ch];
    return true;
}

bool read_true_colour(const char* file, int32 width, int32 height, intn, std::vector<uint8_t>& rgb) {
    DF24reqil(DFIL_PIXEL);  // whatever the file's interlace, the pixels come as RGB triples
    return DF24getimage(file, rgb.data(), width, height) != FAIL;
}

const Interface kInterfaces[] = {
    {"an 8-bit", DFR8restart, DFR8nimages, DFR8getdims, read_eight_bit},
    {"a 24-bit", DF24restart, DF24nimages, DF24getdims, read_true_colour},
};

bool write_all(const Interface& kind, const std::string& hdf, Namer& names, std::string& why) {
    const char* file = hdf.c_str();
    kind.restart();
    const int n = kind.count(file);
    for (int i = 0; i < n; ++i) {
        int32 width = 0, height = 0;
        intn flag = 0;
        if (kind.size(file, &width, &height, &flag) == FAIL) break;
        if (!plausible(width, height)) {
            why = hdf + ": " + kind.what + " raster image has no usable size";
            return false;
        }
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        if (!kind.read(file, width, height, flag, rgb)) {
            why = hdf + ": " + kind.what + " raster image cannot be read";
            return false;
        }
        const std::string name = names.next();
        if (!tram::write_whole_file(name, ppm(width, height, rgb.data()))) {
            why = "cannot write " + name;
            return false;
        }
    }
    return true;
}

}  // namespace

int write_rasters(const std::string& hdf, const std::string& pattern, size_t hash, std::string& why) {
    Namer names(pattern, hash);
    for (const Interface& kind : kInterfaces)
        if (!write_all(kind, hdf, names, why)) break;
    if (names.count() == 0 && why.empty()) why = hdf + " holds no raster image";
    return names.count();
}

}  // namespace tmhdf
