// MIFF, the imaging library's own format, uncompressed: a text header, then each row's
// samples as they come (red, green, blue or grey, then alpha; 16-bit ones most significant
// byte first, as the library reads a file that names no byte order).
#include <cerrno>
#include <cstring>

#include "strips_parts.h"

namespace tmgraph::strips {
namespace {

class MiffWriter final : public Writer {
public:
    explicit MiffWriter(std::FILE* file) : file_(file) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        const bool alpha = in.channels == 2 || in.channels == 4;
        std::string h = "id=ImageMagick  version=1.0\nclass=DirectClass  colors=0  matte=";
        h += alpha ? "True" : "False";
        h += "\ncolumns=" + std::to_string(in.width) + "  rows=" + std::to_string(in.height) +
             "  depth=" + std::to_string(in.depth) + "\ncolorspace=" + (in.channels <= 2 ? "Gray" : "sRGB") +
             "\ncompression=None\n\f\n:\x1a";
        row_.resize(in.row_bytes());
        return out(h.data(), h.size());
    }
    bool write(const unsigned char* rows, uint32_t count) override {
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* row = rows + i * rowBytes;
            if (layout_.depth == 16 && little_endian()) {
                for (std::size_t k = 0; k + 1 < rowBytes; k += 2) {
                    row_[k] = row[k + 1];
                    row_[k + 1] = row[k];
                }
                row = row_.data();
            }
            if (!out(row, rowBytes)) return false;
        }
        return true;
    }
    bool finish() override {
        if (std::fflush(file_) == 0) return true;
        error = std::strerror(errno ? errno : EIO);
        return false;
    }

private:
    bool out(const void* data, std::size_t size) {
        if (size == 0 || std::fwrite(data, 1, size, file_) == size) return true;
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    std::FILE* file_;
    Layout layout_;
    std::vector<unsigned char> row_;
};

}  // namespace

std::unique_ptr<Writer> make_miff_writer(std::FILE* file) { return std::make_unique<MiffWriter>(file); }

}  // namespace tmgraph::strips
