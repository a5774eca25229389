// Whole pictures through the band decoders: the rows go straight into one buffer; the
// metadata the decoders do not keep (EXIF, XMP, the TIFF orientation) is read here from
// the file's header.
#include "tmgraph/whole_decode.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "common/child_process.h"
#include "magick_session.h"
#include "strips_parts.h"

namespace tmgraph {
namespace {

using detail::set_error;

const std::string kExifHeader("Exif\0\0", 6);
const std::string kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string kPhotoshop("Photoshop 3.0\0", 14);

void add_profile(WholePicture* picture, const std::string& name) {
    if (std::find(picture->otherProfiles.begin(), picture->otherProfiles.end(), name) == picture->otherProfiles.end())
        picture->otherProfiles.push_back(name);
}

// A Photoshop resource block ("8BIM", its id, a padded name, a size, padded data): the
// library keeps it as "8bim", and its IPTC record (id 0x0404) as "iptc" besides.
void photoshop_resources(const std::string& block, WholePicture* picture) {
    add_profile(picture, "8bim");
    const auto* b = reinterpret_cast<const unsigned char*>(block.data());
    for (std::size_t at = 0; at + 12 <= block.size() && block.compare(at, 4, "8BIM") == 0;) {
        const unsigned id = unsigned(b[at + 4]) << 8 | b[at + 5];
        std::size_t next = at + 6 + ((b[at + 6] + 2u) & ~1u);  // the name's length byte and the name, even
        if (next + 4 > block.size()) break;
        const std::size_t size =
            std::size_t(b[next]) << 24 | std::size_t(b[next + 1]) << 16 | std::size_t(b[next + 2]) << 8 | b[next + 3];
        if (id == 0x0404) add_profile(picture, "iptc");
        at = next + 4 + size + (size & 1);
    }
}

// EXIF and XMP of a JPEG: its APP1 segments up to the first scan.
void jpeg_metadata(const std::string& path, WholePicture* picture) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    unsigned char mark[4];
    if (std::fread(mark, 1, 2, f) == 2 && mark[0] == 0xFF && mark[1] == 0xD8) {
        while (std::fread(mark, 1, 4, f) == 4 && mark[0] == 0xFF) {
            const unsigned marker = mark[1];
            if (marker == 0xDA || marker == 0xD9) break;
            const long length = long(mark[2]) << 8 | mark[3];
            if (length < 2) break;
            if (marker != 0xE1 && marker != 0xED) {
                if (std::fseek(f, length - 2, SEEK_CUR) != 0) break;
                continue;
            }
            std::string body(std::size_t(length - 2), '\0');
            if (std::fread(body.data(), 1, body.size(), f) != body.size()) break;
            if (marker == 0xED) {  // APP13: Photoshop's resources
                if (body.compare(0, kPhotoshop.size(), kPhotoshop) == 0)
                    photoshop_resources(body.substr(kPhotoshop.size()), picture);
                continue;
            }
            if (picture->exif.empty() && body.compare(0, kExifHeader.size(), kExifHeader) == 0)
                picture->exif = body.substr(kExifHeader.size());
            else if (picture->xmp.empty() && body.compare(0, kXmpHeader.size(), kXmpHeader) == 0)
                picture->xmp = body.substr(kXmpHeader.size());
        }
    }
    std::fclose(f);
}

// The bytes of a profile the imaging library keeps in PNG text ("Raw profile type exif":
// a line with its name, one with its length, then hexadecimal digits).
std::string raw_profile(const char* text, std::size_t size) {
    const std::string t(text, size);
    std::size_t at = 0;
    for (int newline = 0; newline < 3 && at != std::string::npos; ++newline) at = t.find('\n', at == 0 ? 0 : at + 1);
    if (at == std::string::npos) return {};
    const long length = std::strtol(t.c_str() + t.rfind('\n', at - 1) + 1, nullptr, 10);
    if (length <= 0) return {};
    std::string bytes;
    bytes.reserve(std::size_t(length));
    int high = -1;
    for (std::size_t i = at + 1; i < t.size() && bytes.size() < std::size_t(length); ++i) {
        const char c = t[i];
        const int v = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes += char(high << 4 | v);
            high = -1;
        }
    }
    return bytes.size() == std::size_t(length) ? bytes : std::string();
}

// EXIF and XMP of a PNG: its eXIf chunk and texts before the pixels.
void png_metadata(const std::string& path, WholePicture* picture) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::string error, warning;
    strips::PngMessages messages{&error, &warning};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, strips::png_fail, strips::png_note);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_user_limits(png, 0x7fffffffu, 0x7fffffffu);
        png_read_info(png, info);
        png_uint_32 exifLength = 0;
        png_bytep exif = nullptr;
        if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif)
            picture->exif.assign(reinterpret_cast<const char*>(exif), exifLength);
        png_textp texts = nullptr;
        int count = 0;
        png_get_text(png, info, &texts, &count);
        for (int i = 0; i < count; ++i) {
            const png_text& t = texts[i];
            const std::size_t size = t.compression > 0 ? t.itxt_length : t.text_length;
            const std::string key = t.key ? t.key : "";
            if (key == "XML:com.adobe.xmp" && picture->xmp.empty())
                picture->xmp.assign(t.text, size);
            else if (key == "Raw profile type xmp" && picture->xmp.empty())
                picture->xmp = raw_profile(t.text, size);
            else if (key == "Raw profile type exif" && picture->exif.empty())
                picture->exif = raw_profile(t.text, size);
            else if (key.rfind("Raw profile type ", 0) == 0 && key != "Raw profile type exif" &&
                     key != "Raw profile type xmp")
                add_profile(picture, key.substr(17));
        }
        // The library's raw EXIF profile begins as a JPEG segment does.
        if (picture->exif.compare(0, kExifHeader.size(), kExifHeader) == 0) picture->exif.erase(0, kExifHeader.size());
    }
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(f);
}

// XMP, the orientation tag and the other blocks of a TIFF (picture: nullptr for the
// orientation alone).
void tiff_metadata(const std::string& path, WholePicture* picture, int* orientation, int* bits = nullptr) {
    std::string error;
    TIFF* tiff = strips::tiff_open(path, "r", -1, &error);
    if (!tiff) return;
    uint32_t length = 0;
    void* packet = nullptr;
    if (picture && TIFFGetField(tiff, TIFFTAG_XMLPACKET, &length, &packet) && packet)
        picture->xmp.assign(static_cast<const char*>(packet), length);
    if (picture && TIFFGetField(tiff, TIFFTAG_PHOTOSHOP, &length, &packet) && packet)
        photoshop_resources(std::string(static_cast<const char*>(packet), length), picture);
    if (picture && TIFFGetField(tiff, TIFFTAG_RICHTIFFIPTC, &length, &packet) && packet) add_profile(picture, "iptc");
    uint16_t turn = 0, bps = 8;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &turn) && turn >= 1 && turn <= 8) *orientation = turn;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bps);
    if (bits) *bits = bps;
    TIFFClose(tiff);
}

bool cmyk_profile(const std::vector<unsigned char>& icc) {
    return icc.size() >= 20 && std::equal(icc.begin() + 16, icc.begin() + 20, "CMYK");
}

WholeResult header_of(const std::string& path, StripFormat format, strips::Reader* reader, WholeHeader* header) {
    if (reader->unsupported) return WholeResult::NotApplicable;
    if (!reader->error.empty() || reader->layout.width == 0 || reader->layout.height == 0) {
        set_error(path, detail::damaged_text(reader->error.empty() ? "it has no rows" : reader->error));
        return WholeResult::Failed;
    }
    const strips::Layout& l = reader->layout;
    header->width = l.width;
    header->height = l.height;
    // A CMYK JPEG is decoded to RGB.
    header->channels = format == StripFormat::Jpeg ? (l.channels == 1 ? 1 : 3) : l.channels;
    header->depth = l.depth;
    if (format == StripFormat::Jpeg) header->orientation = JpegOrientation(path);
    if (format == StripFormat::Tiff) {
        // libtiff's RGBA reader (palettes, separate planes, CMYK) gives 8 bits whatever the
        // file holds: deeper samples are the library's to read while it can hold them.
        int bits = 8;
        tiff_metadata(path, nullptr, &header->orientation, &bits);
        header->reducedDepth = bits > l.depth;
        if (header->reducedDepth && !WantsStrips(path)) return WholeResult::NotApplicable;
    }
    return WholeResult::Decoded;
}

}  // namespace

WholeResult WholeDecodeHeader(const std::string& path, WholeHeader* header) {
    detail::clear_error();
    detail::ensure_session();
    const StripFormat format = strips::format_of(path);
    std::unique_ptr<strips::Reader> reader = strips::open_reader(path, true);
    if (!reader) return WholeResult::NotApplicable;
    return header_of(path, format, reader.get(), header);
}

void ReadWholeMetadata(const std::string& path, WholePicture* picture) {
    const StripFormat format = strips::format_of(path);
    if (format == StripFormat::Jpeg) jpeg_metadata(path, picture);
    if (format == StripFormat::Png) png_metadata(path, picture);
    if (format == StripFormat::Tiff) tiff_metadata(path, picture, &picture->header.orientation);
}

WholeResult DecodeWhole(const std::string& path, WholePicture* picture, const std::function<void(int)>& progress) {
    detail::clear_error();
    detail::clear_warning();
    detail::ensure_session();
    const StripFormat format = strips::format_of(path);
    std::unique_ptr<strips::Reader> reader = strips::open_reader(path);
    if (!reader) return WholeResult::NotApplicable;
    *picture = {};
    if (const WholeResult r = header_of(path, format, reader.get(), &picture->header); r != WholeResult::Decoded)
        return r;
    if (reader->layout.channels != picture->header.channels) {
        set_error(path, "its decoder gives samples of another layout than it stated");
        return WholeResult::Failed;
    }
    const std::size_t rowBytes = reader->layout.row_bytes();
    const uint32_t height = reader->layout.height;
    try {
        picture->samples.resize(rowBytes * height);
    } catch (const std::bad_alloc&) {
        set_error(path,
                  "there is not enough memory for its " + std::to_string(rowBytes * height >> 20) + " MiB of samples");
        return WholeResult::Failed;
    }
    // Bands of about 8 MiB: a stop or the time limit is seen between them.
    const uint32_t band = uint32_t(std::clamp<std::size_t>((8u << 20) / std::max<std::size_t>(1, rowBytes), 16, 4096));
    detail::Deadline deadline;
    int shown = -1;
    for (uint32_t y = 0; y < height;) {
        if (deadline.expired()) {
            set_error(path, deadline.why_expired());
            picture->samples = {};
            return WholeResult::Failed;
        }
        const uint32_t rows = std::min(band, height - y);
        if (!reader->read(picture->samples.data() + std::size_t(y) * rowBytes, rows)) {
            set_error(path,
                      detail::damaged_text(reader->error.empty() ? "it ends before its last row" : reader->error));
            picture->samples = {};
            return WholeResult::Failed;
        }
        y += rows;
        deadline = detail::Deadline();
        const int percent = int(uint64_t(y) * 100 / height);
        if (progress && percent != shown) progress(shown = percent);
    }
    if (cmyk_profile(reader->meta.icc))
        picture->droppedIcc = true;
    else
        picture->icc.assign(reader->meta.icc.begin(), reader->meta.icc.end());
    ReadWholeMetadata(path, picture);
    picture->warning = reader->warning;
    if (!reader->warning.empty()) detail::set_warning(reader->warning);
    return WholeResult::Decoded;
}

}  // namespace tmgraph
