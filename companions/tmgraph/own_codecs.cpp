// Formats that the library lacks or cannot write under the system policy: Digifax fax
// files, visual schnauzer (.p7) thumbnails and EPS with TIFF preview.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <vector>

#include "codecs.h"
#include "common/temp_target.h"

namespace tmgraph::detail {
namespace {

// Digifax: every page is a 64-byte header (a zero byte, "PC Research, Inc", the page
// count at 24 on the first page, the page number at 26, 1 at 28, the fine-resolution
// flag at 29; little endian) followed by the page as Group 3 (1-D) data, 1728 pixels wide.
constexpr char kDigifaxMark[] = "PC Research, Inc";
constexpr std::size_t kDigifaxHeader = 64;
constexpr std::size_t kFaxWidth = 1728;

std::string digifax_header(std::size_t pages, std::size_t number, bool first) {
    std::string h(kDigifaxHeader, '\0');
    std::memcpy(&h[1], kDigifaxMark, sizeof kDigifaxMark - 1);
    if (first) {
        h[24] = static_cast<char>(pages & 0xff);
        h[25] = static_cast<char>((pages >> 8) & 0xff);
    }
    h[26] = static_cast<char>(number & 0xff);
    h[27] = static_cast<char>((number >> 8) & 0xff);
    h[28] = 1;
    h[29] = 1;
    return h;
}

}  // namespace

// A page as a fax machine takes it: 1728 pixels wide (narrower pages are padded with
// white on the right, wider ones scaled down), two colours.
::Image* fax_page(::Image* page, ExceptionInfo* exception) {
    ::Image* copy = CloneImage(page, 0, 0, MagickTrue, exception);
    if (copy == nullptr) return nullptr;
    copy->next = copy->previous = nullptr;
    if (copy->columns > kFaxWidth) {
        std::size_t rows = std::max<std::size_t>(1, copy->rows * kFaxWidth / copy->columns);
        ::Image* scaled = ResizeImage(copy, kFaxWidth, rows, LanczosFilter, 1.0, exception);
        DestroyImage(copy);
        if (scaled == nullptr) return nullptr;
        copy = scaled;
    }
    if (copy->columns < kFaxWidth) {
        QueryColorDatabase("white", &copy->background_color, exception);
        SetImageAlphaChannel(copy, RemoveAlphaChannel);
        RectangleInfo area = {kFaxWidth, copy->rows, 0, 0};
        ::Image* wide = ExtentImage(copy, &area, exception);
        DestroyImage(copy);
        if (wide == nullptr) return nullptr;
        copy = wide;
    }
    SetImageType(copy, BilevelType);
    return copy;
}

namespace {

std::size_t find_mark(const std::string& data, std::size_t from) {
    std::size_t at = data.find(kDigifaxMark, from);
    return at == std::string::npos || at == 0 ? std::string::npos : at - 1;
}

uint32_t le32(const std::string& d, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}
void put32(std::string* d, uint32_t v) {
    for (int i = 0; i < 4; ++i) d->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

bool is_digifax(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[kDigifaxHeader] = {};
    in.read(head, sizeof head);
    return in.gcount() >= 17 && head[0] == 0 && std::memcmp(head + 1, kDigifaxMark, 16) == 0;
}

::Image* read_digifax(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    std::string data;
    if (!read_bytes(path, &data) || data.size() < kDigifaxHeader || find_mark(data, 1) != 0) {
        set_error(path, "not a Digifax file");
        return nullptr;
    }
    ::Image* pages = nullptr;
    std::size_t start = 0;
    while (start != std::string::npos) {
        std::size_t next = find_mark(data, start + kDigifaxHeader);
        std::size_t end = next == std::string::npos ? data.size() : next;
        ::ImageInfo* fax = CloneImageInfo(ii);
        std::snprintf(fax->magick, sizeof fax->magick, "FAX");
        std::snprintf(fax->filename, sizeof fax->filename, "FAX:page");
        CloneString(&fax->size, kFaxSize);
        ::Image* page = BlobToImage(fax, data.data() + start + kDigifaxHeader, end - start - kDigifaxHeader, exception);
        DestroyImageInfo(fax);
        if (page != nullptr) AppendImageToList(&pages, page);
        start = next;
    }
    return pages ? GetFirstImageInList(pages) : nullptr;
}

bool write_digifax(const std::string& path, ::Image* images, bool adjoin, ::ImageInfo* ii, ExceptionInfo* exception) {
    std::size_t count = adjoin ? GetImageListLength(images) : 1;
    std::string out;
    std::size_t number = 0;
    for (::Image* p = images; p && number < count; p = p->next) {
        ::Image* page = fax_page(p, exception);
        if (page == nullptr) return false;
        ::ImageInfo* fax = CloneImageInfo(ii);
        fax->adjoin = MagickFalse;
        std::snprintf(fax->magick, sizeof fax->magick, "FAX");
        std::snprintf(page->magick, sizeof page->magick, "FAX");
        std::size_t length = 0;
        void* blob = ImageToBlob(fax, page, &length, exception);
        DestroyImageInfo(fax);
        DestroyImage(page);
        if (blob == nullptr || length == 0) return false;
        ++number;
        out += digifax_header(count, number, number == 1);
        out.append(static_cast<const char*>(blob), length);
        RelinquishMagickMemory(blob);
    }
    return write_bytes(path, out);
}

// Visual schnauzer thumbnails: "P7 332", comment lines, "width height 255", then one byte
// per pixel with 3 bits red, 3 bits green and 2 bits blue.
::Image* read_p7(const std::string& path, ExceptionInfo*) {
    std::string data;
    if (!read_bytes(path, &data) || data.compare(0, 6, "P7 332") != 0) {
        set_error(path, "not a visual schnauzer thumbnail");
        return nullptr;
    }
    std::size_t at = data.find('\n');
    while (at != std::string::npos && at + 1 < data.size() && data[at + 1] == '#') at = data.find('\n', at + 1);
    if (at == std::string::npos) return nullptr;
    std::size_t eol = data.find('\n', at + 1);
    unsigned long width = 0, height = 0, maxval = 0;
    if (eol == std::string::npos || std::sscanf(data.c_str() + at + 1, "%lu %lu %lu", &width, &height, &maxval) != 3 ||
        width == 0 || height == 0 || width > 65535 || height > 65535 || data.size() - (eol + 1) < width * height) {
        set_error(path, "damaged visual schnauzer thumbnail");
        return nullptr;
    }
    std::vector<unsigned char> rgb(width * height * 3);
    const unsigned char* px = reinterpret_cast<const unsigned char*>(data.data() + eol + 1);
    for (std::size_t i = 0; i < width * height; ++i) {
        rgb[3 * i] = static_cast<unsigned char>(((px[i] >> 5) & 7) * 255 / 7);
        rgb[3 * i + 1] = static_cast<unsigned char>(((px[i] >> 2) & 7) * 255 / 7);
        rgb[3 * i + 2] = static_cast<unsigned char>((px[i] & 3) * 255 / 3);
    }
    return image_from_rgb(path, width, height, rgb.data());
}

bool write_p7(const std::string& path, ::Image* image, ExceptionInfo* exception) {
    std::size_t w = image->columns, h = image->rows;
    std::vector<unsigned char> rgb(w * h * 3);
    if (ExportImagePixels(image, 0, 0, w, h, "RGB", CharPixel, rgb.data(), exception) == MagickFalse) return false;
    char header[128];
    std::snprintf(header, sizeof header, "P7 332\n#IMGINFO:%zux%zu RGB\n#END_OF_COMMENTS\n%zu %zu 255\n", w, h, w, h);
    std::string out = header;
    out.reserve(out.size() + w * h);
    for (std::size_t i = 0; i < w * h; ++i)
        out.push_back(static_cast<char>((rgb[3 * i] & 0xe0) | ((rgb[3 * i + 1] >> 3) & 0x1c) | (rgb[3 * i + 2] >> 6)));
    return write_bytes(path, out);
}

// EPS with TIFF preview: a 30-byte header (C5 D0 D3 C6, PostScript offset and length,
// metafile offset and length, TIFF offset and length, checksum FFFF), the EPS, the TIFF.
::Image* read_ept(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    std::string data;
    if (!read_bytes(path, &data) || data.size() < 30 || le32(data, 0) != 0xC6D3D0C5u) {
        set_error(path, "not an EPS file with TIFF preview");
        return nullptr;
    }
    uint32_t offset = le32(data, 4), length = le32(data, 8);
    if (offset > data.size() || length > data.size() - offset) return nullptr;
    tram::TempTarget ps(tram::paths::join(temporary_folder(), "tmgraph.eps"), ".eps");
    if (!ps.write(data.substr(offset, length))) return nullptr;
    return read_postscript(ps.path(), ii, exception);
}

bool write_ept(const std::string& path, ::Image* image, ::ImageInfo* ii, ExceptionInfo* exception) {
    ::Image* single = CloneImage(image, 0, 0, MagickTrue, exception);
    if (single == nullptr) return false;
    single->next = single->previous = nullptr;
    ::ImageInfo* eps_info = CloneImageInfo(ii);
    eps_info->adjoin = MagickFalse;
    bool ok = write_file("EPS", path, single, eps_info, exception);
    DestroyImageInfo(eps_info);
    std::string eps;
    ok = ok && read_bytes(path, &eps);
    ::ImageInfo* tiff_info = CloneImageInfo(ii);
    tiff_info->adjoin = MagickFalse;
    tiff_info->compression = UndefinedCompression;
    std::snprintf(tiff_info->magick, sizeof tiff_info->magick, "TIFF");
    std::snprintf(single->magick, sizeof single->magick, "TIFF");
    std::size_t length = 0;
    void* tiff = ok ? ImageToBlob(tiff_info, single, &length, exception) : nullptr;
    DestroyImageInfo(tiff_info);
    DestroyImage(single);
    if (tiff == nullptr) return false;
    std::string out;
    put32(&out, 0xC6D3D0C5u);
    put32(&out, 30);
    put32(&out, static_cast<uint32_t>(eps.size()));
    put32(&out, 0);
    put32(&out, 0);
    put32(&out, static_cast<uint32_t>(30 + eps.size()));
    put32(&out, static_cast<uint32_t>(length));
    out.push_back('\xff');
    out.push_back('\xff');
    out += eps;
    out.append(static_cast<const char*>(tiff), length);
    RelinquishMagickMemory(tiff);
    return write_bytes(path, out);
}

}  // namespace tmgraph::detail
