#include "tmmisc/misc_io.h"

#include <cctype>
#include <fstream>

#include "common/bmp_header.h"
#include "common/netpbm.h"
#include "common/temp_target.h"

namespace tmmisc {

bool read_file(const std::string& path, std::string& bytes, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || size_t(length) > limit) return false;
    in.seekg(0);
    bytes.resize(size_t(length));
    return bool(in.read(bytes.data(), length));
}

namespace {
thread_local WriteFailures* g_collecting = nullptr;
}  // namespace

WriteFailures::WriteFailures() : outer_(g_collecting) { g_collecting = this; }
WriteFailures::~WriteFailures() { g_collecting = outer_; }

bool write_file(const std::string& path, const std::string& bytes) {
    std::string why;
    const bool written = tram::write_whole_file(path, bytes, &why);
    if (!written && g_collecting) g_collecting->why = why;
    return written;
}

bool write_bmp(const std::string& path, const Rgb& picture) {
    const uint32_t stride = tram::bmp::row_bytes(picture.width, 24);
    std::string out = tram::bmp::headers(picture.width, picture.height, 24);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = &picture.pixels[size_t(y) * picture.width * 3];
        for (int x = 0; x < picture.width; ++x) {
            out += char(row[3 * x + 2]);
            out += char(row[3 * x + 1]);
            out += char(row[3 * x]);
        }
        out.append(stride - uint32_t(picture.width) * 3, '\0');
    }
    return write_file(path, out);
}

bool write_ppm(const std::string& path, int width, int height, const uint8_t* rgb) {
    return write_file(path, tram::netpbm::encode_ppm(width, height, rgb, size_t(width) * 3));
}

bool dib_to_bmp(const std::string& dib, const std::string& output) {
    const std::string bmp = tram::bmp::bmp_of_packed_dib(dib);
    return !bmp.empty() && write_file(output, bmp);
}

// A Windows clipboard file: [id][count], then one entry per format (Windows 3.1:
// 16-bit format id, NT: 32-bit id and a wide name); CF_DIB (8) is a BMP without its
// file header.
bool clipboard_to_bmp(const std::string& bytes, const std::string& output) {
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 4) return false;
    const unsigned id = unsigned(d[0] | d[1] << 8), count = unsigned(d[2] | d[3] << 8);
    const bool nt = id == 0xC351 || id == 0xC352;
    if (id != 0xC350 && !nt) return false;
    const size_t entry = nt ? 4 + 4 + 4 + 158 : 2 + 4 + 4 + 79;
    auto u32 = [&](size_t at) {
        return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
    };
    for (unsigned i = 0; i < count; ++i) {
        const size_t e = 4 + i * entry;
        if (e + entry > size) return false;
        const uint32_t format = nt ? u32(e) : uint32_t(d[e] | d[e + 1] << 8);
        const size_t at = nt ? e + 4 : e + 2;
        const uint32_t length = u32(at), offset = u32(at + 4);
        if (format != 8) continue;
        if (offset > size || length > size - offset) return false;
        return dib_to_bmp(bytes.substr(offset, length), output);
    }
    return false;
}

}  // namespace tmmisc
