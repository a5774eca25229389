// The content sniff: DICOM files are recognised by their bytes, not their names.
#include <cstdint>

#include "tmdicom/tmdicom.h"

namespace tmdicom {
namespace {

unsigned u16le(std::string_view s, std::size_t at) {
    return unsigned(uint8_t(s[at])) | unsigned(uint8_t(s[at + 1])) << 8;
}
uint32_t u32le(std::string_view s, std::size_t at) { return u16le(s, at) | uint32_t(u16le(s, at + 2)) << 16; }

bool is_vr(std::string_view s, std::size_t at) {
    static constexpr const char* kVrs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
                                           "OB", "OD", "OF", "OL", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM",
                                           "UC", "UI", "UL", "UN", "UR", "US", "UT", "OV", "SV", "UV"};
    for (const char* vr : kVrs)
        if (s[at] == vr[0] && s[at + 1] == vr[1]) return true;
    return false;
}

// A data set that starts at at: two or three elements of a low group in ascending order,
// each with an explicit VR or an implicit length that stays inside the head. Random data
// (and every other picture format) fails this quickly.
bool bare_data_set(std::string_view head, std::size_t at) {
    unsigned firstGroup = 0, lastGroup = 0, lastElement = 0;
    int elements = 0;
    while (elements < 3 && at + 8 <= head.size()) {
        const unsigned group = u16le(head, at), element = u16le(head, at + 2);
        if (elements == 0) {
            if (group != 0x0002 && group != 0x0008) return false;
            firstGroup = group;
        } else if (group < lastGroup || (group == lastGroup && element <= lastElement) || group > firstGroup + 0x20) {
            return false;
        }
        uint32_t length;
        std::size_t value;
        if (is_vr(head, at + 4)) {
            const std::string_view vr = head.substr(at + 4, 2);
            const bool longForm = vr == "OB" || vr == "OW" || vr == "OF" || vr == "SQ" || vr == "UT" || vr == "UN" ||
                                  vr == "OD" || vr == "OL" || vr == "UC" || vr == "UR" || vr == "OV" || vr == "SV" ||
                                  vr == "UV";
            if (longForm) {
                if (at + 12 > head.size() || u16le(head, at + 6) != 0) return false;
                length = u32le(head, at + 8);
                value = at + 12;
            } else {
                length = u16le(head, at + 6);
                value = at + 8;
            }
        } else {
            length = u32le(head, at + 4);
            value = at + 8;
        }
        if (length == 0xFFFFFFFFu) return elements >= 1;  // a sequence of undefined length
        if (length > 1024 || (length & 1u)) return false;
        ++elements;
        lastGroup = group;
        lastElement = element;
        at = value + length;
        if (at >= head.size()) return elements >= 2 || (elements == 1 && at == head.size());
    }
    return elements >= 2;
}

}  // namespace

Signature signature(std::string_view head) {
    if (head.size() >= 132 && head.substr(128, 4) == "DICM") return Signature::Tagged;
    if (head.size() >= 12 && head.substr(0, 4) == "DICM" && u16le(head, 4) == 0x0002) return Signature::Tagged;
    if (head.size() >= 16 && bare_data_set(head, 0)) return Signature::Bare;
    return Signature::None;
}

}  // namespace tmdicom
