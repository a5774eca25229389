#pragma once
// The chunks of an Amiga interleaved bitmap (FORM ILBM) as every companion that writes one
// puts them: BMHD, CMAP when there is a palette, BODY; each chunk padded to an even size.
#include <cstdint>
#include <string>

namespace tram::ilbm {

struct Header {
    int width = 0, height = 0, planes = 0;
    bool byteRun1 = false;  // the BODY is ByteRun1-compressed
    int aspectX = 1, aspectY = 1;
};

inline void put_be16(std::string& out, uint32_t v) {
    out += char(v >> 8 & 0xFF);
    out += char(v & 0xFF);
}
inline void put_be32(std::string& out, uint32_t v) {
    put_be16(out, v >> 16);
    put_be16(out, v & 0xFFFF);
}

inline std::string chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    put_be32(out, uint32_t(body.size()));
    out += body;
    if (body.size() & 1) out += '\0';
    return out;
}

// The whole file: cmap holds red, green, blue bytes (empty for true colour), body the rows
// of planes as the header says.
inline std::string form(const Header& h, const std::string& cmap, const std::string& body) {
    std::string bmhd;
    put_be16(bmhd, uint32_t(h.width));
    put_be16(bmhd, uint32_t(h.height));
    put_be32(bmhd, 0);  // x, y
    bmhd += char(h.planes);
    bmhd += '\0';  // no mask
    bmhd += char(h.byteRun1 ? 1 : 0);
    bmhd += '\0';
    put_be16(bmhd, 0);  // transparent colour
    bmhd += char(h.aspectX);
    bmhd += char(h.aspectY);
    put_be16(bmhd, uint32_t(h.width));  // page size
    put_be16(bmhd, uint32_t(h.height));
    std::string chunks = "ILBM" + chunk("BMHD", bmhd);
    if (!cmap.empty()) chunks += chunk("CMAP", cmap);
    chunks += chunk("BODY", body);
    return chunk("FORM", chunks);
}

}  // namespace tram::ilbm
