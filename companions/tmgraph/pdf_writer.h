#pragma once
// Our own PDF writer: pages that each show one picture, either a JPEG file's data as it is
// (DCTDecode, nothing decoded) or rows of pixels compressed with Flate. Nothing here knows
// the imaging library: pictures come as files or as a row source.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tmgraph::pdf {

enum class Colours { Grey, Rgb, Cmyk };

// A JPEG file whose first dataLength bytes go into the document unchanged.
struct JpegData {
    std::string path;
    std::uint64_t dataLength = 0;
    int components = 3;
    bool inverted = false;  // Adobe's CMYK: 0 is full ink
};

// Pixels handed row by row, top first: colour samples interleaved, big-endian for 16 bits,
// 1-bit rows packed from the high bit; the alpha row (when alpha) of the same bits (8 or
// 16). A false return stops the writer with that reason.
struct Raster {
    Colours colours = Colours::Rgb;
    int bits = 8;  // 1 (grey only), 8 or 16
    bool alpha = false;
    // A photo: 8-bit grey or RGB colour rows encoded as JPEG (DCTDecode) at this quality
    // (1..100) instead of the document's filter; the alpha keeps the document's filter.
    int dctQuality = 0;
    // The luma's sampling factors (1 or 2 across and down, 2 2 for 4:2:0); 0: as the quality suits.
    int dctSamplingX = 0, dctSamplingY = 0;
    std::function<bool(std::size_t row, std::string* colour, std::string* alpha, std::string* why)> row;
};

enum class Filter { Flate, Lzw, RunLength, None };

struct Page {
    double width = 0, height = 0;  // as the page is seen, in points
    // The picture's box as seen on the page: lower left corner and size, in points.
    double x = 0, y = 0, w = 0, h = 0;
    // How the stored picture is turned to be seen (EXIF 1..8): 3, 6 and 8 turn the page
    // (/Rotate), the mirrored ones are drawn through a matrix; the pixels stay as stored.
    int orientation = 1;
    std::size_t columns = 0, rows = 0;  // the stored picture's pixels
    std::optional<JpegData> jpeg;       // else raster
    Raster raster;
    std::string icc;  // the picture's colour profile, used when it is of the picture's colours
};

struct Document {
    std::string title;  // UTF-8; "" for none
    Filter filter = Filter::Flate;
    std::vector<Page> pages;
};

// Writes the whole document to fd (at its current position). "" when done, else why not.
std::string Write(int fd, const Document& document);

// The same page by page, for pages whose pictures are read only when their turn comes: each
// page is written whole by add, the page tree and the cross-reference table by finish.
// After a failure ("" when done, else why not) the file is of no use.
class Writer {
public:
    Writer(int fd, const std::string& title, Filter filter);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    std::string add(const Page& page);
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Where a picture of w x h points goes on a page. pageW/pageH 0: the page is the picture's
// box widened by the offset; otherwise the page turns with the picture (landscape pictures
// on landscape pages), and the picture is centred (shrunk to fit when larger) or put at the
// offset from the lower left corner. An offset that puts it past the page: the reason.
struct Layout {
    double pageW = 0, pageH = 0;  // the page format as named (0 0: none)
    double offsetX = 0, offsetY = 0;
    bool centre = false;
    bool box = false;  // encapsulated: the page is the picture's box
};
std::string Place(const Layout& layout, double w, double h, Page* page);

}  // namespace tmgraph::pdf
