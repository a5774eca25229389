// The two Doodle formats that share .doo: the Commodore 64 one (about 9 KB, see
// c64_codecs.cpp) and the Atari ST one, a plain copy of the 640 × 400 monochrome screen.
// Neither has a signature; their sizes tell them apart.
#include "tmgraphc/codecs.h"

namespace tmgraphc {
namespace {

constexpr int kStWidth = 640, kStHeight = 400;
constexpr size_t kStScreen = size_t(kStWidth / 8) * kStHeight;  // 32000

}  // namespace

// 80 bytes a line, the leftmost pixel in the high bit; a set bit is black, as the ST
// shows its monochrome screen.
std::optional<Picture> read_st_doodle(const std::string& bytes, std::string* error) {
    if (bytes.size() != kStScreen) {
        if (error) *error = "an Atari ST Doodle picture is 32000 bytes long";
        return std::nullopt;
    }
    Picture p(kStWidth, kStHeight, Kind::Bit);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    for (int y = 0; y < kStHeight; ++y)
        for (int x = 0; x < kStWidth; ++x) {
            const bool set = b[size_t(y) * (kStWidth / 8) + size_t(x / 8)] & (0x80 >> (x % 8));
            p.at(x, y) = set ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        }
    return p;
}

std::optional<Picture> read_doo(const std::string& bytes, std::string* error) {
    if (bytes.size() == kStScreen) return read_st_doodle(bytes, error);
    std::string why;
    if (auto p = read_doodle(bytes, &why)) return p;
    if (error) *error = "a Doodle picture is 9218 bytes long (Commodore 64) or 32000 (Atari ST)";
    return std::nullopt;
}

}  // namespace tmgraphc
