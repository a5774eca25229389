// IBM KIPS pictures (.kps): 8-bit palette indices with the palette in a file of its own.
// The format's descriptions fix only the signature "DFIMAG00"; the rest is this library's
// choice, kept symmetric between reader and writer:
//   .kps  32-byte header: "DFIMAG00", width (16 bits, little-endian), height (16 bits),
//         zeros up to byte 32; then width x height index bytes, rows from the top.
//   .pal  the default palette file beside it (same folder and base name): 256 entries of
//         red, green, blue bytes, no header.
//   .kpl  the palette file with the option "kpl": a 32-byte header ("DFIMAG00", zeros),
//         then 256 red bytes, 256 green bytes, 256 blue bytes.
// A missing or short palette file fails the read; the writer writes the palette file first.
#include <cstring>

#include "common/paths.h"
#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

constexpr char kSignature[] = "DFIMAG00";
constexpr size_t kHeader = 32;

std::string palette_path(const std::string& fileName, bool kpl) {
    return tram::paths::without_extension(fileName) + (kpl ? ".kpl" : ".pal");
}

int read_kips(const Bytes& file, const std::string& fileName, const Options& opt, Picture& pic) {
    Reader in(file);
    uint8_t sig[8];
    if (!in.bytes(sig, 8) || std::memcmp(sig, kSignature, 8) != 0)
        return fail(kGbmErrBadMagic, "KIPS: no DFIMAG00 signature");
    int w = in.le16(), h = in.le16();
    if (in.failed() || !pic.allocate(w, h, 8)) return fail(kGbmErrBadSize, "KIPS: bad picture size");
    if (!in.seek(kHeader) || in.left() / size_t(w) < size_t(h)) return fail(kGbmErrRead, "KIPS: data cut short");
    for (int y = 0; y < h; ++y) std::memcpy(pic.top_row(y), in.here() + size_t(y) * size_t(w), size_t(w));

    bool kpl = opt.has("kpl");
    std::string palName = palette_path(fileName, kpl);
    Bytes pal;
    if (!read_whole_file(palName, pal)) return fail(kGbmErrNotFound, "KIPS: no palette file " + palName);
    Reader p(pal);
    if (kpl) {
        if (!p.bytes(sig, 8) || std::memcmp(sig, kSignature, 8) != 0)
            return fail(kGbmErrBadMagic, "KIPS: palette file without signature");
        if (!p.seek(kHeader) || p.left() < 768) return fail(kGbmErrRead, "KIPS: palette file cut short");
        for (int i = 0; i < 256; ++i) pic.palette[size_t(i)] = {p.here()[512 + i], p.here()[256 + i], p.here()[i]};
    } else {
        if (p.left() < 768) return fail(kGbmErrRead, "KIPS: palette file cut short");
        for (int i = 0; i < 256; ++i)
            pic.palette[size_t(i)] = {p.here()[3 * i + 2], p.here()[3 * i + 1], p.here()[3 * i]};
    }
    return kGbmOk;
}

int write_kips(const std::string& fileName, const Picture& pic, const Options& opt, Bytes& out) {
    if (pic.w > 65535 || pic.h > 65535) return fail(kGbmErrBadSize, "KIPS: picture too large");
    bool kpl = opt.has("kpl");
    Writer pal;
    if (kpl) {
        pal.text(kSignature);
        while (pal.size() < kHeader) pal.u8(0);
        for (const auto& c : pic.palette) pal.u8(c.r);
        for (const auto& c : pic.palette) pal.u8(c.g);
        for (const auto& c : pic.palette) pal.u8(c.b);
    } else {
        for (const auto& c : pic.palette) {
            pal.u8(c.r);
            pal.u8(c.g);
            pal.u8(c.b);
        }
    }
    int err = write_file_atomically(palette_path(fileName, kpl), pal.buffer());
    if (err) return err;

    Writer w;
    w.text(kSignature);
    w.le16(pic.w);
    w.le16(pic.h);
    while (w.size() < kHeader) w.u8(0);
    for (int y = 0; y < pic.h; ++y) w.bytes(pic.top_row(y), size_t(pic.w));
    out = std::move(w.buffer());
    return kGbmOk;
}

}  // namespace

const Codec kKipsCodec = {read_kips, write_kips};

}  // namespace tmgraphb
