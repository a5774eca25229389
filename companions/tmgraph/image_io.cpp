// The classic read/write operations over the coder table and the library.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "codecs.h"
#include "target_pixels.h"
#include "common/child_process.h"
#include "common/paths.h"
#include "common/temp_target.h"
#include "library_file.h"
#include "memory_target_parts.h"
#include "pdf_pages.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph {
namespace detail {
namespace {

::Image* mk(Image* image) { return reinterpret_cast<::Image*>(image); }
const ::Image* mk(const Image* image) { return reinterpret_cast<const ::Image*>(image); }

CompressionType compression_of(int code) {
    switch (code) {
        case kNoCompression:
            return NoCompression;
        case kBZipCompression:
            return BZipCompression;
        case kFaxCompression:
            return FaxCompression;
        case kGroup4Compression:
            return Group4Compression;
        case kJPEGCompression:
            return JPEGCompression;
        case kLZWCompression:
            return LZWCompression;
        case kRunlengthEncodedCompression:
            return RLECompression;
        case kZipCompression:
            return ZipCompression;
        default:
            return UndefinedCompression;
    }
}

void copy_text(char* field, std::size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

// The file of a pattern: its first "%d" or "%0Nd" replaced with the scene number, each
// "%%" made "%". false when it has no frame number.
bool expand_scene(const std::string& pattern, std::size_t scene, std::string* out) {
    std::string name;
    bool numbered = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            name += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            name += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) ++j;
        if (!numbered && j < pattern.size() && pattern[j] == 'd' && j - i <= 4) {
            char number[32];
            std::snprintf(number, sizeof number, pattern.substr(i, j - i + 1).c_str(), static_cast<int>(scene));
            name += number;
            numbered = true;
            i = j;
            continue;
        }
        name += pattern[i];
    }
    *out = name;
    return numbered;
}

// The library's record of a coder, looked up once per name: each lookup takes the library's
// lock and walks its tables, and every picture asks several times. A coder the library does
// not know is asked again (its modules load on demand).
const MagickInfo* coder_info(const std::string& name, ExceptionInfo* exception) {
    static std::mutex mutex;
    static std::map<std::string, const MagickInfo*> known;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = known.find(name); it != known.end()) return it->second;
    }
    const MagickInfo* info = GetMagickInfo(name.c_str(), exception);
    if (info != nullptr) {
        std::lock_guard<std::mutex> lock(mutex);
        known.emplace(name, info);
    }
    return info;
}

bool library_denies(const std::string& magick, PolicyRights rights) {
    return IsRightsAuthorized(CoderPolicyDomain, rights, magick.c_str()) == MagickFalse;
}

// Coders that report failure after writing a complete file.
bool reports_false_failure(const std::string& magick) { return magick == "YUV"; }

// The GIF writer reduces each picture to a palette itself without looking whether that
// worked: when the pixel caches have no room left (the memory, map and disk limits, a few
// large pictures in one GIF), it goes on with a picture that has no colour indexes and
// crashes. The same reduction is made here first, and its failure is a message.
bool palette_for_gif(const std::string& path, ::Image* images) {
    for (::Image* p = images; p != nullptr; p = p->next) {
        if (p->colorspace != sRGBColorspace && p->colorspace != RGBColorspace && p->colorspace != GRAYColorspace)
            TransformImageColorspace(p, sRGBColorspace);
        if (p->storage_class == PseudoClass && p->colors > 0 && p->colors <= 256) continue;
        bool reduced = SetImageType(p, p->matte ? PaletteBilevelMatteType : PaletteType) != MagickFalse &&
                       p->storage_class == PseudoClass && p->colors > 0 && p->colors <= 256;
        // What the writer reads: pixels and their colour indexes.
        reduced =
            reduced && GetVirtualPixels(p, 0, 0, 1, 1, &p->exception) != nullptr && GetVirtualIndexQueue(p) != nullptr;
        if (!reduced) {
            // The reason alone: its description names the library's source line.
            set_error(path, std::string("not enough memory for its pictures (") +
                                (p->exception.reason ? p->exception.reason : "its colours could not be reduced") + ")");
            return false;
        }
    }
    return true;
}

bool can_adjoin(const std::string& magick, OwnCodec own) {
    if (own == OwnCodec::Digifax) return true;
    if (own != OwnCodec::None) return false;
    ExceptionInfo* exception = AcquireExceptionInfo();
    const MagickInfo* info = coder_info(magick, exception);
    DestroyExceptionInfo(exception);
    return info != nullptr && GetMagickAdjoin(info) != MagickFalse;
}

// The writer a name resolves to: our table first, then the library's own choice.
std::string writer_of(const Resolved& r, const std::string& name) {
    if (r.row != nullptr) return r.row->magick;
    // The library chooses by the prefix or the extension alone: the rest of the name is a
    // file, never a coder, a frame number or a frame list.
    (void)name;
    const std::string ext = tram::paths::lower_suffix(r.path);
    const std::string probe = r.prefix.empty() ? (ext.empty() ? "image" : "image." + ext) : r.prefix + ":image";
    ::ImageInfo* ii = AcquireImageInfo();
    copy_text(ii->filename, sizeof ii->filename, probe);
    ExceptionInfo* exception = AcquireExceptionInfo();
    ::SetImageInfo(ii, 1, exception);
    std::string magick = ii->magick;
    bool known = coder_info(magick, exception) != nullptr && tram::paths::lower_suffix(r.path).empty() == false;
    // A name the library does not know would come out as PPM whatever its extension:
    // only an explicit prefix or a known extension may choose a writer.
    if (r.prefix.empty() && !known) magick.clear();
    if (!r.prefix.empty() && coder_info(r.prefix, exception) == nullptr) magick.clear();
    DestroyExceptionInfo(exception);
    DestroyImageInfo(ii);
    return magick;
}

// A page geometry with an offset only ("+0+0", as an empty page format gives it) leaves
// the PDF and PostScript writers without a page size: they then take an unset one and
// write a page of any size, which no reader opens. Each page takes its picture's size,
// widened by the offset so that the whole picture stays on it.
void size_pages_by_pictures(::ImageInfo* ii, ::Image* images) {
    if (ii->page == nullptr) return;
    RectangleInfo offset{};
    const MagickStatusType flags = ParseAbsoluteGeometry(ii->page, &offset);
    if ((flags & WidthValue) && (flags & HeightValue)) return;
    for (::Image* p = images; p; p = p->next) {
        p->page.width = p->columns + static_cast<size_t>(offset.x < 0 ? -offset.x : offset.x);
        p->page.height = p->rows + static_cast<size_t>(offset.y < 0 ? -offset.y : offset.y);
        p->page.x = offset.x;
        p->page.y = offset.y;
    }
    ii->page = DestroyString(ii->page);
}

// A picture's resolution in pixels per inch, 72 when it has none.
// The first bytes of the file behind fd, as many as the library looks at to tell a format;
// false when they cannot be read so (not a regular file) or when the library would read
// them through a decompressor (a gzip or bzip2 file), so that its own probe must decide.
bool plain_header(int fd, std::string* head) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    head->assign(2 * MaxTextExtent, '\0');
    std::size_t got = 0;
    while (got < head->size()) {
        const ssize_t n = ::pread(fd, head->data() + got, head->size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    head->resize(got);
    const auto byte = [&](std::size_t i) { return i < got ? static_cast<unsigned char>((*head)[i]) : 0u; };
    return !(byte(0) == 0x1F && byte(1) == 0x8B) && head->compare(0, 3, "BZh") != 0;
}

// The coder of a file the library is given by descriptor (no extension to go by): as the
// library would choose for the file's own name, by its extension for formats only a name
// can tell, else by its first bytes, else by its extension. The first bytes are read from
// our own descriptor and matched as the library matches them, without opening the file again.
std::string detect_coder(const LibraryFile& file, const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    std::string ext = tram::paths::lower_suffix(path);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const MagickInfo* byName = ext.empty() ? nullptr : coder_info(ext, exception);
    if (byName != nullptr && byName->format_type == ExplicitFormatType) return byName->name;
    std::string found, head;
    if (plain_header(file.fd(), &head)) {
        const MagicInfo* magic =
            GetMagicInfo(reinterpret_cast<const unsigned char*>(head.data()), head.size(), exception);
        if (magic != nullptr && GetMagicName(magic) != nullptr) found = GetMagicName(magic);
    } else {
        ::ImageInfo* probe = CloneImageInfo(ii);
        copy_text(probe->filename, sizeof probe->filename, file.name());
        *probe->magick = '\0';
        ::SetImageInfo(probe, 0, exception);
        found = probe->magick;
        DestroyImageInfo(probe);
    }
    if (!found.empty() && coder_info(found, exception) != nullptr) return found;
    return byName != nullptr ? byName->name : "";
}

// A library message as one line for a user: its first line, without the name we gave the
// library (a descriptor) and the library's source position.
std::string one_reason(std::string text, const std::string& libraryPath) {
    text = text.substr(0, text.find('\n'));
    if (const auto at = text.find(" `" + libraryPath + "'"); at != std::string::npos)
        text.erase(at, libraryPath.size() + 3);
    if (const auto at = text.find(" @ "); at != std::string::npos) text.erase(at);
    return text;
}

}  // namespace

::ImageInfo* magick_info(const tmgraph::ImageInfo& info) {
    ::ImageInfo* ii = AcquireImageInfo();
    ii->adjoin = info.adjoin ? MagickTrue : MagickFalse;
    ii->interlace = static_cast<InterlaceType>(info.interlace);
    ii->compression = compression_of(info.compression);
    ii->quality = static_cast<size_t>(info.quality > 0 ? info.quality : 0);
    ii->monochrome = info.monochrome ? MagickTrue : MagickFalse;
    if (!info.size.empty()) CloneString(&ii->size, info.size.c_str());
    if (!info.density.empty()) CloneString(&ii->density, info.density.c_str());
    if (!info.page.empty()) CloneString(&ii->page, info.page.c_str());
    ii->ping = info.ping ? MagickTrue : MagickFalse;
    if (!info.reducedSize.empty()) SetImageOption(ii, "jpeg:size", info.reducedSize.c_str());
    if (info.scenes > 0) {
        ii->scene = 0;
        ii->number_scenes = info.scenes;
    }
    return ii;
}

::Image* read_file(const std::string& magick, const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    if (!magick.empty() && is_denied_coder(magick)) {
        set_error(path, "the coder " + magick + " is not allowed");
        return nullptr;
    }
    if (!magick.empty() && is_postscript_family(magick) && library_denies(magick, ReadPolicyRights)) {
        // The system policy forbids the PostScript family, ours allows it: call the
        // coder itself (it runs Ghostscript with -dSAFER).
        const MagickInfo* info = coder_info(magick, exception);
        DecodeImageHandler* decoder = info ? GetImageDecoder(info) : nullptr;
        if (decoder == nullptr) return nullptr;
        copy_text(ii->filename, sizeof ii->filename, path);
        copy_text(ii->magick, sizeof ii->magick, magick);
        return decoder(ii, exception);
    }
    if ((magick == "FAX" || magick == "G3") && ii->size == nullptr) CloneString(&ii->size, kFaxSize);
    copy_text(ii->filename, sizeof ii->filename, magick.empty() ? path : magick + ":" + path);
    return ::ReadImage(ii, exception);
}

bool write_file(const std::string& magick, const std::string& path, ::Image* images, ::ImageInfo* ii,
                ExceptionInfo* exception) {
    if (is_denied_coder(magick)) return false;
    copy_text(ii->magick, sizeof ii->magick, magick);
    if (is_postscript_family(magick) && library_denies(magick, WritePolicyRights)) {
        const MagickInfo* info = coder_info(magick, exception);
        EncodeImageHandler* encoder = info ? GetImageEncoder(info) : nullptr;
        if (encoder == nullptr) return false;
        copy_text(ii->filename, sizeof ii->filename, path);
        for (::Image* p = images; p != nullptr; p = p->next) {
            copy_text(p->filename, sizeof p->filename, path);
            copy_text(p->magick, sizeof p->magick, magick);
        }
        // Called directly, the coder's write errors are not turned into an exception.
        bool ok = encoder(ii, images) != MagickFalse && GetBlobError(images) == MagickFalse;
        InheritException(exception, &images->exception);
        return ok && exception->severity < ErrorException;
    }
    if ((magick == "GIF" || magick == "GIF87") && !palette_for_gif(path, images)) return false;
    std::string qualified = magick + ":" + path;
    copy_text(ii->filename, sizeof ii->filename, qualified);
    copy_text(images->filename, sizeof images->filename, qualified);
    bool ok = ::WriteImage(ii, images) != MagickFalse || reports_false_failure(magick);
    InheritException(exception, &images->exception);
    return ok && exception->severity < ErrorException;
}

bool read_bytes(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *data = s.str();
    return true;
}

bool write_bytes(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = tram::write_all(fd, data.data(), data.size());
    return tram::sync_and_close(fd) && written;
}

// The TIFF writer keeps an ICC profile but drops the EXIF data read with the picture.
// exiftool puts it back into the finished file (the image structure tags stay as written);
// without exiftool the file is kept as it is.
bool is_tiff_writer(const std::string& magick) {
    return magick == "TIFF" || magick == "TIFF24" || magick == "TIFF64" || magick == "PTIF";
}

void keep_exif(const ::Image* image, const std::string& path) {
    const StringInfo* profile = GetImageProfile(image, "exif");
    if (profile == nullptr) return;
    const auto* data = reinterpret_cast<const char*>(GetStringInfoDatum(profile));
    std::string exif(data, GetStringInfoLength(profile));
    if (exif.compare(0, 6, std::string("Exif\0\0", 6)) == 0) exif.erase(0, 6);
    if (exif.size() < 8 || (exif.compare(0, 2, "II") != 0 && exif.compare(0, 2, "MM") != 0)) return;
    tram::TempTarget blob(path, ".exif");  // beside the file: the same private folder
    if (!blob.ok() || !write_bytes(blob.path(), exif)) return;
    // exiftool reads an argument beginning with "-" as an option.
    auto argument = [](const std::string& p) { return p.empty() || p[0] == '-' ? "./" + p : p; };
    tram::run_child({"exiftool", "-q", "-q", "-m", "-overwrite_original", "-TagsFromFile", argument(blob.path()),
                     "-exif:all", argument(path)},
                    "", "", std::chrono::seconds(30));
}

}  // namespace detail

using namespace detail;

void GetImageInfo(ImageInfo* info) {
    ensure_session();
    *info = ImageInfo{};
}

int SetImageInfo(ImageInfo* info, int rectify) {
    ensure_session();
    Resolved r = resolve_name(info->filename);
    info->path = r.path;
    info->magick = writer_of(r, info->filename);
    if (rectify) {
        std::string expanded;
        OwnCodec own = r.row ? r.row->own : OwnCodec::None;
        if (expand_scene(r.pattern, 0, &expanded) || info->magick.empty() || !can_adjoin(info->magick, own))
            info->adjoin = false;
    }
    return info->magick.empty() ? 0 : 1;
}

// Why a read gave no picture when the library said nothing that is an error: its warning,
// a picture larger than the memory allowed (from its header), or a file its decoder could
// not finish.
std::string why_no_picture(const std::string& magick, const std::string& path, const std::string& libraryPath,
                           const ::ImageInfo* ii, const ExceptionInfo* exception) {
    if (exception && exception->reason && exception->severity >= WarningException) {
        std::string why = one_reason(exception->reason, libraryPath);
        if (exception->description) why += std::string(" (") + exception->description + ")";
        return damaged_text(why);
    }
    if (!magick.empty() && ii) {
        ::ImageInfo* ping = CloneImageInfo(ii);
        copy_text(ping->filename, sizeof ping->filename, libraryPath);
        copy_text(ping->magick, sizeof ping->magick, magick);
        ExceptionInfo* pingException = AcquireExceptionInfo();
        ::Image* header = PingImage(ping, pingException);
        unsigned long long width = header ? header->columns : 0, height = header ? header->rows : 0;
        if (header) DestroyImageList(header);
        // The library pings nothing beyond its width and height limits: a PNG says its size
        // in its first chunk.
        if (!header && strcasecmp(magick.c_str(), "PNG") == 0) {
            unsigned char head[24] = {};
            std::ifstream in(path, std::ios::binary);
            if (in.read(reinterpret_cast<char*>(head), sizeof head) && std::memcmp(head + 12, "IHDR", 4) == 0) {
                auto be32 = [&](int at) {
                    return (1ull * head[at] << 24) | (1ull * head[at + 1] << 16) | (1ull * head[at + 2] << 8) |
                           head[at + 3];
                };
                width = be32(16);
                height = be32(20);
            }
        }
        std::string why;
        const unsigned long long most = GetMagickResourceLimit(MemoryResource) + GetMagickResourceLimit(MapResource);
        if (width > GetMagickResourceLimit(WidthResource) || height > GetMagickResourceLimit(HeightResource) ||
            width * height > GetMagickResourceLimit(AreaResource) * 4 || width * height * 4 > most)
            why = "the picture is too large to convert (" + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels)";
        DestroyExceptionInfo(pingException);
        DestroyImageInfo(ping);
        if (!why.empty()) return why;
        return damaged_text("the " + magick + " decoder gave no picture");
    }
    return "cannot be read";
}

Image* ReadImage(ImageInfo* info) {
    ensure_session();
    clear_error();
    clear_warning();
    Resolved r = resolve_name(info->filename);
    // A work file handed over in memory (memory_target.h).
    if ((r.prefix.empty() || r.prefix == "MIFF") && handed_in_memory(r.path)) {
        ::ImageInfo* ii = magick_info(*info);
        ::Image* images = read_from_memory(r.path, ii);
        DestroyImageInfo(ii);
        return reinterpret_cast<Image*>(images);
    }
    struct stat st;
    const bool isFile = ::stat(r.path.c_str(), &st) == 0;
    // A prefix with no file is a picture the library makes ("xc:white"), never a path.
    if (!isFile && (r.prefix.empty() || (!r.path.empty() && r.path[0] == '/'))) {
        set_error(r.path, "no such file");
        return nullptr;
    }
    // The library reads the file through a descriptor of ours, named with nothing it could
    // take for a coder, a frame number or a frame list.
    LibraryFile file(isFile ? r.path : std::string());
    if (isFile && !file.ok()) {
        set_error(r.path, std::strerror(errno));
        return nullptr;
    }
    // A JPEG for a PDF that keeps its data as it is: nothing to decode.
    if (info->jpegAsStream && !info->ping && isFile && r.prefix.empty())
        if (::Image* kept = jpeg_stream_picture(r.path)) return reinterpret_cast<Image*>(kept);
    const std::string libraryPath = isFile ? file.name() : r.path;
    ::ImageInfo* ii = magick_info(*info);
    Deadline deadline;
    deadline.attach(ii);
    ExceptionInfo* exception = AcquireExceptionInfo();
    ::Image* images = nullptr;
    OwnCodec own = r.row ? r.row->own : OwnCodec::None;
    std::string magick;
    if (!r.prefix.empty())
        magick = r.row ? r.row->magick : r.prefix;
    else if (r.row && r.row->forceRead)
        magick = r.row->magick;
    if (r.prefix.empty() && r.row && std::string(r.row->magick) == "FAX" && is_digifax(r.path)) own = OwnCodec::Digifax;
    if (r.prefix.empty() && own == OwnCodec::None && tram::paths::lower_suffix(r.path) == "dib")
        own = OwnCodec::PackedDib;
    // A FITS file by its first card, whatever its name says.
    if (r.prefix.empty() && isFile && own != OwnCodec::Fits && is_fits(file.fd())) own = OwnCodec::Fits;
    // DICOM goes by its content to the DICOM library, under any name whose coder is not forced.
    bool dicom = isFile && own == OwnCodec::None && is_dicom(file.fd(), r);
    if (magick.empty() && isFile && !dicom) magick = detect_coder(file, r.path, ii, exception);
    // What the library would read with its own DICOM coder goes there too.
    if (isFile && own == OwnCodec::None && strcasecmp(magick.c_str(), "DCM") == 0) dicom = true;
    if (own == OwnCodec::None && isFile && !dicom && strcasecmp(magick.c_str(), "SGI") == 0 && !info->ping &&
        is_sgi16(r.path))
        own = OwnCodec::Sgi16;
    // A PICT without the 512 bytes before it has first bytes the library takes for others.
    const std::string suffix = tram::paths::lower_suffix(r.path);
    const bool pictName = r.prefix.empty() && (suffix == "pct" || suffix == "pict");
    if (dicom)
        images = read_dicom(r.path, ii, exception);
    else if (own == OwnCodec::None && isFile &&
             (strcasecmp(magick.c_str(), "PICT") == 0 || (pictName && is_pict(r.path))))
        images = read_pict(r.path, libraryPath, ii, exception);
    else if (own == OwnCodec::None && isFile && strcasecmp(magick.c_str(), "SUN") == 0)
        images = read_sun_raster(r.path, ii, exception);
    else if (own == OwnCodec::None && isFile && strcasecmp(magick.c_str(), "BMP") == 0 && is_os2_rle24(r.path))
        images = read_os2_rle24(r.path, ii, exception);
    else if (own == OwnCodec::None && is_postscript_family(magick))
        images = read_postscript(r.path, ii, exception);
    else if (own == OwnCodec::None && strcasecmp(magick.c_str(), "PCL") == 0)
        images = read_pcl(r.path, ii, exception);
    else
        switch (own) {
            case OwnCodec::Digifax:
                images = read_digifax(r.path, ii, exception);
                break;
            case OwnCodec::P7:
                images = read_p7(r.path, exception);
                break;
            case OwnCodec::Ept:
                images = read_ept(r.path, ii, exception);
                break;
            case OwnCodec::PackedDib:
                images = read_packed_dib(r.path, ii, exception);
                break;
            case OwnCodec::Fits:
                images = read_fits(r.path, libraryPath, ii, exception);
                break;
            case OwnCodec::Sgi16:
                images = read_sgi16(r.path, exception);
                break;
            case OwnCodec::None:
                images = read_file(magick, libraryPath, ii, exception);
                break;
        }
    // A coder may hand back a picture of no pixels with its error in the picture's own record
    // (a JPEG cut inside its tables): that is no picture, and the file is damaged.
    std::string emptyWhy;
    for (::Image *kept = nullptr, *p = nullptr;;) {
        p = images ? RemoveFirstImageFromList(&images) : nullptr;
        if (p == nullptr) {
            images = kept;
            break;
        }
        if (p->columns != 0 && p->rows != 0) {
            AppendImageToList(&kept, p);
            continue;
        }
        if (emptyWhy.empty())
            emptyWhy = p->exception.reason ? one_reason(p->exception.reason, libraryPath) : "the picture has no pixels";
        DestroyImage(p);
    }
    if (images == nullptr && !emptyWhy.empty()) set_error(r.path, damaged_text(emptyWhy));
    if (images != nullptr) {
        // What the library was given is not the user's file name.
        for (::Image* p = images; p; p = p->next) {
            copy_text(p->filename, sizeof p->filename, r.path);
            copy_text(p->magick_filename, sizeof p->magick_filename, r.path);
        }
    }
    // A decoder's warnings land in the read's record or in the picture's own.
    if (images != nullptr && exception->severity >= WarningException && exception->severity < ErrorException)
        set_warning(exception->reason ? exception->reason : "the decoder warned");
    for (const ::Image* p = images; p != nullptr && LastWarning().empty(); p = p->next)
        if (p->exception.severity >= WarningException && p->exception.severity < ErrorException)
            set_warning(p->exception.reason ? p->exception.reason : "the decoder warned");
    if (!LastWarning().empty()) set_warning(one_reason(LastWarning(), libraryPath));
    // A file of a format the library reads that its coder could not finish.
    const bool damaged = exception->severity == CorruptImageError || exception->severity == CorruptImageFatalError;
    if (images == nullptr && damaged && exception->reason) {
        std::string why = one_reason(exception->reason, libraryPath);
        if (exception->description) why += std::string(" (") + exception->description + ")";
        set_error(r.path, damaged_text(why));
    }
    if (images == nullptr) {
        if (LastError().empty() && !take_exception(r.path, exception))
            set_error(r.path, deadline.expired() ? "time limit exceeded"
                                                 : why_no_picture(magick, r.path, libraryPath, ii, exception));
        replace_error_text(libraryPath, r.path);
    } else {
        if (!info->delay.empty()) {
            for (::Image* p = images; p; p = p->next) p->delay = std::strtoul(info->delay.c_str(), nullptr, 10);
        }
        for (::Image* p = images; p; p = p->next) SetImageProgressMonitor(p, nullptr, nullptr);
    }
    DestroyExceptionInfo(exception);
    DestroyImageInfo(ii);
    return reinterpret_cast<Image*>(images);
}

// A failed write the library tells of in its own words, on a disk with less room left
// than the pictures take uncompressed.
bool wrote_on_a_full_disk(const ExceptionInfo* exception, const std::string& name, const ::Image* images) {
    if (exception == nullptr || exception->severity < ErrorException || exception->reason == nullptr) return false;
    const std::string reason = exception->reason;
    bool writeFailed = false;
    for (const char* said : {"WriteBlob Failed", "TIFFAppendToStrip", "Write error", "Maximum TIFF file size exceeded",
                             "No space left", "unable to write"})
        writeFailed |= reason.find(said) != std::string::npos;
    if (!writeFailed) return false;
    struct statvfs disk {};
    if (::statvfs(tram::paths::folder_or_current(name).c_str(), &disk) != 0) return false;
    unsigned long long need = 1u << 20;
    for (const ::Image* p = images; p; p = p->next) need += 4ull * p->columns * p->rows;
    return static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < need;
}

int WriteImage(ImageInfo* info, Image* image) {
    ensure_session();
    clear_error();
    if (image == nullptr) return 0;
    ::Image* first = mk(image);
    std::string qualified = first->filename;
    Resolved r = resolve_name(qualified);
    std::string magick = writer_of(r, qualified);
    if (magick.empty()) {
        set_error(qualified, "no writer for this name");
        return 0;
    }
    OwnCodec own = r.row ? r.row->own : OwnCodec::None;
    std::string name = r.path;
    bool numbered = expand_scene(r.pattern, first->scene, &name);
    bool adjoin = info->adjoin && !numbered && can_adjoin(magick, own);

    ::Image* images =
        adjoin ? CloneImageList(first, &first->exception) : CloneImage(first, 0, 0, MagickTrue, &first->exception);
    if (images == nullptr) {
        set_error(name, "out of memory");
        return 0;
    }
    if (magick == "FAX" || magick == "G3") {
        // Group 3 pages are 1728 pixels wide: fax machines and readers expect no other width.
        ::Image* pages = nullptr;
        for (::Image* p = images; p; p = p->next)
            if (::Image* page = fax_page(p, &first->exception)) AppendImageToList(&pages, page);
        DestroyImageList(images);
        images = pages ? GetFirstImageInList(pages) : nullptr;
        if (images == nullptr) {
            set_error(name, "cannot make fax pages");
            return 0;
        }
    }
    // PDF goes to our own writer, which keeps JPEG data as it is and turns pages, not pixels.
    if (magick == "PDF" || magick == "EPDF") {
        const bool ok = write_own_pdf(*info, images, adjoin, magick == "EPDF", name);
        DestroyImageList(images);
        return ok ? 1 : 0;
    }
    if (!info->keepOrientation) images = upright(images, &first->exception);
    // A true-colour BMP keeps transparency as a 32-bit BMP; without any it stays 24-bit.
    if (r.row && std::strcmp(r.row->prefix, "BMP32") == 0 && images->matte) magick = "BMP";
    apply_alpha_rule(images, alpha_rule(magick), &first->exception);
    if (r.row && r.row->trueColour)
        for (::Image* p = images; p; p = p->next) SetImageType(p, p->matte ? TrueColorMatteType : TrueColorType);
    if (info->monochrome)
        for (::Image* p = images; p; p = p->next) SetImageType(p, BilevelType);
    const std::string title = tram::paths::file_name(name);
    for (::Image* p = images; p; p = p->next) {
        // PDF and PostScript titles come from the file name: the target's, not the temporary one.
        if (GetImageProperty(p, "title") == nullptr) SetImageProperty(p, "title", title.c_str());
        if (!info->copyright.empty()) {  // the TIFF writer takes the tag from either
            SetImageArtifact(p, "tiff:copyright", info->copyright.c_str());
            SetImageProperty(p, "tiff:copyright", info->copyright.c_str());
        }
        if (!info->artist.empty()) {
            SetImageArtifact(p, "tiff:artist", info->artist.c_str());
            SetImageProperty(p, "tiff:artist", info->artist.c_str());
        }
        if (!info->pngText.empty() && (magick == "PNG" || magick == "MNG"))
            SetImageProperty(p, "Software", info->pngText.c_str());
        if (!info->delay.empty() && p->delay == 0) p->delay = std::strtoul(info->delay.c_str(), nullptr, 10);
        if (info->loop >= 0) p->iterations = static_cast<size_t>(info->loop);
    }

    ::ImageInfo* ii = magick_info(*info);
    ii->adjoin = adjoin ? MagickTrue : MagickFalse;
    // A work file the same process reads next stays in memory (memory_target.h).
    if (magick == "MIFF" && kept_in_memory(name)) {
        const bool kept = write_to_memory(name, images, ii);
        DestroyImageInfo(ii);
        DestroyImageList(images);
        return kept ? 1 : 0;
    }
    size_pages_by_pictures(ii, images);
    if (r.row && r.row->trueColour) ii->type = images->matte ? TrueColorMatteType : TrueColorType;
    Deadline deadline;
    deadline.attach(images);
    ExceptionInfo* exception = AcquireExceptionInfo();
    std::string ext = tram::paths::lower_suffix(name);
    tram::TempTarget temp(name, ext.empty() ? "" : "." + ext);
    // The library writes the temporary file through a descriptor of ours: nothing in the
    // target's name or folder is taken for a coder, a frame number or a frame list.
    const LibraryFile file = temp.descriptor() >= 0 ? LibraryFile(temp.descriptor(), LibraryFile::Borrowed{})
                                                    : LibraryFile(temp.ok() ? temp.path() : std::string(), true);
    bool ok = file.ok();
    if (!ok) set_error(name, temp.failure().empty() ? "cannot create a file in the target folder" : temp.failure());
    const std::string& out = file.name();
    if (ok) {
        switch (own) {
            case OwnCodec::Digifax:
                ok = write_digifax(out, images, adjoin, ii, exception);
                break;
            case OwnCodec::P7:
                ok = write_p7(out, images, exception);
                break;
            case OwnCodec::Ept:
                ok = write_ept(out, images, ii, exception);
                break;
            case OwnCodec::Fits:
                ok = write_fits(out, images, exception);
                break;
            case OwnCodec::PackedDib:  // ways of reading only
            case OwnCodec::Sgi16:
            case OwnCodec::None:
                ok = write_file(magick, out, images, ii, exception);
                break;
        }
        struct stat st;
        if (ok && (::fstat(file.fd(), &st) != 0 || st.st_size == 0)) ok = false;
        if (!ok) {
            if (const int error = file.write_error(); error != 0) set_error(name, tram::write_failure_text(error));
            // The disk may have room again by now (another conversion gave its space
            // back): a write the library says failed on a nearly full disk is a full disk.
            else if (wrote_on_a_full_disk(exception, name, images))
                set_error(name, "the disk is full");
        } else {
            if (is_tiff_writer(magick)) keep_exif(images, temp.path());
            if (r.row && std::strcmp(r.row->prefix, "CUR") == 0 && !icon_to_cursor(temp.path())) {
                ok = false;
                set_error(name, "cannot be written as a cursor");
            }
            if (ok && !temp.commit()) {
                ok = false;
                set_error(name, temp.failure());
            }
        }
        if (!ok && LastError().empty() && !take_exception(name, exception))
            set_error(name, deadline.expired() ? "time limit exceeded"
                                               : "cannot be written as " + magick +
                                                     (own == OwnCodec::None ? " (" + library_name() + ")" : ""));
        if (!ok) {  // name the target, not the temporary file
            replace_error_text(out, name);
            replace_error_text(temp.path(), name);
        }
    }
    DestroyExceptionInfo(exception);
    DestroyImageInfo(ii);
    DestroyImageList(images);
    return ok ? 1 : 0;
}

bool NamesEachScene(const std::string& name) {
    std::string expanded;
    return expand_scene(name, 0, &expanded);
}

void DestroyImage(Image* image) {
    if (image != nullptr) DestroyImageList(GetFirstImageInList(mk(image)));
}

Image* NextImage(Image* image) { return image ? reinterpret_cast<Image*>(GetNextImageInList(mk(image))) : nullptr; }

Image* AppendImageList(Image* list, Image* more) {
    if (list == nullptr) return more;
    if (more == nullptr) return list;
    ::Image* head = mk(list);
    AppendImageToList(&head, mk(more));
    return reinterpret_cast<Image*>(GetFirstImageInList(head));
}

std::size_t GetImageListLength(const Image* image) { return image ? ::GetImageListLength(mk(image)) : 0; }

void SetImageFileName(Image* image, const std::string& name) {
    if (image) copy_text(mk(image)->filename, sizeof mk(image)->filename, name);
}

void SetImageScene(Image* image, std::size_t scene) {
    if (image) mk(image)->scene = scene;
}

std::size_t ImageColumns(const Image* image) { return image ? mk(image)->columns : 0; }
std::size_t ImageRows(const Image* image) { return image ? mk(image)->rows : 0; }
bool IsJpegStream(const Image* image) { return is_jpeg_stream(mk(image)); }
int ImageOrientation(const Image* image) { return image ? static_cast<int>(mk(image)->orientation) : 0; }

std::size_t ImageBitsPerPixel(const Image* image) {
    if (image == nullptr) return 0;
    const ::Image* p = mk(image);
    if (p->storage_class == PseudoClass && p->colors > 0) {
        std::size_t bits = 1;
        while ((std::size_t{1} << bits) < p->colors && bits < 16) ++bits;
        return bits;
    }
    const std::size_t depth = p->depth ? p->depth : 8;
    std::size_t channels = p->colorspace == GRAYColorspace ? 1 : p->colorspace == CMYKColorspace ? 4 : 3;
    if (p->matte) ++channels;
    return depth * channels;
}

std::size_t ImageColourCount(Image* image) {
    if (image == nullptr) return 0;
    ExceptionInfo* exception = AcquireExceptionInfo();
    const std::size_t colours = GetNumberColors(mk(image), nullptr, exception);
    DestroyExceptionInfo(exception);
    return colours;
}

}  // namespace tmgraph
