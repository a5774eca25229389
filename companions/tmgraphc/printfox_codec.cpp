// Printfox / Pagefox pictures in .bin files: a type byte, "G" for the 640 × 400 graphic
// page (80 × 50 cells) or "B" for a 320 × 200 screen (40 × 25 cells), then the cells row by
// row, left to right, each as eight bytes from its top line down, the leftmost pixel in the
// top bit and a set bit black. The bytes are run-length packed: 0x9B, a 16-bit count (low
// byte first; 0 stands for 65536), then the byte to repeat; any other byte stands for itself.
#include <cstdint>

#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

constexpr uint8_t kRun = 0x9B;

bool unpack(const std::string& bytes, size_t need, std::string& out, std::string* error) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t p = 1; p < bytes.size() && out.size() < need;) {
        const uint8_t v = b[p++];
        if (v != kRun) {
            out += char(v);
            continue;
        }
        if (bytes.size() - p < 3) return fail(error, "a Printfox run is cut off");
        size_t count = size_t(b[p]) | size_t(b[p + 1]) << 8;
        if (count == 0) count = 65536;
        out.append(std::min(count, need - out.size()), char(b[p + 2]));
        p += 3;
    }
    if (out.size() < need) return fail(error, "the Printfox picture is shorter than its size");
    return true;
}

}  // namespace

std::optional<Picture> read_printfox(const std::string& bytes, std::string* error) {
    if (bytes.empty() || (bytes[0] != 'G' && bytes[0] != 'B'))
        return fail(error, "only Printfox/Pagefox pictures (first byte \"G\" or \"B\") can be read"), std::nullopt;
    const int columns = bytes[0] == 'G' ? 80 : 40, rows = bytes[0] == 'G' ? 50 : 25;
    std::string data;
    if (!unpack(bytes, size_t(columns) * size_t(rows) * 8, data, error)) return std::nullopt;
    Picture p(columns * 8, rows * 8, Kind::Bit);
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx)
            for (int line = 0; line < 8; ++line) {
                const uint8_t v = uint8_t(data[(size_t(cy) * size_t(columns) + size_t(cx)) * 8 + size_t(line)]);
                for (int bit = 0; bit < 8; ++bit) {
                    const uint8_t level = (v & (0x80 >> bit)) ? 0 : 255;
                    p.at(cx * 8 + bit, cy * 8 + line) = {level, level, level};
                }
            }
    return p;
}

}  // namespace tmgraphc
