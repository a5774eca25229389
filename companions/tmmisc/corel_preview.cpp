// The preview of Corel's RIFF files (CorelDRAW .cdr from version 3, and the .cmx and .pat
// files in the same RIFF form): a tree of little-endian chunks (id, size, body padded to an
// even length; a LIST chunk holds a list id and further chunks). The DISP chunk holds
// four bytes, then a device-independent bitmap of the drawing, which is what is taken
// out. The drawing itself is not read. A file without a preview is not read either.
#include <algorithm>
#include <string>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

constexpr int kMaxDepth = 8;

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The body of the first DISP chunk between at and end, depth first; false when none.
bool find_preview(const std::string& b, size_t at, size_t end, int depth, std::string& body) {
    while (end - at >= 8) {
        const uint32_t size = le32(b, at + 4);
        if (size > end - at - 8) return false;  // a chunk past its parent: damaged
        const size_t data = at + 8;
        if (b.compare(at, 4, "DISP") == 0) {
            body = b.substr(data, size);
            return true;
        }
        if (b.compare(at, 4, "LIST") == 0 && size >= 4 && depth < kMaxDepth &&
            find_preview(b, data + 4, data + size, depth + 1, body))
            return true;
        at = data + size + (size & 1);
        if (at > end) return false;
    }
    return false;
}

}  // namespace

bool corel_preview_to_bmp(const std::string& bytes, const std::string& output) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return false;
    const size_t end = std::min<size_t>(bytes.size(), size_t(le32(bytes, 4)) + 8);
    std::string body;
    if (end < 12) return false;
    if (!find_preview(bytes, 12, end, 0, body)) return false;
    // The bitmap's header (40 bytes or more) follows the four leading bytes.
    if (body.size() < 4 + 40 || le32(body, 4) < 40) return false;
    return dib_to_bmp(body.substr(4), output);
}

}  // namespace tmmisc
