// Amiga IFF interleaved bitmaps (.iff, .lbm, .ilbm, .ham). Reads FORM ILBM with 1 to 8
// planes (palette; EHB doubles a 32-colour palette), HAM6 and HAM8 (CAMG bit 0x800, read as
// 24 bits), 24 and 32 planes (true colour, alpha planes dropped), a mask plane (masking 1,
// skipped), ByteRun1 or no compression; and FORM PBM (chunky 8-bit, DeluxePaint). Writes
// FORM ILBM at 1, 4, 8 planes or 24 planes; ByteRun1 unless the options say "compress=0".
#include <algorithm>
#include <cstring>

#include "common/ilbm.h"
#include "tmgraphb/codec.h"

namespace tmgraphb {
namespace {

constexpr uint32_t kCamgHam = 0x800, kCamgEhb = 0x80;

uint32_t tag(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// ByteRun1 into exactly out.size() bytes; false when the data ends first.
bool unpack_byterun1(Reader& in, Bytes& out) {
    size_t at = 0;
    while (at < out.size()) {
        int8_t n = int8_t(in.u8());
        if (in.failed()) return false;
        if (n >= 0) {
            size_t k = std::min(size_t(n) + 1, out.size() - at);
            if (!in.bytes(out.data() + at, k)) return false;
            at += k;
            if (size_t(n) + 1 > k) in.skip(size_t(n) + 1 - k);
        } else if (n != -128) {
            uint8_t v = in.u8();
            if (in.failed()) return false;
            size_t k = std::min(size_t(1 - n), out.size() - at);
            std::memset(out.data() + at, v, k);
            at += k;
        }
    }
    return true;
}

void pack_byterun1(const uint8_t* p, size_t n, Writer& w) {
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && p[i + run] == p[i]) ++run;
        if (run >= 3 || (run == 2 && i + run == n)) {
            w.u8(int(257 - run));
            w.u8(p[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        while (i + lit < n && lit < 128) {
            if (i + lit + 2 < n && p[i + lit] == p[i + lit + 1] && p[i + lit] == p[i + lit + 2]) break;
            ++lit;
        }
        w.u8(int(lit - 1));
        w.bytes(p + i, lit);
        i += lit;
    }
}

struct Header {
    int w = 0, h = 0, planes = 0, masking = 0, compression = 0;
};

// A HAM modify step replaces the upper bits of one channel and keeps its lower bits.
uint8_t ham_value(int data, int dataBits, uint8_t previous) {
    const int low = 8 - dataBits;
    return uint8_t((data << low) | (previous & ((1 << low) - 1)));
}

int read_ilbm(const Bytes& file, const std::string&, const Options&, Picture& pic) {
    Reader in(file);
    if (in.be32() != tag("FORM")) return fail(kGbmErrBadMagic, "IFF: no FORM");
    uint32_t formSize = in.be32();
    uint32_t kind = in.be32();
    if (in.failed() || (kind != tag("ILBM") && kind != tag("PBM ")))
        return fail(kGbmErrBadMagic, "IFF: not an ILBM or PBM picture");
    bool chunky = kind == tag("PBM ");
    size_t end = std::min(in.size(), size_t(formSize) + 8);

    Header hd;
    bool haveHeader = false;
    std::vector<GbmRgb> cmap;
    uint32_t camg = 0;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    while (in.pos() + 8 <= end) {
        uint32_t id = in.be32(), size = in.be32();
        if (size > end - in.pos()) {
            if (id != tag("BODY")) return fail(kGbmErrRead, "IFF: chunk runs past the end");
            size = uint32_t(end - in.pos());  // a BODY cut short fails when it is unpacked
        }
        Reader chunk(in.here(), size);
        if (id == tag("BMHD")) {
            hd.w = chunk.be16();
            hd.h = chunk.be16();
            chunk.skip(4);
            hd.planes = chunk.u8();
            hd.masking = chunk.u8();
            hd.compression = chunk.u8();
            if (chunk.failed()) return fail(kGbmErrRead, "IFF: BMHD cut short");
            haveHeader = true;
        } else if (id == tag("CMAP")) {
            for (uint32_t i = 0; i + 3 <= size && i / 3 < 256; i += 3) {
                GbmRgb c;
                c.r = chunk.u8();
                c.g = chunk.u8();
                c.b = chunk.u8();
                cmap.push_back(c);
            }
        } else if (id == tag("CAMG")) {
            camg = chunk.be32();
        } else if (id == tag("BODY")) {
            body = in.here();
            bodySize = size;
        }
        in.skip(size + (size & 1));
        if (in.failed()) break;
    }
    if (!haveHeader) return fail(kGbmErrBadMagic, "IFF: no BMHD");
    if (!body) return fail(kGbmErrRead, "IFF: no BODY");
    if (hd.compression > 1) return fail(kGbmErrNotSupported, "IFF: unknown compression");
    bool ham = !chunky && (camg & kCamgHam) && (hd.planes == 6 || hd.planes == 8);
    bool ehb = !chunky && (camg & kCamgEhb) && hd.planes == 6 && !ham;
    bool trueColour = !chunky && (hd.planes == 24 || hd.planes == 32);
    if (chunky ? hd.planes != 8 : !(trueColour || (hd.planes >= 1 && hd.planes <= 8)))
        return fail(kGbmErrNotSupported, "IFF: unsupported number of planes");
    int bpp = ham || trueColour ? 24 : hd.planes == 1 ? 1 : hd.planes <= 4 ? 4 : 8;
    if (!pic.allocate(hd.w, hd.h, bpp)) return fail(kGbmErrBadSize, "IFF: bad picture size");

    int planeBytes = chunky ? (hd.w + 1) & ~1 : ((hd.w + 15) / 16) * 2;
    int rowPlanes = chunky ? 1 : hd.planes + (hd.masking == 1 ? 1 : 0);
    Bytes raw(size_t(planeBytes) * size_t(rowPlanes) * size_t(hd.h));
    Reader bodyIn(body, bodySize);
    if (hd.compression == 1 ? !unpack_byterun1(bodyIn, raw) : !bodyIn.bytes(raw.data(), raw.size()))
        return fail(kGbmErrRead, "IFF: BODY cut short");

    // Palette: the CMAP, else a grey ramp; EHB adds the half-bright copies.
    if (bpp <= 8 || ham) {
        std::vector<GbmRgb> pal(256);
        int wanted = 1 << std::min(hd.planes, 8);
        for (int i = 0; i < wanted; ++i) {
            if (size_t(i) < cmap.size())
                pal[size_t(i)] = cmap[size_t(i)];
            else if (cmap.empty()) {
                uint8_t g = uint8_t(i * 255 / (wanted - 1));
                pal[size_t(i)] = {g, g, g};
            }
        }
        if (ehb)
            for (int i = 0; i < 32; ++i)
                pal[size_t(32 + i)] = {uint8_t(pal[size_t(i)].b >> 1), uint8_t(pal[size_t(i)].g >> 1),
                                       uint8_t(pal[size_t(i)].r >> 1)};
        if (bpp <= 8)
            std::copy(pal.begin(), pal.begin() + long(pic.palette.size()), pic.palette.begin());
        else
            cmap = pal;
    }

    std::vector<uint32_t> value(size_t(hd.w));
    for (int y = 0; y < hd.h; ++y) {
        const uint8_t* src = raw.data() + size_t(y) * size_t(planeBytes) * size_t(rowPlanes);
        uint8_t* dst = pic.top_row(y);
        if (chunky) {
            std::memcpy(dst, src, size_t(hd.w));
            continue;
        }
        std::fill(value.begin(), value.end(), 0);
        for (int p = 0; p < hd.planes; ++p) {
            const uint8_t* plane = src + size_t(p) * size_t(planeBytes);
            for (int x = 0; x < hd.w; ++x)
                if ((plane[x >> 3] >> (7 - (x & 7))) & 1) value[size_t(x)] |= 1u << p;
        }
        if (trueColour) {
            for (int x = 0; x < hd.w; ++x) {
                uint32_t v = value[size_t(x)];
                dst[3 * x] = uint8_t(v >> 16);
                dst[3 * x + 1] = uint8_t(v >> 8);
                dst[3 * x + 2] = uint8_t(v);
            }
        } else if (ham) {
            int dataBits = hd.planes - 2;
            GbmRgb c = cmap[0];
            for (int x = 0; x < hd.w; ++x) {
                uint32_t v = value[size_t(x)];
                int control = int(v >> dataBits), data = int(v & ((1u << dataBits) - 1));
                switch (control) {
                    case 0:
                        c = cmap[size_t(data)];
                        break;
                    case 1:
                        c.b = ham_value(data, dataBits, c.b);
                        break;
                    case 2:
                        c.r = ham_value(data, dataBits, c.r);
                        break;
                    default:
                        c.g = ham_value(data, dataBits, c.g);
                        break;
                }
                dst[3 * x] = c.b;
                dst[3 * x + 1] = c.g;
                dst[3 * x + 2] = c.r;
            }
        } else {
            for (int x = 0; x < hd.w; ++x) set_index(dst, x, bpp, uint8_t(value[size_t(x)]));
        }
    }
    return kGbmOk;
}

int write_ilbm(const std::string&, const Picture& pic, const Options& opt, Bytes& out) {
    bool compress = opt.number("compress", 1) != 0;
    int planes = pic.bpp;
    int planeBytes = ((pic.w + 15) / 16) * 2;
    std::string cmap;
    if (pic.bpp <= 8)
        for (const auto& c : pic.palette) cmap += {char(c.r), char(c.g), char(c.b)};
    Writer w;  // the BODY
    Bytes plane(static_cast<size_t>(planeBytes));
    for (int y = 0; y < pic.h; ++y) {
        const uint8_t* row = pic.top_row(y);
        for (int p = 0; p < planes; ++p) {
            std::fill(plane.begin(), plane.end(), 0);
            for (int x = 0; x < pic.w; ++x) {
                uint32_t v = pic.bpp == 24 ? uint32_t(row[3 * x + 2] | row[3 * x + 1] << 8 | row[3 * x] << 16)
                                           : get_index(row, x, pic.bpp);
                if ((v >> p) & 1) plane[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
            }
            if (compress)
                pack_byterun1(plane.data(), plane.size(), w);
            else
                w.bytes(plane.data(), plane.size());
        }
    }
    tram::ilbm::Header header;
    header.width = pic.w;
    header.height = pic.h;
    header.planes = planes;
    header.byteRun1 = compress;
    const std::string file = tram::ilbm::form(
        header, cmap, std::string(reinterpret_cast<const char*>(w.buffer().data()), w.buffer().size()));
    out.assign(file.begin(), file.end());
    return kGbmOk;
}

}  // namespace

const Codec kIlbmCodec = {read_ilbm, write_ilbm};

}  // namespace tmgraphb
