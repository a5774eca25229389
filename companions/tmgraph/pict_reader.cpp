// QuickDraw pictures (PICT, versions 1 and 2) of pixel data. The library's coder takes every
// pixel map for packed and refuses the unpacked kinds (pack types 1 and 2) that many
// programs write; FFmpeg's QuickDraw decoder takes fewer still, and netpbm's reader is not
// in the distribution. This reader walks the picture's opcodes and draws every bitmap,
// pixel map (1 to 8 bits through its colour table) and direct pixel map (16 and 32 bits,
// pack types 0 to 4) where the picture puts it. What it cannot draw whole (QuickTime data,
// pixel patterns) is left to the library's coder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "codecs.h"

namespace tmgraph::detail {
namespace {

constexpr long long kMaxPixels = 1LL << 28;

struct Rect {
    int top = 0, left = 0, bottom = 0, right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct Rgb {
    uint8_t r = 255, g = 255, b = 255;
};

enum class Outcome { Drawn, NotMine, Damaged };

class PictReader {
public:
    explicit PictReader(const std::string& data) : d_(data) {}

    Outcome read() {
        // The 512 bytes a Macintosh file begins with are not part of the picture; a
        // picture taken from a resource or the clipboard has none.
        for (std::size_t start : {std::size_t(512), std::size_t(0)}) {
            if (d_.size() < start + 12) continue;
            at_ = start + 2;
            const Rect frame = rect();
            if (byte_at(start + 10) == 0x11 && byte_at(start + 11) == 0x01) {
                v2_ = false, at_ = start + 12;
            } else if (word_at(start + 10) == 0x0011 && word_at(start + 12) == 0x02FF) {
                v2_ = true, at_ = start + 14;
            } else {
                continue;
            }
            base_ = start;
            frame_ = frame;
            return opcodes();
        }
        return Outcome::NotMine;
    }

    const std::string& why() const { return why_; }
    int width() const { return canvasWidth_; }
    int height() const { return canvasHeight_; }
    const std::vector<Rgb>& pixels() const { return canvas_; }

private:
    unsigned byte_at(std::size_t i) const { return i < d_.size() ? uint8_t(d_[i]) : 0; }
    unsigned word_at(std::size_t i) const { return byte_at(i) << 8 | byte_at(i + 1); }
    bool need(std::size_t n) {
        if (at_ + n <= d_.size()) return true;
        if (why_.empty()) why_ = "it ends inside its drawing";
        return false;
    }
    unsigned u8() { return need(1) ? byte_at(at_++) : 0; }
    unsigned u16() {
        if (!need(2)) return 0;
        at_ += 2;
        return word_at(at_ - 2);
    }
    uint32_t u32() {
        const uint32_t high = u16();
        return high << 16 | u16();
    }
    int s16() { return int16_t(uint16_t(u16())); }
    Rect rect() {
        Rect r;
        r.top = s16(), r.left = s16(), r.bottom = s16(), r.right = s16();
        return r;
    }
    bool skip(std::size_t n) {
        if (!need(n)) return false;
        at_ += n;
        return true;
    }
    // A region or a polygon: its size word counts itself.
    bool skip_sized() {
        const unsigned size = u16();
        return size >= 2 && skip(size - 2);
    }
    Outcome damaged(const std::string& why) {
        if (why_.empty()) why_ = why;
        return Outcome::Damaged;
    }

    Outcome opcodes() {
        for (;;) {
            if (v2_ && (at_ - base_) % 2) ++at_;
            if (at_ >= d_.size()) break;  // without its end opcode: what was drawn stands
            const unsigned op = v2_ ? u16() : u8();
            if (op == 0x00FF) break;
            const Outcome o = opcode(op);
            if (o != Outcome::Drawn) return o;
            if (!why_.empty()) return Outcome::Damaged;
        }
        if (canvas_.empty()) return Outcome::NotMine;  // no pixels: a drawing of lines and text
        return Outcome::Drawn;
    }

    // Every opcode but the pixel data is passed over by its length.
    Outcome opcode(unsigned op) {
        static constexpr uint8_t kFixed[0x30] = {
            0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,   // 0x00-0x0F (0x01: a region)
            8, 1, 0, 0, 0, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,   // 0x10-0x1F (0x12-0x14: patterns)
            8, 4, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 0x20-0x2F (0x24-0x2F: their own)
        if (op == 0x0001) return skip_sized() ? Outcome::Drawn : Outcome::Damaged;
        if (op == 0x0011 && v2_) return skip(2) ? Outcome::Drawn : Outcome::Damaged;
        if (op >= 0x0012 && op <= 0x0014) return Outcome::NotMine;
        if (op < 0x0024) return skip(kFixed[op]) ? Outcome::Drawn : Outcome::Damaged;
        auto text = [&](std::size_t before) { return skip(before) && skip(u8()); };
        bool ok = true;
        if (op >= 0x0024 && op <= 0x0027)
            ok = skip(u16());
        else if (op == 0x0028)
            ok = text(4);
        else if (op == 0x0029 || op == 0x002A)
            ok = text(1);
        else if (op == 0x002B)
            ok = text(2);
        else if (op <= 0x002F)
            ok = skip(u16());
        else if (op <= 0x006F) {  // rectangles, rounded ones, ovals (8), arcs (12); "same" forms
            const unsigned group = (op - 0x30) / 16, same = op & 8;
            ok = skip(same ? (group == 3 ? 4 : 0) : (group == 3 ? 12 : 8));
        } else if (op <= 0x008F) {
            ok = (op & 8) || skip_sized();  // polygons and regions; "same" forms have no data
        } else if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A || op == 0x9B) {
            return pixels(op);
        } else if (op <= 0x00AF) {
            if (op == 0x00A0)
                ok = skip(2);
            else if (op == 0x00A1)
                ok = skip(2) && skip(u16());
            else
                ok = skip(u16());
        } else if (op <= 0x00CF) {
        } else if (op <= 0x00FE) {
            ok = skip(u32());
        } else if (op == 0x0C00) {
            ok = skip(24);
        } else if (op >= 0x0100 && op <= 0x7FFF) {
            ok = skip((op >> 8) * 2);
        } else if (op >= 0x8000 && op <= 0x80FF) {
        } else if (op == 0x8200 || op == 0x8201) {
            return Outcome::NotMine;  // QuickTime data (a JPEG picture, say): the library's
        } else {
            ok = skip(u32());
        }
        return ok ? Outcome::Drawn : Outcome::Damaged;
    }

    // PackBits: a count n below 128 copies n + 1 items, above it repeats one item 257 - n
    // times (128 does nothing). Items are one byte, or two for 16-bit pixels.
    bool unpack(std::size_t length, std::size_t item, std::size_t want, std::string& out) {
        if (!need(length)) return false;
        const std::size_t end = at_ + length;
        out.clear();
        while (at_ < end && out.size() < want) {
            const unsigned n = byte_at(at_++);
            if (n < 128) {
                const std::size_t bytes = (n + 1) * item;
                if (at_ + bytes > end) return cut_run();
                out.append(d_, at_, bytes);
                at_ += bytes;
            } else if (n > 128) {
                if (at_ + item > end) return cut_run();
                for (unsigned i = 0; i < 257 - n; ++i) out.append(d_, at_, item);
                at_ += item;
            }
        }
        at_ = end;
        out.resize(want, '\0');
        return true;
    }

    bool cut_run() {
        damaged("a run of its pixels is cut short");
        return false;
    }

    bool raw(std::size_t length, std::string& out) {
        if (!need(length)) return false;
        out.assign(d_, at_, length);
        at_ += length;
        return true;
    }

    Outcome pixels(unsigned op) {
        const bool direct = op >= 0x9A, packedOp = op >= 0x98, region = op & 1;
        if (direct && !skip(4)) return Outcome::Damaged;  // base address
        const unsigned rowBytesField = u16();
        const bool pixmap = direct || (rowBytesField & 0x8000);
        const std::size_t rowBytes = rowBytesField & 0x3FFF;
        const Rect bounds = rect();
        unsigned packType = 0, pixelSize = 1, cmpCount = 1;
        if (pixmap) {
            skip(2);  // version
            packType = u16();
            skip(4 + 8 + 2);  // pack size, resolutions, pixel type
            pixelSize = u16();
            cmpCount = u16();
            skip(2 + 12);  // component size, plane bytes, table, reserved
        }
        std::vector<Rgb> palette;
        if (!pixmap) {
            palette = {Rgb{255, 255, 255}, Rgb{0, 0, 0}};
        } else if (!direct) {
            skip(4);
            const unsigned flags = u16(), last = u16();
            if (last > 255) return damaged("its colour table is too long");
            palette.assign(256, Rgb{0, 0, 0});
            for (unsigned i = 0; i <= last && why_.empty(); ++i) {
                const unsigned value = u16();
                const unsigned r = u16(), g = u16(), b = u16();
                const unsigned index = (flags & 0x8000) ? i : value & 0xFF;
                palette[index] = Rgb{uint8_t(r >> 8), uint8_t(g >> 8), uint8_t(b >> 8)};
            }
        }
        const Rect src = rect(), dst = rect();
        skip(2);  // transfer mode
        if (region) skip_sized();
        if (!why_.empty()) return Outcome::Damaged;

        const int width = bounds.width(), height = bounds.height();
        if (width <= 0 || height <= 0) return damaged("a pixel map of no size");
        // Every row takes a byte at least: a map larger than the rest of the file can hold
        // is a damaged header, not a reason to allocate gigabytes.
        if ((long long)width * height > kMaxPixels || std::size_t(height) > d_.size() - at_)
            return damaged("a pixel map of " + std::to_string(width) + " x " + std::to_string(height));
        const bool indexed = !direct && (pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8);
        const bool deep = direct && (pixelSize == 16 || pixelSize == 32);
        if (!indexed && !deep) return damaged("pixels of " + std::to_string(pixelSize) + " bits");
        if (direct && pixelSize == 32 && cmpCount != 3 && cmpCount != 4) return damaged("pixels of odd components");
        const std::size_t w = std::size_t(width);
        if (rowBytes * 8 < w * pixelSize && !(direct && pixelSize == 32 && packType == 2))
            return damaged("rows shorter than the pixel map");
        if (packType == 0) packType = direct ? (pixelSize == 16 ? 3 : 4) : 0;

        std::vector<Rgb> map(w * std::size_t(height));
        std::string row;
        for (int y = 0; y < height; ++y) {
            bool ok;
            if (rowBytes < 8 || !packedOp || packType == 1) {
                ok = raw(rowBytes, row);
            } else if (direct && pixelSize == 32 && packType == 2) {
                ok = raw(w * 3, row);
            } else {
                const std::size_t length = rowBytes > 250 ? u16() : u8();
                const std::size_t item = direct && pixelSize == 16 ? 2 : 1;
                const std::size_t want = direct && pixelSize == 32 ? w * cmpCount : rowBytes;
                ok = why_.empty() && unpack(length, item, want, row);
            }
            if (!ok) return Outcome::Damaged;
            Rgb* out = &map[std::size_t(y) * w];
            auto byte = [&](std::size_t i) { return i < row.size() ? uint8_t(row[i]) : uint8_t(0); };
            for (std::size_t x = 0; x < w; ++x) {
                if (indexed) {
                    const std::size_t bit = x * pixelSize;
                    const unsigned index = (byte(bit / 8) >> (8 - pixelSize - bit % 8)) & ((1u << pixelSize) - 1);
                    out[x] = palette[index];
                } else if (pixelSize == 16) {
                    const unsigned v = unsigned(byte(2 * x)) << 8 | byte(2 * x + 1);
                    auto five = [](unsigned c) { return uint8_t(c << 3 | c >> 2); };
                    out[x] = Rgb{five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31)};
                } else if (rowBytes < 8 || packType == 1) {
                    out[x] = Rgb{byte(4 * x + 1), byte(4 * x + 2), byte(4 * x + 3)};
                } else if (packType == 2) {
                    out[x] = Rgb{byte(3 * x), byte(3 * x + 1), byte(3 * x + 2)};
                } else {  // one plane a component, alpha first when there are four
                    const std::size_t plane = cmpCount == 4 ? w : 0;
                    out[x] = Rgb{byte(plane + x), byte(plane + w + x), byte(plane + 2 * w + x)};
                }
            }
        }
        return draw(map, bounds, src, dst);
    }

    // The source rectangle of the map onto the destination rectangle of the picture, both
    // scaled by the picture's own resolution, which the first pixel map sets (a picture of
    // 300 dpi has a frame in 72 dpi units and keeps its pixels).
    Outcome draw(const std::vector<Rgb>& map, const Rect& bounds, const Rect& src, const Rect& dst) {
        if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return Outcome::Drawn;
        if (canvas_.empty()) {
            scaleX_ = double(src.width()) / dst.width();
            scaleY_ = double(src.height()) / dst.height();
            if (scaleX_ < 1) scaleX_ = 1;
            if (scaleY_ < 1) scaleY_ = 1;
            const double fw = frame_.width() * scaleX_ + 0.5, fh = frame_.height() * scaleY_ + 0.5;
            if (fw < 1 || fh < 1) return damaged("a frame of no size");
            if (fw * fh > double(kMaxPixels))
                return damaged("a picture of " + std::to_string((long long)fw) + " x " + std::to_string((long long)fh));
            const long long cw = (long long)fw, ch = (long long)fh;
            if (cw * ch > kMaxPixels) return damaged("a picture of " + std::to_string(cw) + " x " + std::to_string(ch));
            canvasWidth_ = int(cw), canvasHeight_ = int(ch);
            canvas_.assign(std::size_t(cw * ch), Rgb{});
        }
        const int mapW = bounds.width(), mapH = bounds.height();
        const int x0 = int((dst.left - frame_.left) * scaleX_), y0 = int((dst.top - frame_.top) * scaleY_);
        const int x1 = int((dst.right - frame_.left) * scaleX_), y1 = int((dst.bottom - frame_.top) * scaleY_);
        for (int y = std::max(0, y0); y < std::min(canvasHeight_, y1); ++y) {
            const int sy = src.top - bounds.top + int((long long)(y - y0) * src.height() / (y1 - y0));
            if (sy < 0 || sy >= mapH) continue;
            for (int x = std::max(0, x0); x < std::min(canvasWidth_, x1); ++x) {
                const int sx = src.left - bounds.left + int((long long)(x - x0) * src.width() / (x1 - x0));
                if (sx < 0 || sx >= mapW) continue;
                canvas_[std::size_t(y) * std::size_t(canvasWidth_) + std::size_t(x)] =
                    map[std::size_t(sy) * std::size_t(mapW) + std::size_t(sx)];
            }
        }
        return Outcome::Drawn;
    }

    const std::string& d_;
    std::size_t at_ = 0, base_ = 0;
    bool v2_ = false;
    Rect frame_;
    double scaleX_ = 1, scaleY_ = 1;
    int canvasWidth_ = 0, canvasHeight_ = 0;
    std::vector<Rgb> canvas_;
    std::string why_;
};

}  // namespace

bool is_pict(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(512 + 14, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    for (std::size_t start : {std::size_t(512), std::size_t(0)})
        if (head.size() >= start + 14 && (head.compare(start + 10, 4, "\x00\x11\x02\xFF", 4) == 0 ||
                                          head.compare(start + 10, 2, "\x11\x01", 2) == 0))
            return true;
    return false;
}

::Image* read_pict(const std::string& path, const std::string& libraryPath, ::ImageInfo* ii, ExceptionInfo* exception) {
    std::string data;
    if (!read_bytes(path, &data)) {
        set_error(path, "cannot be read");
        return nullptr;
    }
    PictReader reader(data);
    const Outcome outcome = reader.read();
    if (outcome == Outcome::NotMine) return read_file("PICT", libraryPath, ii, exception);
    if (outcome == Outcome::Damaged) {
        // The library's own writer counts the bytes of a packed row by the pixels, not by
        // the row's length as QuickDraw does: for some widths only its coder reads them.
        if (::Image* image = read_file("PICT", libraryPath, ii, exception)) return image;
        ClearMagickException(exception);
        set_error(path, damaged_text(reader.why()));
        return nullptr;
    }
    static_assert(sizeof(Rgb) == 3, "the pixels are handed over as RGB bytes");
    ::Image* image =
        image_from_rgb(path, std::size_t(reader.width()), std::size_t(reader.height()), reader.pixels().data());
    if (image == nullptr) return nullptr;
    std::snprintf(image->magick, sizeof image->magick, "PICT");
    std::snprintf(image->filename, sizeof image->filename, "%s", path.c_str());
    return image;
}

}  // namespace tmgraph::detail
