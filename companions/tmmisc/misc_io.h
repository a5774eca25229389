#pragma once
// Files and pictures as the Tmmisc codecs share them.
#include <cstdint>
#include <string>
#include <vector>

namespace tmmisc {

// An 8-bit RGB picture, top row first.
struct Rgb {
    Rgb(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 3) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    int width, height;
    std::vector<uint8_t> pixels;
};

// The whole file when it is at most limit bytes.
bool read_file(const std::string& path, std::string& bytes, size_t limit = size_t(256) << 20);
// Writes the whole file through a temporary name beside it.
bool write_file(const std::string& path, const std::string& bytes);
// While one lives, why a write_file of its thread failed ("the disk is full") is kept in it:
// a call collects the reasons of its own writes, and hands them on with its result.
class WriteFailures {
public:
    WriteFailures();
    ~WriteFailures();
    WriteFailures(const WriteFailures&) = delete;
    WriteFailures& operator=(const WriteFailures&) = delete;
    std::string why;

private:
    WriteFailures* outer_;
};
bool write_bmp(const std::string& path, const Rgb& picture);
bool write_ppm(const std::string& path, int width, int height, const uint8_t* rgb);
// Starts the imaging library once for the codecs that use it.
void ensure_magick();
// A picture of at most 256 colours: RGB triples, and one index a pixel, top row first.
struct IndexedPicture {
    size_t width = 0, height = 0;
    std::string palette;
    std::string indices;
};
// The first picture of bytes read by the imaging library's coder ("BMP", "GIF" ...),
// reduced to 256 colours when it has more.
bool read_indexed(const std::string& bytes, const char* coder, IndexedPicture& picture);

// The codecs behind the conversion by extension.
bool spectrum_to_bmp(const std::string& bytes, const std::string& ext, const std::string& output);
bool tap_to_scr(const std::string& bytes, const std::string& output);
bool scr_to_prg(const std::string& bytes, const std::string& output);
bool prg_to_snapshot(const std::string& bytes, const std::string& ext, const std::string& output);
// A device-independent bitmap (BITMAPINFOHEADER, colours, bits) as a BMP file.
bool dib_to_bmp(const std::string& dib, const std::string& output);
bool clipboard_to_bmp(const std::string& bytes, const std::string& output);
bool sbig_to_fits(const std::string& input, const std::string& output);
// The Spectrum memory image (48K from 0x4000) that scr_to_prg writes: the screen, and at
// kPrgStart a program that shows it (DI; JR $), run with the stack at kPrgStack.
constexpr size_t kSpectrumScreen = 6912, kSpectrumRam = 49152;
constexpr uint16_t kPrgStart = 0x8000, kPrgStack = 0xFF00;
// A 6912-byte Spectrum screen as a 256 x 192 BMP.
bool screen_to_bmp(const uint8_t* screen, const std::string& output);
// Snapshots of the PC emulators: .sp (a 38-byte header, then memory from its start
// address) and .sit (a 28-byte header, then all 64K).
bool prg_to_sp(const std::string& prg, const std::string& output);
bool sp_screen(const uint8_t* data, size_t size, uint8_t screen[6912]);
bool prg_to_sit(const std::string& prg, const std::string& output);
bool sit_screen(const uint8_t* data, size_t size, uint8_t screen[6912]);
// Fractint continuous potential files (.pot): GIF pictures twice as wide as the fractal,
// each line's second half the low bytes of the 16-bit potential of its first half.
bool gif_to_pot(const std::string& input, const std::string& output);
bool pot_to_gif(const std::string& input, const std::string& output);
// Alice Soft PMS pictures: 8-bit indexed (written and read) and 16-bit (read).
bool picture_to_pms(const std::string& bytes, const std::string& output);
bool pms_to_bmp(const std::string& bytes, const std::string& output);
// Psion Series 3 bitmap (.pic) of a BMP's picture, one bi-level bitmap; the checksum of
// its data (CRC-16-CCITT).
bool picture_to_psion_pic(const std::string& bytes, const std::string& output);
uint16_t psion_crc(const std::string& data);
// The preview bitmap (DISP chunk) of a Corel RIFF file: .cdr, .cmx, .pat.
bool corel_preview_to_bmp(const std::string& bytes, const std::string& output);
// The picture of a Windows Scrap object (.shs, a compound file): its bitmap or metafile
// presentation, or a picture file in its native data, as a BMP file.
bool scrap_to_bmp(const std::string& bytes, const std::string& output);
// The JPEG picture area of a Casio QV camera file.
bool cam_to_jpeg(const std::string& bytes, const std::string& output);
// Atari ST pictures (NEOchrome, Degas Elite compressed) as an ILBM IFF file.
bool atari_to_iff(const std::string& bytes, const std::string& ext, const std::string& output);

}  // namespace tmmisc
