// Pictures turned upright by their EXIF orientation while they go band by band: the
// library route turns them too, and a target that cannot say how to show them (most
// classic formats) would otherwise keep them on their side.
#include <algorithm>

#include "common/child_process.h"
#include "strips_parts.h"

namespace tmgraph::strips {
namespace {

class TurnedReader final : public Reader {
public:
    TurnedReader(std::unique_ptr<Reader> inner, int orientation)
        : inner_(std::move(inner)), o_(orientation), in_(inner_->layout) {
        meta = inner_->meta;
        layout = in_;
        if (o_ >= 5) {
            layout.width = in_.height;
            layout.height = in_.width;
            std::swap(meta.xres, meta.yres);
        }
        pixel_ = std::size_t(in_.channels) * std::size_t(in_.depth / 8);
    }
    bool read(unsigned char* out, uint32_t count) override {
        if (o_ == 2) {
            if (!inner_->read(out, count)) return fail();
            for (uint32_t i = 0; i < count; ++i) mirror(out + i * layout.row_bytes());
            return true;
        }
        if (!rows_ && !copy()) return false;
        const std::size_t rowBytes = layout.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            unsigned char* row = out + i * rowBytes;
            if (o_ == 3 || o_ == 4) {
                if (!rows_->get(in_.height - 1 - next_, row, &error)) return false;
                if (o_ == 3) mirror(row);
                continue;
            }
            if (next_ >= bandStart_ + bandRows_ && !load_band()) return false;
            std::memcpy(row, band_.data() + std::size_t(next_ - bandStart_) * rowBytes, rowBytes);
        }
        return true;
    }

private:
    bool stopped() {
        if (!tram::child_stop_requested()) return false;
        error = "stopped";
        return true;
    }
    bool fail() {
        error = inner_->error;
        warning = inner_->warning;
        return false;
    }
    void mirror(unsigned char* row) const {
        for (uint32_t a = 0, b = layout.width - 1; a < b; ++a, --b)
            std::swap_ranges(row + a * pixel_, row + (a + 1) * pixel_, row + b * pixel_);
    }
    // Every row of the source into the work folder, once.
    bool copy() {
        rows_ = std::make_unique<RowFile>();
        if (!rows_->open(in_.row_bytes(), in_.height, &error)) return false;
        const uint32_t step = std::max<uint32_t>(1, uint32_t((8u << 20) / std::max<std::size_t>(1, in_.row_bytes())));
        std::vector<unsigned char> band(std::size_t(std::min(step, in_.height)) * in_.row_bytes());
        for (uint32_t y = 0; y < in_.height; y += step) {
            if (stopped()) return false;
            const uint32_t n = std::min(step, in_.height - y);
            if (!inner_->read(band.data(), n)) return fail();
            for (uint32_t i = 0; i < n; ++i)
                if (!rows_->put(y + i, band.data() + i * in_.row_bytes(), &error)) return false;
        }
        warning = inner_->warning;
        inner_.reset();  // its decoder's memory goes before the turning begins
        return true;
    }
    // Output rows from next_ on: each a column of the source, so every source row gives a
    // piece of each.
    bool load_band() {
        if (stopped()) return false;
        const std::size_t rowBytes = layout.row_bytes();
        bandStart_ = next_;
        bandRows_ = std::min<uint32_t>(std::max<std::size_t>(1, (8u << 20) / rowBytes), layout.height - next_);
        band_.resize(std::size_t(bandRows_) * rowBytes);
        // Output row j shows column c(j): j itself for 5 and 6, counted from the right for 7 and 8.
        const bool fromLeft = o_ == 5 || o_ == 6;
        const uint32_t first = fromLeft ? bandStart_ : in_.width - bandStart_ - bandRows_;
        // Source row y lands at x = y for 5 and 8, at the mirrored place for 6 and 7.
        const bool down = o_ == 5 || o_ == 8;
        std::vector<unsigned char> piece(std::size_t(bandRows_) * pixel_);
        for (uint32_t y = 0; y < in_.height; ++y) {
            if (!rows_->get(y, std::size_t(first) * pixel_, piece.size(), piece.data(), &error)) return false;
            const std::size_t x = down ? y : in_.height - 1 - y;
            for (uint32_t j = 0; j < bandRows_; ++j) {
                const uint32_t column = fromLeft ? bandStart_ + j : in_.width - 1 - (bandStart_ + j);
                std::memcpy(band_.data() + std::size_t(j) * rowBytes + x * pixel_,
                            piece.data() + std::size_t(column - first) * pixel_, pixel_);
            }
        }
        return true;
    }
    std::unique_ptr<Reader> inner_;
    int o_;
    Layout in_;
    std::size_t pixel_ = 3;
    std::unique_ptr<RowFile> rows_;
    std::vector<unsigned char> band_;
    uint32_t next_ = 0, bandStart_ = 0, bandRows_ = 0;
};

}  // namespace

std::unique_ptr<Reader> turned(std::unique_ptr<Reader> reader, int orientation) {
    if (!reader || orientation < 2 || orientation > 8 || !reader->error.empty() || reader->unsupported) return reader;
    return std::make_unique<TurnedReader>(std::move(reader), orientation);
}

}  // namespace tmgraph::strips
