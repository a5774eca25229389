// The source's EXIF and XMP for the band writers, read by exiv2 from the file's header (the
// pixels are not loaded). EXIF loses the tags that describe the source's own pixels.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include <exiv2/exiv2.hpp>

#include "strips_parts.h"

namespace tmgraph::strips {
namespace {

// Main-directory tags of a TIFF source that describe its layout, not the picture.
bool layout_tag(const std::string& key) {
    static const char* const kKeys[] = {"Exif.Image.NewSubfileType",    "Exif.Image.ImageWidth",
                                        "Exif.Image.ImageLength",       "Exif.Image.BitsPerSample",
                                        "Exif.Image.Compression",       "Exif.Image.PhotometricInterpretation",
                                        "Exif.Image.FillOrder",         "Exif.Image.StripOffsets",
                                        "Exif.Image.SamplesPerPixel",   "Exif.Image.RowsPerStrip",
                                        "Exif.Image.StripByteCounts",   "Exif.Image.PlanarConfiguration",
                                        "Exif.Image.Predictor",         "Exif.Image.ColorMap",
                                        "Exif.Image.TileWidth",         "Exif.Image.TileLength",
                                        "Exif.Image.TileOffsets",       "Exif.Image.TileByteCounts",
                                        "Exif.Image.ExtraSamples",      "Exif.Image.SampleFormat",
                                        "Exif.Image.JPEGTables",        "Exif.Image.SubIFDs",
                                        "Exif.Image.InterColorProfile", "Exif.Image.XMLPacket",
                                        "Exif.Image.YCbCrSubSampling",  "Exif.Image.YCbCrPositioning",
                                        "Exif.Image.YCbCrCoefficients", "Exif.Image.ReferenceBlackWhite",
                                        "Exif.Image.ImageResources",    "Exif.Image.IPTCNAA",
                                        "Exif.Image.Orientation"};
    for (const char* k : kKeys)
        if (key == k) return true;
    return key.rfind("Exif.Thumbnail.", 0) == 0 || key.rfind("Exif.SubImage", 0) == 0;
}

}  // namespace

void read_metadata(const std::string& path, Meta& meta, bool turned) {
    static std::once_flag ready;
    std::call_once(ready, [] { Exiv2::XmpParser::initialize(); });
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get()) return;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        // A TIFF's orientation is its pixels' (the band reader turns none); a JPEG's or a
        // PNG's EXIF orientation is the camera's, kept as stored.
        const bool tiff = image->mimeType() == "image/tiff";
        for (auto it = exif.begin(); it != exif.end();)
            it = layout_tag(it->key()) && (tiff || it->key() != "Exif.Image.Orientation") ? exif.erase(it) : ++it;
        if (auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); o != exif.end() && turned) {
            o->setValue("1");  // the rows are upright now
        } else if (o != exif.end() && o->count() == 1) {
            const long v = o->toLong();
            meta.orientation = v >= 1 && v <= 8 ? int(v) : 0;
        }
        if (!exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            meta.exif.assign(blob.begin(), blob.end());
        }
        meta.xmp = image->xmpPacket();
    } catch (const std::exception&) {
        // Metadata that exiv2 cannot read is not the picture's: the pixels still convert.
        meta.exif.clear();
        meta.xmp.clear();
    }
}

namespace {

uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + std::size_t(i)];
    return v;
}
void put_le(std::vector<unsigned char>& b, std::size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}
std::size_t type_size(uint32_t type) {
    static constexpr std::size_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(kSizes) ? kSizes[type] : 0;
}

// Copies the directory at `at` of the blob (and the Interoperability one it points to) to
// the end of out.block; returns its offset in the file, 0 when it is damaged.
uint32_t copy_ifd(const std::vector<unsigned char>& blob, uint32_t at, uint32_t base, TiffExif& out, int depth) {
    if (depth > 2 || at < 8 || at + 2 > blob.size()) return 0;
    const uint32_t count = le(blob, at, 2);
    if (at + 2 + std::size_t(count) * 12 > blob.size()) return 0;
    struct Entry {
        uint32_t tag, type, n;
        std::size_t from, size;
    };
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t e = at + 2 + std::size_t(i) * 12;
        const uint32_t tag = le(blob, e, 2), type = le(blob, e + 2, 2), n = le(blob, e + 4, 4);
        const std::size_t size = type_size(type) * n;
        if (tag == 0x927C || size == 0) continue;  // the maker note keeps offsets of its own
        const std::size_t from = size <= 4 ? e + 8 : le(blob, e + 8, 4);
        if (from + size > blob.size()) continue;
        entries.push_back({tag, type, n, from, size});
    }
    std::vector<unsigned char>& b = out.block;
    if (b.size() % 2) b.push_back(0);
    const std::size_t start = b.size();
    b.resize(start + 2 + entries.size() * 12 + 4, 0);
    put_le(b, start, uint32_t(entries.size()), 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::size_t slot = start + 2 + i * 12;
        put_le(b, slot, e.tag, 2);
        put_le(b, slot + 2, e.type, 2);
        put_le(b, slot + 4, e.n, 4);
        if (e.tag == 0xA005 && e.size == 4) {  // the Interoperability directory
            const uint32_t inner = copy_ifd(blob, le(blob, e.from, 4), base, out, depth + 1);
            put_le(out.block, slot + 8, inner, 4);
        } else if (e.size <= 4) {
            std::memcpy(&b[slot + 8], &blob[e.from], e.size);
        } else {
            if (b.size() % 2) b.push_back(0);
            const std::size_t value = b.size();
            b.insert(b.end(), blob.begin() + long(e.from), blob.begin() + long(e.from + e.size));
            put_le(b, slot + 8, uint32_t(base + value), 4);
        }
    }
    return uint32_t(base + start);
}

}  // namespace

bool tiff_exif(const std::vector<unsigned char>& blob, uint32_t base, TiffExif& out) {
    out = {};
    if (blob.size() < 8 || blob[0] != 'I' || blob[1] != 'I' || base % 2) return false;
    const uint32_t ifd0 = le(blob, 4, 4);
    if (ifd0 + 2 > blob.size()) return false;
    const uint32_t count = le(blob, ifd0, 2);
    static constexpr uint16_t kTexts[] = {0x010E, 0x010F, 0x0110, 0x0131, 0x0132, 0x013B, 0x8298};
    for (uint32_t i = 0; i < count && ifd0 + 2 + std::size_t(i + 1) * 12 <= blob.size(); ++i) {
        const std::size_t e = ifd0 + 2 + std::size_t(i) * 12;
        const uint32_t tag = le(blob, e, 2), type = le(blob, e + 2, 2), n = le(blob, e + 4, 4);
        if (tag == 0x8769 && type == 4 && n == 1) out.exif = copy_ifd(blob, le(blob, e + 8, 4), base, out, 0);
        if (tag == 0x8825 && type == 4 && n == 1) out.gps = copy_ifd(blob, le(blob, e + 8, 4), base, out, 0);
        if (type == 2 && std::find(std::begin(kTexts), std::end(kTexts), tag) != std::end(kTexts)) {
            const std::size_t from = n <= 4 ? e + 8 : le(blob, e + 8, 4);
            if (from + n > blob.size()) continue;
            std::string text(reinterpret_cast<const char*>(&blob[from]), n);
            text = text.substr(0, text.find('\0'));
            if (!text.empty()) out.texts.emplace_back(uint16_t(tag), text);
        }
    }
    return out.exif != 0 || out.gps != 0 || !out.texts.empty();
}

}  // namespace tmgraph::strips
