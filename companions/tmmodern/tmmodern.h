#pragma once
// libTmmodern.so: today's picture formats (WebP, HEIC/HEIF, AVIF, JPEG XL) through their own
// libraries, camera raw files through Tmraw, and the work file that hands a picture to and
// from the imaging library. Calls take and give a Picture; every writer writes through a
// temporary name (no partial target on failure) and says what the target could not hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tmmodern {

// What travels with the pixels. exif begins with its TIFF header ("II*\0" or "MM\0*"),
// without the "Exif\0\0" of a JPEG segment; icc is a whole ICC profile; xmp is the packet.
struct Metadata {
    std::string exif, icc, xmp;
};

// One image of a picture: width * height * channels samples, rows top to bottom, 8-bit
// samples one byte each, 16-bit samples as native-endian uint16_t.
struct Frame {
    std::vector<unsigned char> samples;
    int delayMs = 0;  // how long an animation shows it
};

struct Picture {
    int width = 0, height = 0;
    int bits = 8;        // per sample: 8 or 16
    bool alpha = false;  // RGBA, else RGB
    int loops = 0;       // of an animation: 0 forever
    std::vector<Frame> frames;
    Metadata metadata;

    int channels() const { return alpha ? 4 : 3; }
    std::size_t frame_bytes() const {
        return std::size_t(width) * std::size_t(height) * std::size_t(channels()) * std::size_t(bits / 8);
    }
};

// Names in dropped lists: "exif", "icc", "xmp", "alpha", "frames" (all but the first image),
// "delays" (frames kept, their timing not), "depth" (samples reduced below the source's).
struct ReadResult {
    bool ok = false;
    std::string error;  // with !ok: why, in words for the file's result
    Picture picture;
    std::vector<std::string> dropped;  // what the source held that the picture does not
};

struct WriteResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> dropped;  // what the picture held that the target does not
};

enum class Kind { Unknown, Webp, Heic, Avif, Jxl, CameraRaw, WorkFile };

// The kind of a file from its first bytes (a camera raw file is whatever LibRaw identifies).
Kind sniff(const std::string& path);

struct ReadOptions {
    int rawBits = 16;                // camera raw files: 8 or 16 bits per sample
    bool cameraWhiteBalance = true;  // camera raw files: the white balance as shot
};

// Turns every frame upright as an EXIF orientation (2..8) asks, the EXIF block's tag set to
// 1 with it: for samples decoded elsewhere as stored.
void stand_upright(Picture& picture, int orientation);

// Reads any of the kinds above, every image of it (each image of a HEIF collection, each
// frame of an animation, drawn on its whole canvas), turned upright as the file says.
ReadResult read_picture(const std::string& path, const ReadOptions& options = {});

struct WebpOptions {
    int quality = 80;  // 0..100; with lossless, how hard to compress
    bool lossless = false;
    int effort = 4;     // 0 fastest .. 6 smallest
    bool alpha = true;  // keep the alpha channel
    int alphaQuality = 100;
    int threads = 1;  // more than 1 lets the encoder use a second thread
};
WriteResult write_webp(const Picture& picture, const WebpOptions& options, const std::string& path);

enum class HeifCodec { Hevc, Av1 };  // HEIC and AVIF
struct HeifOptions {
    HeifCodec codec = HeifCodec::Av1;
    int quality = 50;  // 0..100
    bool lossless = false;
    int speed = 6;     // 0 slowest .. 9 fastest
    int bitDepth = 8;  // 8, 10 or 12
    bool alpha = true;
    int threads = 1;
};
// Several frames become the images of one collection, the first one primary.
WriteResult write_heif(const Picture& picture, const HeifOptions& options, const std::string& path);

struct JxlOptions {
    float distance = 1.0f;  // 0 .. 25, 1 visually lossless; used when quality < 0
    int quality = -1;       // 0..100 instead of distance when set
    int effort = 7;         // 1 fastest .. 9 smallest
    bool lossless = false;
    int threads = 1;
};
WriteResult write_jxl(const Picture& picture, const JxlOptions& options, const std::string& path);

// The imaging library's own format (MIFF, uncompressed): what it reads whole, with every
// frame, its depth, alpha and profiles. read_work_file takes what the imaging library
// writes (direct or palette class, RGB or grey, 8 or 16 bits, no compression).
WriteResult write_work_file(const Picture& picture, const std::string& path);
// The same as bytes in memory (for the imaging library in the same process); false with
// *why when the picture has no frame of its size.
bool work_file_bytes(const Picture& picture, std::string* bytes, std::string* why);
ReadResult read_work_file(const std::string& path);
// The same from the bytes of one (the imaging library's picture kept in memory).
ReadResult read_work_bytes(std::string_view bytes);

}  // namespace tmmodern
