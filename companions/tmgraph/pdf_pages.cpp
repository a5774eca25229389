#include "pdf_pages.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/paths.h"
#include "common/temp_target.h"
#include "jpeg_header.h"
#include "pdf_writer.h"
#include "strips_parts.h"
#include "tmgraph/pdf_target.h"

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

}  // namespace

pdf::Filter filter_of(int compression) {
    return compression == kNoCompression                 ? pdf::Filter::None
           : compression == kLZWCompression              ? pdf::Filter::Lzw
           : compression == kRunlengthEncodedCompression ? pdf::Filter::RunLength
                                                         : pdf::Filter::Flate;
}

bool write_document(const pdf::Document& doc, const std::string& name) {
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

namespace {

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

namespace {

// What every page of one document shares.
struct Frame {
    pdf::Layout layout;
    double densityX = 0, densityY = 0;  // the resolution fields, per inch; 0: the picture's own
    bool keepOrientation = false;
    bool photos = false;  // a JPEG's decoded pixels go back in as JPEG data
};

Frame frame_of(const ImageInfo& info, bool encapsulated) {
    Frame f;
    f.layout = layout_of(info, encapsulated);
    // The resolution fields are pixels per inch whatever unit the picture's own has.
    if (!info.density.empty()) {
        GeometryInfo g{};
        const MagickStatusType flags = ParseGeometry(info.density.c_str(), &g);
        f.densityX = g.rho;
        f.densityY = (flags & SigmaValue) ? g.sigma : g.rho;
    }
    f.keepOrientation = info.keepOrientation;
    f.photos = filter_of(info.compression) == pdf::Filter::Flate;
    return f;
}

// A photo stays a photo: a JPEG source whose pixels a step changed goes back in as JPEG
// data at the quality it was stored with and its own chroma sampling, as the imaging
// library's writer did; other pictures keep the lossless filter.
void keep_photo(const ::Image* source, pdf::Raster* r) {
    if (LocaleCompare(source->magick, "JPEG") != 0 || r->bits != 8 || r->colours == pdf::Colours::Cmyk) return;
    r->dctQuality = source->quality >= 1 && source->quality <= 100 ? int(source->quality) : 92;
    if (const char* factors = GetImageProperty(source, "jpeg:sampling-factor")) {
        int x = 0, y = 0;
        if (std::sscanf(factors, "%dx%d", &x, &y) == 2) r->dctSamplingX = x, r->dctSamplingY = y;
    }
}

// The page of one picture of the library (or of a JPEG's data). "" or why not, with the
// error's file in *where.
std::string picture_page(const Frame& frame, ::Image* p, Owned& owned, ExceptionInfo* exception, pdf::Page* page,
                         std::string* where) {
    double xdpi = frame.densityX > 0 ? frame.densityX : per_inch(p->x_resolution, p->units);
    double ydpi = frame.densityY > 0 ? frame.densityY : per_inch(p->y_resolution, p->units);
    std::size_t across = p->columns, down = p->rows;
    if (is_jpeg_stream(p)) {
        const std::string path = GetImageArtifact(p, kStreamArtifact);
        const JpegHeader h = ReadJpegHeader(path);
        if (!h.fault.empty()) {
            *where = path;
            return h.fault;
        }
        page->jpeg = pdf::JpegData{path, h.dataLength, h.components, h.adobe};
        page->icc = h.icc;
        page->columns = h.width, page->rows = h.height;
        page->orientation = frame.keepOrientation || h.orientation < 1 ? 1 : h.orientation;
        if (page->orientation >= 5) std::swap(across, down), std::swap(xdpi, ydpi);
    } else {
        ::Image* q = p;
        if (!frame.keepOrientation && p->orientation > TopLeftOrientation && p->orientation <= LeftBottomOrientation) {
            q = AutoOrientImage(p, p->orientation, exception);
            if (q == nullptr) return "the picture cannot be turned upright";
            owned.images.push_back(q);
            if (q->columns != p->columns) std::swap(xdpi, ydpi);
        }
        const ColorspaceType space = q->colorspace;
        if (space != RGBColorspace && space != sRGBColorspace && space != GRAYColorspace && space != CMYKColorspace &&
            space != TransparentColorspace && space != UndefinedColorspace) {
            ::Image* c = CloneImage(q, 0, 0, MagickTrue, exception);
            if (c == nullptr || TransformImageColorspace(c, sRGBColorspace) == MagickFalse) {
                if (c) DestroyImage(c);
                return "the picture's colours cannot be made RGB";
            }
            owned.images.push_back(c);
            q = c;
        }
        page->raster = raster_of(q, exception);
        if (frame.photos) keep_photo(p, &page->raster);
        if (q == p || q->colorspace == p->colorspace)
            if (const StringInfo* icc = GetImageProfile(q, "icc"))
                page->icc.assign(reinterpret_cast<const char*>(GetStringInfoDatum(icc)), GetStringInfoLength(icc));
        page->columns = q->columns, page->rows = q->rows;
        across = q->columns, down = q->rows;
    }
    const double w = double(across) * 72.0 / xdpi, h = double(down) * 72.0 / ydpi;
    return pdf::Place(frame.layout, w, h, page);
}

}  // namespace

bool write_own_pdf(const ImageInfo& info, ::Image* first, bool adjoin, bool encapsulated, const std::string& name) {
    pdf::Document doc;
    doc.filter = filter_of(info.compression);
    doc.title = info.title.empty() ? tram::paths::base_name(name) : info.title;
    const Frame frame = frame_of(info, encapsulated);
    Owned owned;
    ExceptionInfo* exception = AcquireExceptionInfo();
    std::unique_ptr<ExceptionInfo, ExceptionInfo* (*)(ExceptionInfo*)> exceptionGuard(exception, DestroyExceptionInfo);
    for (::Image* p = first; p != nullptr; p = adjoin && !encapsulated ? p->next : nullptr) {
        pdf::Page page;
        std::string where = name;
        if (std::string why = picture_page(frame, p, owned, exception, &page, &where); !why.empty()) {
            set_error(where, why);
            return false;
        }
        doc.pages.push_back(std::move(page));
    }
    return write_document(doc, name);
}

}  // namespace tmgraph::detail

namespace tmgraph {
namespace {

// The band decoder's rows as the PDF writer asks for them: each row once for the colour
// and once more for the alpha, from the top; a second pass opens the source again.
class BandRows {
public:
    BandRows(std::string source, std::function<void(int)> progress)
        : source_(std::move(source)), progress_(std::move(progress)) {}
    bool open(std::string* why) {
        reader_ = strips::open_reader(source_);
        if (!reader_ || reader_->unsupported) {
            *why = "the picture cannot be read by bands";
            return false;
        }
        if (!reader_->error.empty()) {
            *why = detail::damaged_text(reader_->error);
            return false;
        }
        next_ = 0;
        row_.resize(reader_->layout.row_bytes());
        return true;
    }
    strips::Reader& reader() { return *reader_; }
    bool unsupported() const { return !reader_ || reader_->unsupported; }
    bool alpha() const { return reader_->layout.channels == 2 || reader_->layout.channels == 4; }

    bool row(std::size_t y, std::string* colour, std::string* alpha, std::string* why) {
        if (y < next_ && !open(why)) return fail(*why);
        while (next_ <= y) {
            if (!reader_->read(row_.data(), 1)) {
                *why = detail::damaged_text(reader_->error.empty() ? "its rows end early" : reader_->error);
                return fail(*why);
            }
            ++next_;
        }
        if (!reader_->warning.empty()) warning_ = reader_->warning;
        const strips::Layout& l = reader_->layout;
        const int samples = l.channels, bytes = l.depth / 8;
        const int colours = alpha_of(samples) ? samples - 1 : samples;
        const bool swap = bytes == 2 && strips::little_endian();
        std::string* out = colour ? colour : alpha;
        out->clear();
        for (std::size_t x = 0; x < l.width; ++x) {
            const unsigned char* p = row_.data() + x * std::size_t(samples * bytes);
            const int first = colour ? 0 : colours, last = colour ? colours : samples;
            for (int c = first; c < last; ++c)
                for (int b = 0; b < bytes; ++b)
                    out->push_back(static_cast<char>(p[c * bytes + (swap ? bytes - 1 - b : b)]));
        }
        // Progress over both passes when there is alpha.
        const std::size_t rows = l.height * (alpha_of(samples) ? 2 : 1), done = y + (colour ? 0 : l.height) + 1;
        if (progress_ && done % 256 == 0) progress_(int(done * 100 / rows));
        return true;
    }
    const std::string& warning() const { return warning_; }
    // Why the rows stopped, "" when they did not: the source's fault, not the target's.
    const std::string& failure() const { return failure_; }

private:
    static bool alpha_of(int channels) { return channels == 2 || channels == 4; }
    bool fail(const std::string& why) {
        failure_ = why;
        return false;
    }
    std::string source_;
    std::function<void(int)> progress_;
    std::unique_ptr<strips::Reader> reader_;
    std::vector<unsigned char> row_;
    std::size_t next_ = 0;
    std::string warning_, failure_;
};

pdf::Layout layout_of(const PdfTarget& target) {
    pdf::Layout layout;
    layout.pageW = target.pageWidth, layout.pageH = target.pageHeight;
    layout.offsetX = target.offsetX, layout.offsetY = target.offsetY;
    layout.centre = target.centre, layout.box = target.encapsulated;
    return layout;
}

// The page of a picture read by bands: its rows come from *rows while the page is written.
StripResult band_page(const std::string& source, const PdfTarget& target, const std::function<void(int)>& progress,
                      std::shared_ptr<BandRows>* kept, pdf::Page* page) {
    auto rows = std::make_shared<BandRows>(source, progress);
    std::string why;
    if (!rows->open(&why)) {
        if (rows->unsupported()) return StripResult::NotApplicable;
        detail::set_error(source, why);
        return StripResult::Failed;
    }
    if (rows->unsupported()) return StripResult::NotApplicable;
    const strips::Layout l = rows->reader().layout;
    const strips::Meta m = rows->reader().meta;
    if (l.width == 0 || l.height == 0) {
        detail::set_error(source, detail::damaged_text("it has no rows"));
        return StripResult::Failed;
    }
    page->columns = l.width, page->rows = l.height;
    page->icc.assign(m.icc.begin(), m.icc.end());
    page->raster.colours = l.channels <= 2 ? pdf::Colours::Grey : pdf::Colours::Rgb;
    page->raster.bits = l.depth;
    page->raster.alpha = rows->alpha();
    page->raster.row = [rows](std::size_t y, std::string* colour, std::string* alpha, std::string* failure) {
        return rows->row(y, colour, alpha, failure);
    };
    const double perUnit = m.unit == 1 ? 1.0 : m.unit == 2 ? 2.54 : 0.0;
    const double xdpi = target.densityX > 0 ? target.densityX : perUnit > 0 && m.xres > 0 ? m.xres * perUnit : 72.0;
    const double ydpi = target.densityY > 0 ? target.densityY : perUnit > 0 && m.yres > 0 ? m.yres * perUnit : 72.0;
    if (std::string misfit = pdf::Place(layout_of(target), l.width * 72.0 / xdpi, l.height * 72.0 / ydpi, page);
        !misfit.empty()) {
        detail::set_error(target.path, misfit);
        return StripResult::Failed;
    }
    *kept = std::move(rows);
    return StripResult::Written;
}

void add_warning(std::string* all, const std::string& more) {
    if (!more.empty() && all->find(more) == std::string::npos) *all += (all->empty() ? "" : "; ") + more;
}

// Bands cannot be turned: the user is told that the picture is as the camera stored it.
std::string unturned_warning(const std::string& source, const PdfTarget& target) {
    const int orientation = JpegOrientation(source);
    if (orientation <= 1 || target.keepOrientation) return "";
    return tram::paths::base_name(source) + " written as stored, not turned upright (EXIF orientation " +
           std::to_string(orientation) + "): the picture is too large to be turned";
}

}  // namespace

StripResult WritePdfFromBands(const std::string& source, const PdfTarget& target,
                              const std::function<void(int)>& progress) {
    detail::clear_error();
    detail::clear_warning();
    detail::ensure_session();
    std::shared_ptr<BandRows> rows;
    pdf::Document doc;
    doc.filter = detail::filter_of(target.compression);
    doc.title = target.title.empty() ? tram::paths::base_name(target.path) : target.title;
    pdf::Page page;
    if (const StripResult r = band_page(source, target, progress, &rows, &page); r != StripResult::Written) return r;
    doc.pages.push_back(std::move(page));
    if (!detail::write_document(doc, target.path)) {
        if (!rows->failure().empty()) detail::set_error(source, rows->failure());
        return StripResult::Failed;
    }
    std::string warning = rows->warning();
    add_warning(&warning, unturned_warning(source, target));
    if (!warning.empty()) detail::set_warning(warning);
    return StripResult::Written;
}

StripResult WritePdfDocument(const std::vector<StripSource>& sources, const PdfTarget& target,
                             const std::function<void(int)>& progress) {
    detail::clear_error();
    detail::clear_warning();
    detail::ensure_session();
    tram::TempTarget temp(target.path, ".pdf");
    if (!temp.ok() || temp.descriptor() < 0) {
        detail::set_error(target.path,
                          temp.failure().empty() ? "cannot create a file in the target folder" : temp.failure());
        return StripResult::Failed;
    }
    const pdf::Filter filter = detail::filter_of(target.compression);
    pdf::Writer writer(temp.descriptor(), target.title.empty() ? tram::paths::base_name(target.path) : target.title,
                       filter);
    detail::Frame frame;
    frame.layout = layout_of(target);
    frame.densityX = target.densityX, frame.densityY = target.densityY;
    frame.keepOrientation = target.keepOrientation;
    frame.photos = filter == pdf::Filter::Flate;
    ExceptionInfo* exception = AcquireExceptionInfo();
    std::unique_ptr<ExceptionInfo, ExceptionInfo* (*)(ExceptionInfo*)> exceptionGuard(exception, DestroyExceptionInfo);
    std::string warnings;
    std::size_t pages = 0;
    const auto fail = [&](const std::string& where, const std::string& why) {
        if (!why.empty()) detail::set_error(where, why);
        return StripResult::Failed;
    };
    // One picture at a time: read, written as its page, let go before the next is read.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const StripSource& source = sources[i];
        const auto share = [&, i](int percent) {
            if (progress) progress(int((i * 100 + std::size_t(percent)) / sources.size()));
        };
        // A sound JPEG goes in as its data whatever its size: the library reads only its header.
        const bool asData = frame.photos && ReadJpegHeader(source.path).fault.empty();
        if (!asData && WantsStrips(source.path)) {
            std::shared_ptr<BandRows> rows;
            pdf::Page page;
            const StripResult r = band_page(source.path, target, share, &rows, &page);
            if (r == StripResult::Failed) return StripResult::Failed;
            if (r == StripResult::Written) {
                if (std::string why = writer.add(page); !why.empty())
                    return rows->failure().empty() ? fail(target.path, why) : fail(source.path, why);
                ++pages;
                add_warning(&warnings, rows->warning());
                add_warning(&warnings, unturned_warning(source.path, target));
                continue;
            }
        }
        ImageInfo info;
        GetImageInfo(&info);
        info.filename = source.libraryName.empty() ? source.path : source.libraryName;
        info.jpegAsStream = frame.photos;
        info.keepOrientation = target.keepOrientation;
        std::unique_ptr<Image, void (*)(Image*)> read(ReadImage(&info), &DestroyImage);
        if (!read) {
            // Left out, as the library route leaves out what it cannot read, but said.
            std::string why = LastError().empty() ? source.path + ": the picture cannot be read" : LastError();
            if (why.rfind("Tmgraph: ", 0) == 0) why.erase(0, 9);
            add_warning(&warnings, "left out: " + why);
            share(100);
            continue;
        }
        add_warning(&warnings, LastWarning());
        detail::Owned owned;
        for (::Image* p = reinterpret_cast<::Image*>(read.get()); p != nullptr; p = p->next) {
            pdf::Page page;
            std::string where = source.path;
            if (std::string why = detail::picture_page(frame, p, owned, exception, &page, &where); !why.empty())
                return fail(where, why);
            if (std::string why = writer.add(page); !why.empty()) return fail(target.path, why);
            ++pages;
        }
        share(100);
    }
    if (pages == 0) return fail(target.path, warnings);
    if (std::string why = writer.finish(); !why.empty()) return fail(target.path, why);
    if (!temp.commit()) return fail(target.path, temp.failure());
    if (!warnings.empty()) detail::set_warning(warnings);
    return StripResult::Written;
}

}  // namespace tmgraph
