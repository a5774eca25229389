// Windows Scrap objects (.shs): a compound file (a small FAT file system in sectors of 512
// or 4096 bytes, with a mini stream of 64-byte sectors for the small streams) holding one
// embedded object. The picture taken out is, in this order: a presentation stream
// ("\2OlePres000" ...) of a bitmap (CF_DIB) or a Windows metafile (CF_METAFILEPICT); the
// native data of an OLE 1 object ("\1Ole10Native") when it is, or packs, a PNG, JPEG,
// GIF or BMP file; a "CONTENTS" stream holding such a file. Every sector number, chain
// and size in the file is checked before it is used: a chain that loops or leaves the
// file makes the file unreadable.
#include <magick/MagickCore.h>

#include <cstring>
#include <string>
#include <vector>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFEu, kMaxRegular = 0xFFFFFFFAu;
constexpr size_t kHeader = 512, kEntry = 128, kMaxEntries = 1 << 16;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kStream = 2, kRoot = 5;
constexpr uint32_t kCfMetafilePict = 3, kCfDib = 8;
constexpr size_t kMaxPixels = size_t(1) << 26;

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
unsigned le16(const std::string& b, size_t at) { return unsigned(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

struct Entry {
    std::string name;  // the UTF-16 name's low bytes (the names looked for are ASCII)
    uint8_t type = 0;
    uint32_t start = 0;
    uint64_t size = 0;
};

class CompoundFile {
public:
    explicit CompoundFile(const std::string& bytes) : b_(bytes) {}

    bool open() {
        if (b_.size() < kHeader || std::memcmp(b_.data(), kSignature, 8) != 0 || le16(b_, 0x1C) != 0xFFFE) return false;
        const unsigned major = le16(b_, 0x1A), shift = le16(b_, 0x1E), miniShift = le16(b_, 0x20);
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || miniShift != 6) return false;
        major_ = major;
        sector_ = size_t(1) << shift;
        if (b_.size() < sector_) return false;
        sectors_ = (b_.size() - sector_) / sector_;  // the header takes a whole sector
        miniCutoff_ = le32(b_, 0x38);
        return read_fat() && read_directory() && read_mini();
    }

    const std::vector<Entry>& entries() const { return entries_; }

    // The stream's bytes; false when its chain is damaged or shorter than its size.
    bool stream(const Entry& e, std::string& out) const {
        if (e.size > b_.size()) return false;
        if (e.size < miniCutoff_ && e.type != kRoot)
            return chain(miniFat_, miniStream_, 64, e.start, size_t(e.size), out);
        return chain(fat_, b_, sector_, e.start, size_t(e.size), out, sector_);
    }

private:
    // Follows a chain through fat over the sectors of data (the first at base) and keeps
    // size bytes. A chain that comes back to a sector it passed loops.
    bool chain(const std::vector<uint32_t>& fat, const std::string& data, size_t unit, uint32_t first, size_t size,
               std::string& out, size_t base = 0) const {
        out.clear();
        std::vector<bool> seen(fat.size());
        for (uint32_t s = first; out.size() < size; s = fat[s]) {
            if (s >= fat.size() || seen[s]) return false;
            seen[s] = true;
            const size_t at = base + size_t(s) * unit;
            if (at > data.size() || data.size() - at < unit) return false;
            out.append(data, at, std::min(unit, size - out.size()));
        }
        return true;
    }

    // The same for a chain whose length is not known: every sector up to its end.
    bool whole_chain(uint32_t first, std::string& out) const {
        out.clear();
        std::vector<bool> seen(fat_.size());
        for (uint32_t s = first; s != kEndOfChain; s = fat_[s]) {
            if (s >= fat_.size() || seen[s]) return false;
            seen[s] = true;
            out.append(b_, sector_ + size_t(s) * sector_, sector_);
        }
        return true;
    }

    bool read_fat() {
        const uint32_t fatSectors = le32(b_, 0x2C);
        const size_t perSector = sector_ / 4;
        if (fatSectors == 0 || fatSectors > sectors_) return false;
        // The first 109 FAT sectors are listed in the header, further ones in the DIFAT chain.
        std::vector<uint32_t> list;
        for (size_t i = 0; i < 109 && list.size() < fatSectors; ++i) list.push_back(le32(b_, 0x4C + 4 * i));
        uint32_t difat = le32(b_, 0x44);
        for (size_t hops = 0; list.size() < fatSectors; ++hops) {
            if (difat >= sectors_ || hops >= sectors_) return false;
            const size_t at = sector_ + size_t(difat) * sector_;
            for (size_t i = 0; i + 1 < perSector && list.size() < fatSectors; ++i) list.push_back(le32(b_, at + 4 * i));
            difat = le32(b_, at + sector_ - 4);
        }
        for (uint32_t s : list) {
            if (s >= sectors_) return false;
            const size_t at = sector_ + size_t(s) * sector_;
            for (size_t i = 0; i < perSector; ++i) fat_.push_back(le32(b_, at + 4 * i));
        }
        // Entries past the file's sectors can only lead out of it.
        if (fat_.size() > sectors_) fat_.resize(sectors_);
        return true;
    }

    bool read_directory() {
        std::string dir;
        if (!whole_chain(le32(b_, 0x30), dir)) return false;
        for (size_t at = 0; at + kEntry <= dir.size() && entries_.size() < kMaxEntries; at += kEntry) {
            Entry e;
            const unsigned nameBytes = le16(dir, at + 0x40);
            for (unsigned i = 0; i + 2 < nameBytes && i < 62; i += 2) e.name += dir[at + i];
            e.type = uint8_t(dir[at + 0x42]);
            e.start = le32(dir, at + 0x74);
            // Version 3 files may leave garbage in the size's high half.
            e.size = le32(dir, at + 0x78) | (major_ == 4 ? uint64_t(le32(dir, at + 0x7C)) << 32 : 0);
            entries_.push_back(e);
        }
        return !entries_.empty() && entries_[0].type == kRoot;
    }

    bool read_mini() {
        std::string table;
        const uint32_t first = le32(b_, 0x3C);
        if (first != kEndOfChain && !whole_chain(first, table)) return false;
        for (size_t at = 0; at + 4 <= table.size(); at += 4) miniFat_.push_back(le32(table, at));
        const Entry& root = entries_[0];
        if (root.size == 0 || root.start >= kMaxRegular) return true;  // no small streams
        return stream(root, miniStream_);
    }

    const std::string& b_;
    unsigned major_ = 3;
    size_t sector_ = 512, sectors_ = 0;
    uint32_t miniCutoff_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::vector<Entry> entries_;
    std::string miniStream_;
};

// A picture file's coder by its first bytes; nullptr when none is known.
const char* picture_coder(const std::string& data) {
    struct Magic {
        const char* bytes;
        size_t length;
        const char* coder;
    };
    static constexpr Magic kMagics[] = {
        {"\x89PNG\r\n\x1a\n", 8, "PNG"}, {"\xFF\xD8\xFF", 3, "JPEG"}, {"GIF8", 4, "GIF"}, {"BM", 2, "BMP"},
        {"\xD7\xCD\xC6\x9A", 4, "WMF"},
    };
    for (const Magic& m : kMagics)
        if (data.size() > m.length && data.compare(0, m.length, m.bytes, m.length) == 0) return m.coder;
    return nullptr;
}

// Decodes data through the imaging library's coder and writes it as a 24-bit BMP, any
// transparency laid over white.
bool decoded_to_bmp(const std::string& data, const char* coder, const std::string& output) {
    ensure_magick();
    ImageInfo* info = AcquireImageInfo();
    ExceptionInfo* exception = AcquireExceptionInfo();
    CopyMagickString(info->magick, coder, MaxTextExtent);
    const std::string name = std::string(coder) + ":scrap";
    CopyMagickString(info->filename, name.c_str(), MaxTextExtent);
    Image* image = BlobToImage(info, data.data(), data.size(), exception);
    bool ok = false;
    if (image && image->columns > 0 && image->rows > 0 && image->columns <= 32768 && image->rows <= 32768 &&
        image->columns * image->rows <= kMaxPixels) {
        const int w = int(image->columns), h = int(image->rows);
        std::vector<uint8_t> rgba(size_t(w) * h * 4, 255);
        // A picture without an alpha channel has none to export: its opacity field is not
        // set by every coder, so only its colours are taken and it stays opaque.
        const bool alpha = image->matte != MagickFalse;
        std::vector<uint8_t> rgb(alpha ? 0 : size_t(w) * h * 3);
        bool exported = alpha ? ExportImagePixels(image, 0, 0, image->columns, image->rows, "RGBA", CharPixel,
                                                  rgba.data(), exception) != MagickFalse
                              : ExportImagePixels(image, 0, 0, image->columns, image->rows, "RGB", CharPixel,
                                                  rgb.data(), exception) != MagickFalse;
        for (size_t i = 0; exported && !alpha && i < size_t(w) * h; ++i)
            for (int c = 0; c < 3; ++c) rgba[4 * i + c] = rgb[3 * i + c];
        if (exported) {
            Rgb picture(w, h);
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                const unsigned a = rgba[4 * i + 3];
                for (int c = 0; c < 3; ++c)
                    picture.pixels[3 * i + c] = uint8_t((rgba[4 * i + c] * a + 255 * (255 - a) + 127) / 255);
            }
            ok = write_bmp(output, picture);
        }
    }
    if (image) DestroyImageList(image);
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    return ok;
}

bool file_to_bmp(const std::string& data, const std::string& output) {
    const char* coder = picture_coder(data);
    return coder && decoded_to_bmp(data, coder, output);
}

// A presentation stream: the clipboard format (0: none; -1 or -2: a number follows; else
// the length of a format name), the target device, aspect, index, advise flags, a
// reserved word, width, height, then the data's size and the data.
bool presentation_to_bmp(const std::string& s, const std::string& output) {
    size_t at = 0;
    auto room = [&](size_t n) { return at <= s.size() && s.size() - at >= n; };
    if (!room(4)) return false;
    const uint32_t marker = le32(s, at);
    at += 4;
    uint32_t format = 0;
    if (marker == 0xFFFFFFFFu || marker == 0xFFFFFFFEu) {
        if (!room(4)) return false;
        format = le32(s, at);
        at += 4;
    } else {
        return false;  // no format, or one known only by name
    }
    if (!room(4)) return false;
    const uint32_t device = le32(s, at);
    at += 4;
    if (device > 4) {
        if (!room(device - 4)) return false;
        at += device - 4;
    }
    if (!room(28)) return false;
    at += 16;
    const uint32_t width = le32(s, at), height = le32(s, at + 4), size = le32(s, at + 8);
    at += 12;
    if (!room(size)) return false;
    const std::string data = s.substr(at, size);
    if (format == kCfDib) return dib_to_bmp(data, output);
    if (format != kCfMetafilePict || data.size() < 18 || width == 0 || height == 0) return false;
    // The metafile has no header of its own bounds: a placeable header gives the
    // presentation's extent (hundredths of a millimetre) at 1440 units an inch.
    const uint32_t right = width * 1440ull / 2540 > 0x7FFF ? 0x7FFF : uint32_t(width * 1440ull / 2540);
    const uint32_t bottom = height * 1440ull / 2540 > 0x7FFF ? 0x7FFF : uint32_t(height * 1440ull / 2540);
    std::string placeable("\xD7\xCD\xC6\x9A\0\0\0\0\0\0", 10);
    for (unsigned v : {right, bottom, 1440u}) {
        placeable += char(v & 0xFF);
        placeable += char(v >> 8 & 0xFF);
    }
    placeable.append(4, '\0');
    unsigned check = 0;
    for (size_t i = 0; i < 20; i += 2) check ^= le16(placeable, i);
    placeable += char(check & 0xFF);
    placeable += char(check >> 8 & 0xFF);
    return decoded_to_bmp(placeable + data, "WMF", output);
}

// OLE 1 native data: its size, then the object's own bytes. A packaged file (label, file
// name, two words, the temporary name's length and name, the data's length and data)
// is unpacked.
bool native_to_bmp(const std::string& s, const std::string& output) {
    if (s.size() < 4) return false;
    const std::string native = s.substr(4, le32(s, 0));
    if (file_to_bmp(native, output)) return true;
    size_t at = 2;
    for (int text = 0; text < 2; ++text) {
        const size_t end = native.find('\0', at);
        if (end == std::string::npos) return false;
        at = end + 1;
    }
    at += 4;
    for (int part = 0; part < 2; ++part) {
        if (at > native.size() || native.size() - at < 4) return false;
        const uint32_t length = le32(native, at);
        if (native.size() - at - 4 < length) return false;
        if (part == 1) return file_to_bmp(native.substr(at + 4, length), output);
        at += 4 + size_t(length);
    }
    return false;
}

using StreamReader = bool (*)(const std::string& stream, const std::string& output);
struct Kind {
    const char* prefix;
    StreamReader reader;
};
constexpr Kind kKinds[] = {
    {"\x02OlePres", presentation_to_bmp},
    {"\x01Ole10Native", native_to_bmp},
    {"CONTENTS", file_to_bmp},
};

}  // namespace

bool scrap_to_bmp(const std::string& bytes, const std::string& output) {
    CompoundFile file(bytes);
    if (!file.open()) return false;
    std::string data;
    // In a sound file the streams share no sectors, so together they are no larger than
    // twice the file (the small ones once more in the mini stream); entries that name the
    // same sectors over and over stop there.
    uint64_t budget = 2 * uint64_t(bytes.size());
    for (const Kind& kind : kKinds)
        for (const Entry& e : file.entries()) {
            if (e.type != kStream || e.name.rfind(kind.prefix, 0) != 0) continue;
            if (e.size > budget) return false;
            budget -= e.size;
            if (file.stream(e, data) && kind.reader(data, output)) return true;
        }
    return false;
}

}  // namespace tmmisc
