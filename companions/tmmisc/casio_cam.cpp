// Casio QV camera pictures (.cam). A big-endian header: the mark 07 20 4D 4D, the number of
// areas, and for each an id (1 comment, 2 thumbnail, 3 picture), its length and ten unused
// bytes; the areas follow in that order. The picture area of the later cameras is a whole
// JPEG file, which is what is taken out. The QV-10's own DCT coding has no public
// description, so such a file is not read.
#include <string>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

constexpr size_t kEntry = 2 + 4 + 10;
constexpr unsigned kPictureArea = 3;

unsigned be16(const std::string& b, size_t at) { return unsigned(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }
uint32_t be32(const std::string& b, size_t at) { return uint32_t(be16(b, at)) << 16 | be16(b, at + 2); }

}  // namespace

bool cam_to_jpeg(const std::string& bytes, const std::string& output) {
    if (bytes.size() < 6 || bytes.compare(0, 4, "\x07\x20\x4D\x4D", 4) != 0) return false;
    const size_t areas = be16(bytes, 4);
    const size_t header = 6 + areas * kEntry;
    if (areas == 0 || header > bytes.size()) return false;
    size_t at = header;
    for (size_t i = 0; i < areas; ++i) {
        const size_t entry = 6 + i * kEntry;
        const size_t length = be32(bytes, entry + 2);
        if (length > bytes.size() - at) return false;
        if (be16(bytes, entry) == kPictureArea) {
            // A JPEG starts with its SOI marker and ends with EOI.
            if (length < 4 || bytes.compare(at, 2, "\xFF\xD8") != 0 ||
                bytes.compare(at + length - 2, 2, "\xFF\xD9") != 0)
                return false;
            return write_file(output, bytes.substr(at, length));
        }
        at += length;
    }
    return false;
}

}  // namespace tmmisc
