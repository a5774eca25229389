// Several pictures into one file, one picture at a time: the file stays open while each is
// decoded (by bands when the library cannot hold it, else through the library), surveyed
// when its writer chooses colours, and written as the file's next picture.
#include <algorithm>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/child_process.h"
#include "common/paths.h"
#include "common/temp_target.h"
#include "strips_parts.h"
#include "tmgraph/strips.h"

namespace tmgraph {
namespace {

using detail::set_error;
using namespace strips;

// The rows of a picture the library decoded, in the band writers' layout: grey or RGB, with
// alpha when it has some, 8 or 16 bits.
class ImageReader final : public Reader {
public:
    ImageReader(::Image* p, ExceptionInfo* exception) : p_(p), exception_(exception) {
        if (p->colorspace == CMYKColorspace) TransformImageColorspace(p, sRGBColorspace);
        grey_ = IsGrayImage(p, exception) != MagickFalse;
        alpha_ = p->matte != MagickFalse && IsOpaqueImage(p, exception) == MagickFalse;
        layout.width = uint32_t(p->columns);
        layout.height = uint32_t(p->rows);
        layout.channels = (grey_ ? 1 : 3) + (alpha_ ? 1 : 0);
        layout.depth = p->depth > 8 ? 16 : 8;
        if (const StringInfo* icc = GetImageProfile(p, "icc"))
            meta.icc.assign(GetStringInfoDatum(icc), GetStringInfoDatum(icc) + GetStringInfoLength(icc));
        if (p->units != UndefinedResolution && p->x_resolution > 0 && p->y_resolution > 0) {
            meta.unit = p->units == PixelsPerCentimeterResolution ? 2 : 1;
            meta.xres = p->x_resolution, meta.yres = p->y_resolution;
        }
    }
    bool read(unsigned char* out, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i, ++y_) {
            const PixelPacket* q = GetVirtualPixels(p_, 0, ssize_t(y_), p_->columns, 1, exception_);
            if (q == nullptr) {
                error = "its pixels cannot be read";
                return false;
            }
            auto* wide = reinterpret_cast<uint16_t*>(out);
            std::size_t k = 0;
            const auto put = [&](Quantum v) {
                if (layout.depth == 16)
                    wide[k++] = static_cast<uint16_t>(v);  // the library keeps 16-bit quantums
                else
                    out[k++] = ScaleQuantumToChar(v);
            };
            for (std::size_t x = 0; x < p_->columns; ++x) {
                put(q[x].red);
                if (!grey_) put(q[x].green), put(q[x].blue);
                if (alpha_) put(Quantum(QuantumRange - q[x].opacity));
            }
            out += layout.row_bytes();
        }
        return true;
    }

private:
    ::Image* p_;
    ExceptionInfo* exception_;
    bool grey_ = false, alpha_ = false;
    uint32_t y_ = 0;
};

void add_warning(std::string* all, const std::string& more) {
    if (!more.empty() && all->find(more) == std::string::npos) *all += (all->empty() ? "" : "; ") + more;
}

std::vector<std::string> several_dropped;

}  // namespace

namespace strips {
// The picture's rows, a band at a time, into the writer (its survey when first); progress
// runs from low to high.
bool pump_rows(Reader& reader, Writer& writer, bool first, const std::string& source, const std::string& target,
               int low, int high, const std::function<void(int)>& progress) {
    const Layout& l = reader.layout;
    const std::size_t bandRows =
        std::clamp<std::size_t>((8u << 20) / std::max<std::size_t>(1, l.row_bytes()), 16, 1024);
    std::vector<unsigned char> band(bandRows * l.row_bytes());
    detail::Deadline deadline;
    for (uint32_t y = 0; y < l.height;) {
        if (deadline.expired()) {
            set_error(source, deadline.why_expired());
            return false;
        }
        const uint32_t rows = uint32_t(std::min<std::size_t>(bandRows, l.height - y));
        if (!reader.read(band.data(), rows)) {
            set_error(source,
                      detail::damaged_text(reader.error.empty() ? "it ends before its last row" : reader.error));
            return false;
        }
        if (first) {
            writer.survey(band.data(), rows);
        } else if (!writer.write(band.data(), rows)) {
            set_error(target, writer.error);
            return false;
        }
        y += rows;
        if (progress) progress(low + int(uint64_t(y) * uint64_t(high - low) / l.height));
        deadline = detail::Deadline();
    }
    return true;
}
}  // namespace strips

StripResult ConvertSeveralByStrips(const std::vector<StripSource>& sources, const StripTarget& target,
                                   const std::function<void(int)>& progress) {
    detail::clear_error();
    detail::clear_warning();
    detail::ensure_session();
    several_dropped.clear();
    const bool dcx = target.format == StripFormat::Dcx, gif = target.format == StripFormat::Gif;
    if ((target.format != StripFormat::Tiff && !dcx && !gif) || sources.empty()) return StripResult::NotApplicable;
    // The file's size, from the headers, says whether its offsets need BigTIFF.
    double bytes = 0;
    std::vector<bool> bands(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        bands[i] = WantsStrips(sources[i].path);
        if (!bands[i]) continue;
        std::unique_ptr<Reader> header = open_reader(sources[i].path, true);
        if (header) bytes += double(header->layout.row_bytes()) * header->layout.height;
    }
    const bool big = bytes > 3.5 * 1024 * 1024 * 1024;

    tram::TempTarget temp(target.path, "");
    if (!temp.ok()) {
        set_error(target.path, temp.failure().empty() ? "cannot create a file in the target folder" : temp.failure());
        return StripResult::Failed;
    }
    std::string error;
    TIFF* tiff = nullptr;
    std::FILE* file = nullptr;
    struct Closer {
        TIFF*& t;
        std::FILE*& f;
        ~Closer() {
            if (t) TIFFCleanup(t);
            if (f) std::fclose(f);
        }
    } closer{tiff, file};
    // DCX: its mark, then a table of page offsets (at most 1023, ended by 0) filled in at the end.
    std::vector<uint32_t> offsets;
    constexpr std::size_t kDcxPages = 1023;
    GifFrames frames;
    frames.delay = target.delay;
    frames.iterations = target.loops;
    if (dcx || gif) {
        const int copy = ::dup(temp.descriptor());
        file = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
        if (!file) {
            if (copy >= 0) ::close(copy);
            set_error(target.path, std::strerror(errno));
            return StripResult::Failed;
        }
        std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    }
    if (dcx) {
        std::vector<unsigned char> head(4 * (kDcxPages + 2), 0);
        const uint32_t mark = 987654321u;
        for (int b = 0; b < 4; ++b) head[std::size_t(b)] = static_cast<unsigned char>(mark >> (8 * b));
        if (std::fwrite(head.data(), 1, head.size(), file) != head.size()) {
            set_error(target.path, std::strerror(errno ? errno : EIO));
            return StripResult::Failed;
        }
    } else if (!gif) {
        tiff = tiff_open(target.path, big ? "w8l" : "wl", temp.descriptor(), &error);
        if (!tiff) {
            set_error(target.path, error);
            return StripResult::Failed;
        }
    }
    StripTarget page = target;
    if (dcx) page.format = StripFormat::Pcx;
    ExceptionInfo* exception = AcquireExceptionInfo();
    std::unique_ptr<ExceptionInfo, ExceptionInfo* (*)(ExceptionInfo*)> exceptionGuard(exception, DestroyExceptionInfo);

    std::vector<std::string> dropped;
    auto drop = [&](const char* what) {
        if (std::find(dropped.begin(), dropped.end(), what) == dropped.end()) dropped.emplace_back(what);
    };
    std::string warnings;
    uint16_t pages = 0;
    // One picture into the file's next directory; reopen gives its rows from the first again.
    auto picture = [&](const std::string& source, Reader& first, const std::function<std::unique_ptr<Reader>()>& reopen,
                       int low, int high) {
        const Layout layout = first.layout;
        const Meta meta = first.meta;
        std::unique_ptr<Writer> writer;
        if (dcx) {
            const long at = std::ftell(file);
            if (offsets.size() == kDcxPages || at < 0 || uint64_t(at) > 0xFFFFFFFFu) {
                set_error(target.path, offsets.size() == kDcxPages
                                           ? "a DCX file holds at most 1023 pages"
                                           : "a DCX file's pages must start within its first 4 GiB");
                return false;
            }
            offsets.push_back(uint32_t(at));
            writer = make_classic_writer(page, file, temp.descriptor());
        } else if (gif) {
            writer = make_gif_frame_writer(page, file, &frames);
        } else {
            writer = make_tiff_page_writer(page, tiff, temp.descriptor(), big);
        }
        if (!writer->begin(layout, meta)) {
            set_error(target.path, writer->error);
            return false;
        }
        // As pages, as the library writes a list (the count is not known before the last).
        if (tiff) {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, pages, uint16_t(0));
        }
        Reader* reader = &first;
        std::unique_ptr<Reader> again;
        const bool survey = writer->surveys();
        const int middle = survey ? (low + high) / 2 : low;
        if (survey) {
            if (!pump_rows(*reader, *writer, true, source, target.path, low, middle, progress)) return false;
            again = reopen();
            if (!again || !again->error.empty() || again->layout.width != layout.width ||
                again->layout.height != layout.height || again->layout.channels != layout.channels) {
                set_error(source, "it cannot be read a second time");
                return false;
            }
            reader = again.get();
        }
        if (!pump_rows(*reader, *writer, false, source, target.path, middle, high, progress)) return false;
        if (!writer->finish()) {
            set_error(target.path, writer->error.empty() ? "cannot finish the file" : writer->error);
            return false;
        }
        ++pages;
        add_warning(&warnings, reader->warning);
        if (!meta.exif.empty() && !writer->keptExif) drop("exif");
        if (!meta.xmp.empty() && !writer->keptXmp) drop("xmp");
        if (!meta.icc.empty() && !writer->keptIcc) drop("icc");
        return true;
    };

    const int count = int(sources.size());
    for (int i = 0; i < count; ++i) {
        const StripSource& source = sources[std::size_t(i)];
        const int low = i * 100 / count, high = (i + 1) * 100 / count;
        if (bands[std::size_t(i)]) {
            const int orientation =
                target.upright && format_of(source.path) == StripFormat::Jpeg ? JpegOrientation(source.path) : 0;
            auto open = [&]() -> std::unique_ptr<Reader> {
                std::unique_ptr<Reader> r = turned(open_reader(source.path), orientation);
                if (r) read_metadata(source.path, r->meta, orientation >= 2);
                return r;
            };
            std::unique_ptr<Reader> reader = open();
            if (reader && reader->error.empty() && !reader->unsupported) {
                if (!picture(source.path, *reader, open, low, high)) return StripResult::Failed;
                continue;
            }
            if (reader && !reader->unsupported) {
                add_warning(&warnings, "left out: " + tram::paths::base_name(source.path) + ": " +
                                           detail::damaged_text(reader->error));
                continue;
            }
        }
        // Small enough for the library: read whole, each frame a directory, let go before the next.
        ImageInfo info;
        GetImageInfo(&info);
        info.filename = source.libraryName.empty() ? source.path : source.libraryName;
        info.keepOrientation = !target.upright;
        std::unique_ptr<Image, void (*)(Image*)> read(ReadImage(&info), &DestroyImage);
        if (!read) {
            // Left out, as the library route leaves out what it cannot read, but said.
            std::string why = LastError().empty() ? source.path + ": the picture cannot be read" : LastError();
            if (why.rfind("Tmgraph: ", 0) == 0) why.erase(0, 9);
            add_warning(&warnings, "left out: " + why);
            continue;
        }
        add_warning(&warnings, LastWarning());
        for (::Image* p = reinterpret_cast<::Image*>(read.get()); p != nullptr; p = p->next) {
            ImageReader reader(p, exception);
            auto reopen = [&]() -> std::unique_ptr<Reader> { return std::make_unique<ImageReader>(p, exception); };
            if (!picture(source.path, reader, reopen, low, high)) return StripResult::Failed;
        }
    }
    if (pages == 0) {
        set_error(target.path, warnings.empty() ? "no picture could be read" : warnings);
        return StripResult::Failed;
    }
    if (dcx) {
        std::vector<unsigned char> table(offsets.size() * 4);
        for (std::size_t i = 0; i < offsets.size(); ++i)
            for (int b = 0; b < 4; ++b)
                table[i * 4 + std::size_t(b)] = static_cast<unsigned char>(offsets[i] >> (8 * b));
        if (std::fflush(file) != 0 || !put_at(temp.descriptor(), 4, table.data(), table.size(), &error)) {
            set_error(target.path, error.empty() ? std::strerror(errno ? errno : EIO) : error);
            return StripResult::Failed;
        }
    }
    if (gif && !end_gif(file)) {
        set_error(target.path, std::strerror(errno ? errno : EIO));
        return StripResult::Failed;
    }
    if (!temp.commit()) {
        set_error(target.path, temp.failure());
        return StripResult::Failed;
    }
    if (!warnings.empty()) detail::set_warning(warnings);
    several_dropped = std::move(dropped);
    return StripResult::Written;
}

const std::vector<std::string>& LastSeveralDropped() { return several_dropped; }

}  // namespace tmgraph
