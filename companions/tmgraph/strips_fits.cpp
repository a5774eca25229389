// FITS of a picture too big for the imaging library, through CFITSIO band by band: the
// header the library route writes (8 bits a sample, 16 unsigned for deeper pictures, one
// plane for grey and three for colour, rows bottom-up, DATAMIN and DATAMAX the full range),
// each band's rows written at their place in every plane of a file on disk.
#include <fitsio.h>

#include <cstdio>

#include "codecs.h"
#include "common/temp_target.h"
#include "strips_parts.h"

namespace tmgraph {
namespace {

using detail::set_error;
using namespace strips;

class FitsWriter final : public Writer {
public:
    explicit FitsWriter(std::string path) : path_(std::move(path)) {}
    ~FitsWriter() override {
        int ignored = 0;
        if (f_) fits_close_file(f_, &ignored);
    }
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        return true;
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        if (!f_ && !create()) return false;
        const std::size_t rowBytes = layout_.row_bytes();
        const bool wide = layout_.depth == 16;
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            const unsigned char* row = rows + i * rowBytes;
            for (int p = 0; p < planes_; ++p) {
                for (uint32_t x = 0; x < layout_.width; ++x) {
                    const std::size_t at = std::size_t(x) * layout_.channels + std::size_t(p);
                    if (wide)
                        wide_[x] = reinterpret_cast<const uint16_t*>(row)[at];
                    else
                        narrow_[x] = row[at];
                }
                long first[3] = {1, long(layout_.height - next_), p + 1};
                void* pixels = wide ? static_cast<void*>(wide_.data()) : static_cast<void*>(narrow_.data());
                if (fits_write_pix(f_, wide ? TUSHORT : TBYTE, first, LONGLONG(layout_.width), pixels, &status_) != 0)
                    return failed();
            }
        }
        return true;
    }
    bool finish() override {
        if (!f_ && !create()) return false;
        fits_close_file(f_, &status_);
        f_ = nullptr;
        return status_ == 0 || failed();
    }

private:
    bool create() {
        const bool wide = layout_.depth == 16;
        // Grey as stored is one plane; colour rows of grey content stay three, as the library writes them.
        const bool grey = layout_.channels <= 2;
        planes_ = grey ? 1 : 3;
        long axes[3] = {long(layout_.width), long(layout_.height), 3};
        double high = wide ? 65535.0 : 255.0, low = 0;
        const std::string history = std::string("Created by Tramorine with ") + detail::cfitsio_name();
        fits_create_file(&f_, path_.c_str(), &status_);
        fits_create_img(f_, wide ? USHORT_IMG : BYTE_IMG, grey ? 2 : 3, axes, &status_);
        fits_write_key(f_, TDOUBLE, "DATAMIN", &low, "minimum pixel value", &status_);
        fits_write_key(f_, TDOUBLE, "DATAMAX", &high, "maximum pixel value", &status_);
        fits_write_history(f_, history.c_str(), &status_);
        if (wide)
            wide_.resize(layout_.width);
        else
            narrow_.resize(layout_.width);
        return status_ == 0 || failed();
    }
    bool failed() {
        if (error.empty()) error = detail::cfitsio_reason(status_);
        return false;
    }
    std::string path_;
    fitsfile* f_ = nullptr;
    int status_ = 0;
    Layout layout_;
    int planes_ = 1;
    uint32_t next_ = 0;
    std::vector<uint16_t> wide_;
    std::vector<unsigned char> narrow_;
};

}  // namespace

StripResult ConvertFitsByStrips(const std::string& source, const StripTarget& target,
                                const std::function<void(int)>& progress, std::vector<std::string>* dropped) {
    const int orientation = target.upright && format_of(source) == StripFormat::Jpeg ? JpegOrientation(source) : 0;
    std::unique_ptr<Reader> reader = turned(open_reader(source), orientation);
    if (!reader || reader->unsupported) return StripResult::NotApplicable;
    if (!reader->error.empty() || reader->layout.width == 0) {
        set_error(source, detail::damaged_text(reader->error.empty() ? "it has no rows" : reader->error));
        return StripResult::Failed;
    }
    const Layout layout = reader->layout;
    read_metadata(source, reader->meta, orientation >= 2);
    const Meta meta = reader->meta;

    // CFITSIO makes its file by name: the temporary one, in a private folder beside the target.
    tram::TempTarget temp(target.path, "picture.fits", true);
    if (!temp.ok() || std::remove(temp.path().c_str()) != 0) {
        set_error(target.path, temp.failure().empty() ? "cannot create a file in the target folder" : temp.failure());
        return StripResult::Failed;
    }
    FitsWriter writer(temp.path());
    writer.begin(layout, meta);
    if (!pump_rows(*reader, writer, false, source, target.path, 0, 100, progress)) return StripResult::Failed;
    if (!writer.finish()) {
        set_error(target.path, writer.error);
        return StripResult::Failed;
    }
    if (!temp.commit()) {
        set_error(target.path, temp.failure());
        return StripResult::Failed;
    }
    if (!reader->warning.empty()) detail::set_warning(reader->warning);
    // FITS holds none of the camera's blocks.
    if (!meta.exif.empty()) dropped->push_back("exif");
    if (!meta.xmp.empty()) dropped->push_back("xmp");
    if (!meta.icc.empty()) dropped->push_back("icc");
    return StripResult::Written;
}

}  // namespace tmgraph
