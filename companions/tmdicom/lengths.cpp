// A walk over the elements, items and sequences of a file by their lengths alone.
#include "lengths.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace tmdicom::detail {
namespace {

constexpr uint32_t kUndefined = 0xFFFFFFFFu;
constexpr int kDeepest = 24;  // nesting beyond this is left to GDCM

struct Encoding {
    bool explicitVr = true;
    bool big = false;
};

enum class Walk { Fits, Overlong, GiveUp };

class Walker {
public:
    Walker(std::FILE* f, uint64_t size) : f_(f), size_(size) {}

    bool read(uint64_t at, void* out, std::size_t n) {
        return at + n <= size_ && std::fseek(f_, long(at), SEEK_SET) == 0 && std::fread(out, 1, n, f_) == n;
    }
    unsigned u16(const uint8_t* b, bool big) { return big ? unsigned(b[0]) << 8 | b[1] : unsigned(b[1]) << 8 | b[0]; }
    uint32_t u32(const uint8_t* b, bool big) {
        return big ? uint32_t(u16(b, true)) << 16 | u16(b + 2, true)
                   : uint32_t(u16(b + 2, false)) << 16 | u16(b, false);
    }
    static bool long_vr(std::string_view vr) {
        return vr == "OB" || vr == "OW" || vr == "OF" || vr == "OD" || vr == "OL" || vr == "OV" || vr == "SQ" ||
               vr == "UT" || vr == "UN" || vr == "UC" || vr == "UR" || vr == "SV" || vr == "UV";
    }
    static bool any_vr(const uint8_t* b) {
        static constexpr const char* kVrs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
                                               "OB", "OD", "OF", "OL", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM",
                                               "UC", "UI", "UL", "UN", "UR", "US", "UT", "OV", "SV", "UV"};
        for (const char* vr : kVrs)
            if (b[0] == uint8_t(vr[0]) && b[1] == uint8_t(vr[1])) return true;
        return false;
    }

    Walk overlong(uint64_t at, uint64_t declared, unsigned group, unsigned element) {
        why = "an element (" + hex(group) + "," + hex(element) + ") declares " + std::to_string(declared) +
              " bytes where the file holds " + std::to_string(size_ > at ? size_ - at : 0);
        return Walk::Overlong;
    }

    // Elements from pos up to end (or to the delimiter that ends an item of undefined length).
    Walk elements(uint64_t& pos, uint64_t end, Encoding e, int depth, unsigned stopGroup = 0) {
        if (depth > kDeepest) return Walk::GiveUp;
        uint8_t b[12];
        while (pos + 8 <= end) {
            if (!read(pos, b, 8)) return Walk::GiveUp;
            const unsigned group = u16(b, e.big), element = u16(b + 2, e.big);
            if (stopGroup && group != stopGroup) return Walk::Fits;
            if (group == 0xFFFE) {
                if (element == 0xE00D) {  // the end of an item of undefined length
                    pos += 8;
                    return Walk::Fits;
                }
                return Walk::GiveUp;
            }
            uint64_t value;
            uint32_t length;
            bool sequenceImplicit = !e.explicitVr;
            // GDCM reads an element without a VR in an explicit syntax as implicit.
            const bool explicitHere = e.explicitVr && any_vr(b + 4);
            if (e.explicitVr && !explicitHere) sequenceImplicit = true;
            if (explicitHere) {
                const std::string_view vr(reinterpret_cast<const char*>(b + 4), 2);
                if (long_vr(vr)) {
                    if (!read(pos, b, 12)) return Walk::GiveUp;
                    length = u32(b + 8, e.big);
                    value = pos + 12;
                    if (vr == "UN") sequenceImplicit = true;  // its content is implicit little endian
                } else {
                    length = u16(b + 6, e.big);
                    value = pos + 8;
                }
            } else {
                length = u32(b + 4, e.big);
                value = pos + 8;
            }
            if (length == kUndefined) {
                pos = value;
                Encoding inner = e;
                if (sequenceImplicit && e.explicitVr) inner = {false, false};
                const Walk w = items(pos, end, inner, depth + 1);
                if (w != Walk::Fits) return w;
                continue;
            }
            if (length > end - value) return overlong(value, length, group, element);
            pos = value + length;
        }
        return Walk::Fits;
    }

    // The items of a sequence (or the fragments of encapsulated pixel data) up to its delimiter.
    Walk items(uint64_t& pos, uint64_t end, Encoding e, int depth) {
        if (depth > kDeepest) return Walk::GiveUp;
        uint8_t b[8];
        while (pos + 8 <= end) {
            if (!read(pos, b, 8)) return Walk::GiveUp;
            // Item tags are in the data set's byte order; a UN sequence's items are little endian.
            const unsigned group = u16(b, e.big), element = u16(b + 2, e.big);
            const uint32_t length = u32(b + 4, e.big);
            if (group != 0xFFFE) return Walk::GiveUp;
            pos += 8;
            if (element == 0xE0DD) return Walk::Fits;
            if (element != 0xE000) return Walk::GiveUp;
            if (length == kUndefined) {
                const Walk w = elements(pos, end, e, depth + 1);
                if (w != Walk::Fits) return w;
                continue;
            }
            if (length > end - pos) return overlong(pos, length, 0xFFFE, 0xE000);
            pos += length;
        }
        return Walk::GiveUp;  // the file ends inside the sequence: GDCM tells
    }

    std::string why;

private:
    static std::string hex(unsigned v) {
        char s[8];
        std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
        return s;
    }
    std::FILE* f_;
    uint64_t size_;
};

}  // namespace

std::string overlong_element(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return "";
    const long size = std::ftell(f.get());
    if (size <= 0) return "";
    Walker walk(f.get(), uint64_t(size));
    uint8_t b[132];
    uint64_t pos = 0;
    if (walk.read(0, b, 132) && std::string_view(reinterpret_cast<char*>(b + 128), 4) == "DICM")
        pos = 132;
    else if (walk.read(0, b, 4) && std::string_view(reinterpret_cast<char*>(b), 4) == "DICM")
        pos = 4;
    // The meta header: explicit VR little endian, and it names the data set's syntax.
    Encoding e;
    std::string syntax;
    const uint64_t metaStart = pos;
    if (walk.elements(pos, uint64_t(size), {true, false}, 0, 0x0002) == Walk::Overlong) return walk.why;
    if (pos > metaStart) {
        // Find (0002,0010) again for its value.
        for (uint64_t at = metaStart; at + 8 <= pos;) {
            uint8_t h[8];
            if (!walk.read(at, h, 8)) break;
            const unsigned element = walk.u16(h + 2, false);
            const bool longForm = Walker::long_vr(std::string_view(reinterpret_cast<char*>(h + 4), 2));
            uint8_t l[4];
            uint32_t length = longForm ? (walk.read(at + 8, l, 4) ? walk.u32(l, false) : 0) : walk.u16(h + 6, false);
            const uint64_t value = at + (longForm ? 12 : 8);
            if (element == 0x0010 && length < 128) {
                char text[128];
                if (walk.read(value, text, length)) syntax.assign(text, length);
                while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' ')) syntax.pop_back();
                break;
            }
            at = value + length;
        }
        if (syntax == "1.2.840.10008.1.2.1.99") return "";  // deflated: the lengths inside are GDCM's to check
        e.explicitVr = syntax != "1.2.840.10008.1.2";
        e.big = syntax == "1.2.840.10008.1.2.2";
    } else {
        // No meta header: the first element shows the encoding.
        uint8_t h[6];
        if (!walk.read(pos, h, 6)) return "";
        e.big = walk.u16(h, false) > 0x00FF && walk.u16(h, true) <= 0x00FF;
        e.explicitVr = Walker::any_vr(h + 4);
    }
    return walk.elements(pos, uint64_t(size), e, 0) == Walk::Overlong ? walk.why : "";
}

}  // namespace tmdicom::detail
