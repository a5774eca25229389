#pragma once
// Little-endian fields of the Windows file formats, read with bounds checks.
#include <cstdint>
#include <cstring>
#include <string>

namespace tmdib::le {

inline bool has(size_t size, size_t offset, size_t count) { return offset <= size && count <= size - offset; }
inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t s32(const uint8_t* p) { return int32_t(u32(p)); }

inline void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}
inline void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i) & 0xFF);
}

}  // namespace tmdib::le
