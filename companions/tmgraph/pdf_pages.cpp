#include "pdf_pages.h"

#include <cmath>
#include <memory>
#include <vector>

#include "common/paths.h"
#include "common/temp_target.h"
#include "jpeg_header.h"
#include "pdf_writer.h"

namespace tmgraph::detail {
namespace {

constexpr const char* kStreamArtifact = "tmgraph:jpeg-stream";

// Pixels per inch as the page sizes a picture: a resolution without a unit is only an
// aspect ratio, so such pictures are 72 per inch, as those without any.
double per_inch(double resolution, ResolutionType units) {
    if (resolution <= 0 || units == UndefinedResolution) return 72.0;
    return units == PixelsPerCentimeterResolution ? resolution * 2.54 : resolution;
}

struct Owned {
    std::vector<::Image*> images;
    ~Owned() {
        for (::Image* p : images) DestroyImage(p);
    }
};

// 16-bit samples: the library keeps 16-bit quantums (Q16).
uint16_t sample16(Quantum q) { return static_cast<uint16_t>(q); }

// The row source of one decoded picture, for the writer.
pdf::Raster raster_of(::Image* p, ExceptionInfo* exception) {
    pdf::Raster r;
    const bool cmyk = p->colorspace == CMYKColorspace;
    const bool grey = !cmyk && IsGrayImage(p, exception) != MagickFalse;
    r.colours = cmyk ? pdf::Colours::Cmyk : grey ? pdf::Colours::Grey : pdf::Colours::Rgb;
    r.alpha = p->matte != MagickFalse && IsOpaqueImage(p, exception) == MagickFalse;
    const bool bilevel = grey && !r.alpha && IsMonochromeImage(p, exception) != MagickFalse;
    r.bits = bilevel ? 1 : p->depth > 8 ? 16 : 8;
    const int bits = r.bits;
    const pdf::Colours colours = r.colours;
    r.row = [p, exception, bits, colours](std::size_t y, std::string* colour, std::string* alpha, std::string* why) {
        const PixelPacket* q = GetVirtualPixels(p, 0, static_cast<ssize_t>(y), p->columns, 1, exception);
        const IndexPacket* black = colours == pdf::Colours::Cmyk ? GetVirtualIndexQueue(p) : nullptr;
        if (q == nullptr || (colours == pdf::Colours::Cmyk && black == nullptr)) {
            *why = "the picture's pixels cannot be read";
            return false;
        }
        const auto put = [bits](std::string* out, Quantum v) {
            if (bits == 16) {
                const uint16_t s = sample16(v);
                out->push_back(static_cast<char>(s >> 8));
                out->push_back(static_cast<char>(s & 0xFF));
            } else {
                out->push_back(static_cast<char>(ScaleQuantumToChar(v)));
            }
        };
        if (colour) {
            colour->clear();
            if (bits == 1) {
                colour->assign((p->columns + 7) / 8, '\0');
                for (std::size_t x = 0; x < p->columns; ++x)
                    if (q[x].red > QuantumRange / 2)
                        (*colour)[x / 8] = static_cast<char>((*colour)[x / 8] | (0x80 >> (x % 8)));
            } else {
                for (std::size_t x = 0; x < p->columns; ++x) {
                    if (colours == pdf::Colours::Grey) {
                        put(colour, q[x].red);
                    } else {
                        put(colour, q[x].red);
                        put(colour, q[x].green);
                        put(colour, q[x].blue);
                        if (colours == pdf::Colours::Cmyk) put(colour, black[x]);
                    }
                }
            }
        }
        if (alpha) {
            alpha->clear();
            const int alphaBits = bits == 16 ? 16 : 8;
            for (std::size_t x = 0; x < p->columns; ++x) {
                const Quantum a = static_cast<Quantum>(QuantumRange - q[x].opacity);
                if (alphaBits == 16) {
                    const uint16_t s = sample16(a);
                    alpha->push_back(static_cast<char>(s >> 8));
                    alpha->push_back(static_cast<char>(s & 0xFF));
                } else {
                    alpha->push_back(static_cast<char>(ScaleQuantumToChar(a)));
                }
            }
        }
        return true;
    };
    return r;
}

pdf::Layout layout_of(const ImageInfo& info, bool encapsulated) {
    pdf::Layout l;
    l.box = encapsulated;
    l.centre = info.centreOnPage;
    if (info.page.empty()) return l;
    RectangleInfo page{};
    const MagickStatusType flags = ParseAbsoluteGeometry(info.page.c_str(), &page);
    if ((flags & WidthValue) && (flags & HeightValue)) l.pageW = double(page.width), l.pageH = double(page.height);
    l.offsetX = double(page.x), l.offsetY = double(page.y);
    return l;
}

}  // namespace

::Image* jpeg_stream_picture(const std::string& path) {
    const JpegHeader h = ReadJpegHeader(path);
    if (!h.fault.empty()) return nullptr;
    ::Image* p = AcquireImage(nullptr);
    if (p == nullptr) return nullptr;
    p->columns = h.width;
    p->rows = h.height;
    CopyMagickString(p->filename, path.c_str(), MaxTextExtent);
    CopyMagickString(p->magick_filename, path.c_str(), MaxTextExtent);
    CopyMagickString(p->magick, "JPEG", MaxTextExtent);
    p->colorspace = h.components == 1 ? GRAYColorspace : h.components == 4 ? CMYKColorspace : sRGBColorspace;
    p->units = h.units == 1   ? PixelsPerInchResolution
               : h.units == 2 ? PixelsPerCentimeterResolution
                              : UndefinedResolution;
    p->x_resolution = h.xResolution;
    p->y_resolution = h.yResolution;
    p->orientation = h.orientation >= 1 ? static_cast<OrientationType>(h.orientation) : UndefinedOrientation;
    p->depth = 8;
    SetImageArtifact(p, kStreamArtifact, path.c_str());
    return p;
}

bool is_jpeg_stream(const ::Image* image) {
    return image != nullptr && GetImageArtifact(image, kStreamArtifact) != nullptr;
}

bool own_pdf_serves(const ImageInfo& info) {
    const int c = info.compression;
    return c == kUndefinedCompression || c == kZipCompression || c == kNoCompression || c == kLZWCompression ||
           c == kRunlengthEncodedCompression;
}

bool write_own_pdf(const ImageInfo& info, ::Image* first, bool adjoin, bool encapsulated, const std::string& name) {
    pdf::Document doc;
    doc.filter = info.compression == kNoCompression                 ? pdf::Filter::None
                 : info.compression == kLZWCompression              ? pdf::Filter::Lzw
                 : info.compression == kRunlengthEncodedCompression ? pdf::Filter::RunLength
                                                                    : pdf::Filter::Flate;
    doc.title = info.title.empty() ? tram::paths::base_name(name) : info.title;
    const pdf::Layout layout = layout_of(info, encapsulated);
    // The resolution fields are pixels per inch whatever unit the picture's own has.
    double densityX = 0, densityY = 0;
    if (!info.density.empty()) {
        GeometryInfo g{};
        const MagickStatusType flags = ParseGeometry(info.density.c_str(), &g);
        densityX = g.rho;
        densityY = (flags & SigmaValue) ? g.sigma : g.rho;
    }
    Owned owned;
    ExceptionInfo* exception = AcquireExceptionInfo();
    std::unique_ptr<ExceptionInfo, ExceptionInfo* (*)(ExceptionInfo*)> exceptionGuard(exception, DestroyExceptionInfo);
    for (::Image* p = first; p != nullptr; p = adjoin && !encapsulated ? p->next : nullptr) {
        pdf::Page page;
        double xdpi = densityX > 0 ? densityX : per_inch(p->x_resolution, p->units);
        double ydpi = densityY > 0 ? densityY : per_inch(p->y_resolution, p->units);
        std::size_t across = p->columns, down = p->rows;
        if (is_jpeg_stream(p)) {
            const std::string path = GetImageArtifact(p, kStreamArtifact);
            const JpegHeader h = ReadJpegHeader(path);
            if (!h.fault.empty()) {
                set_error(path, h.fault);
                return false;
            }
            page.jpeg = pdf::JpegData{path, h.dataLength, h.components, h.adobe};
            page.icc = h.icc;
            page.columns = h.width, page.rows = h.height;
            page.orientation = info.keepOrientation || h.orientation < 1 ? 1 : h.orientation;
            if (page.orientation >= 5) std::swap(across, down), std::swap(xdpi, ydpi);
        } else {
            ::Image* q = p;
            if (!info.keepOrientation && p->orientation > TopLeftOrientation &&
                p->orientation <= LeftBottomOrientation) {
                q = AutoOrientImage(p, p->orientation, exception);
                if (q == nullptr) {
                    set_error(name, "the picture cannot be turned upright");
                    return false;
                }
                owned.images.push_back(q);
                if (q->columns != p->columns) std::swap(xdpi, ydpi);
            }
            const ColorspaceType space = q->colorspace;
            if (space != RGBColorspace && space != sRGBColorspace && space != GRAYColorspace &&
                space != CMYKColorspace && space != TransparentColorspace && space != UndefinedColorspace) {
                ::Image* c = CloneImage(q, 0, 0, MagickTrue, exception);
                if (c == nullptr || TransformImageColorspace(c, sRGBColorspace) == MagickFalse) {
                    if (c) DestroyImage(c);
                    set_error(name, "the picture's colours cannot be made RGB");
                    return false;
                }
                owned.images.push_back(c);
                q = c;
            }
            page.raster = raster_of(q, exception);
            if (q == p || q->colorspace == p->colorspace)
                if (const StringInfo* icc = GetImageProfile(q, "icc"))
                    page.icc.assign(reinterpret_cast<const char*>(GetStringInfoDatum(icc)), GetStringInfoLength(icc));
            page.columns = q->columns, page.rows = q->rows;
            across = q->columns, down = q->rows;
        }
        const double w = double(across) * 72.0 / xdpi, h = double(down) * 72.0 / ydpi;
        if (std::string why = pdf::Place(layout, w, h, &page); !why.empty()) {
            set_error(name, why);
            return false;
        }
        doc.pages.push_back(std::move(page));
    }
    tram::TempTarget temp(name, ".pdf");
    if (!temp.ok() || temp.descriptor() < 0) {
        set_error(name, temp.failure().empty() ? "cannot create a file in the target folder" : temp.failure());
        return false;
    }
    if (std::string why = pdf::Write(temp.descriptor(), doc); !why.empty()) {
        set_error(name, why);
        return false;
    }
    if (!temp.commit()) {
        set_error(name, temp.failure());
        return false;
    }
    return true;
}

}  // namespace tmgraph::detail
