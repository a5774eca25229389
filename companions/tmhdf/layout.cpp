#include "tmhdf/layout.h"

#include <hdf/hdf.h>
#include <hdf/hfile.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

namespace tmhdf {
namespace {

constexpr uint32_t kMagic = 0x0E031301u;
// Data descriptor blocks of a real file number a few; a loop or junk stops here.
constexpr int kMaxBlocks = 1 << 16;

struct Reader {
    std::ifstream in;
    bool at(uint64_t offset, unsigned char* bytes, size_t n) {
        in.clear();
        in.seekg(std::streamoff(offset));
        return bool(in.read(reinterpret_cast<char*>(bytes), std::streamsize(n)));
    }
};

uint32_t be32(const unsigned char* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
unsigned be16(const unsigned char* b) { return unsigned(b[0]) << 8 | b[1]; }

}  // namespace

bool layout_sound(const std::string& path, std::string& why, uint64_t* largest) {
    Reader r{std::ifstream(path, std::ios::binary | std::ios::ate)};
    if (!r.in) {
        why = "it cannot be opened";
        return false;
    }
    const uint64_t size = uint64_t(r.in.tellg());
    unsigned char head[MAGICLEN];
    if (!r.at(0, head, MAGICLEN) || be32(head) != kMagic) {
        why = "it does not begin with the HDF signature";
        return false;
    }
    std::set<uint64_t> seen;
    uint64_t longest = 0;
    for (uint64_t block = MAGICLEN; block != 0;) {
        if (!seen.insert(block).second || seen.size() > size_t(kMaxBlocks)) {
            why = "its list of data descriptors runs in a circle";
            return false;
        }
        unsigned char bh[NDDS_SZ + OFFSET_SZ];
        if (!r.at(block, bh, sizeof bh)) {
            why = "its list of data descriptors is cut short";
            return false;
        }
        const unsigned count = be16(bh);
        const uint64_t next = be32(bh + NDDS_SZ);
        for (unsigned i = 0; i < count; ++i) {
            unsigned char dd[DD_SZ];
            if (!r.at(block + sizeof bh + uint64_t(i) * DD_SZ, dd, DD_SZ)) {
                why = "its list of data descriptors is cut short";
                return false;
            }
            const unsigned tag = be16(dd);
            const uint32_t offset = be32(dd + 4), length = be32(dd + 8);
            // Unused descriptors, and empty elements (no offset, no length).
            if (tag == DFTAG_NULL || tag == DFTAG_WILDCARD || length == 0 ||
                (offset == 0xFFFFFFFFu && length == 0xFFFFFFFFu))
                continue;
            if (uint64_t(offset) + length > size) {
                why = "one of its records lies past the end of the file";
                return false;
            }
            if (tag == DFTAG_VERSION && length > LIBVER_LEN) {
                why = "its version record is longer than one can be";
                return false;
            }
            longest = std::max<uint64_t>(longest, length);
        }
        block = next;
    }
    if (largest) *largest = longest;
    return true;
}

}  // namespace tmhdf
