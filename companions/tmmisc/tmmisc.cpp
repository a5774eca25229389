// The conversions by file names, one row per pair of extensions.
#include <string>

#include "common/paths.h"
#include "tmmisc/misc_io.h"
#include "tmmisc/tmmisc.h"

namespace tmmisc {
namespace {

using Codec = bool (*)(const std::string& bytes, const std::string& in, const std::string& out,
                       const std::string& output);

bool screen_to_bmp(const std::string& b, const std::string& in, const std::string&, const std::string& o) {
    return spectrum_to_bmp(b, in, o);
}
bool tap_scr(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return tap_to_scr(b, o);
}
bool scr_prg(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return scr_to_prg(b, o);
}
bool prg_snapshot(const std::string& b, const std::string&, const std::string& out, const std::string& o) {
    return prg_to_snapshot(b, out, o);
}
bool clp_bmp(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return clipboard_to_bmp(b, o);
}

bool prg_sp(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return prg_to_sp(b, o);
}
bool prg_sit(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return prg_to_sit(b, o);
}
// A snapshot's screen, found by its own reader, as a picture.
template <bool (*reader)(const uint8_t*, size_t, uint8_t*)>
bool snapshot_bmp(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    uint8_t screen[kSpectrumScreen];
    return reader(reinterpret_cast<const uint8_t*>(b.data()), b.size(), screen) && tmmisc::screen_to_bmp(screen, o);
}

bool atari_iff(const std::string& b, const std::string& in, const std::string&, const std::string& o) {
    return atari_to_iff(b, in, o);
}

bool bmp_pms(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return picture_to_pms(b, o);
}
bool bmp_psion(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return picture_to_psion_pic(b, o);
}
bool pms_bmp(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return pms_to_bmp(b, o);
}

bool cam_jpg(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return cam_to_jpeg(b, o);
}

bool corel_bmp(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return corel_preview_to_bmp(b, o);
}

bool scrap_bmp(const std::string& b, const std::string&, const std::string&, const std::string& o) {
    return scrap_to_bmp(b, o);
}

// Codecs whose library or program opens the files itself.
using PathCodec = bool (*)(const std::string& input, const std::string& output);

struct Row {
    const char* from;
    const char* to;
    Codec codec;
    PathCodec byPath = nullptr;
};

constexpr Row kRows[] = {
    {".tap", ".scr", tap_scr},
    {".scr", ".prg", scr_prg},
    {".prg", ".sna", prg_snapshot},
    {".prg", ".z80", prg_snapshot},
    {".prg", ".zx", prg_snapshot},
    {".prg", ".sp", prg_sp},
    {".prg", ".sit", prg_sit},
    {".sp", ".bmp", snapshot_bmp<sp_screen>},
    {".sit", ".bmp", snapshot_bmp<sit_screen>},
    {".scr", ".bmp", screen_to_bmp},
    {".tap", ".bmp", screen_to_bmp},
    {".sna", ".bmp", screen_to_bmp},
    {".z80", ".bmp", screen_to_bmp},
    {".zx", ".bmp", screen_to_bmp},
    {".clp", ".bmp", clp_bmp},
    {".st4", ".fts", nullptr, sbig_to_fits},
    {".st5", ".fts", nullptr, sbig_to_fits},
    {".st6", ".fts", nullptr, sbig_to_fits},
    {".st7", ".fts", nullptr, sbig_to_fits},
    {".st8", ".fts", nullptr, sbig_to_fits},
    {".cam", ".jpg", cam_jpg},
    {".cdr", ".bmp", corel_bmp},
    {".cmx", ".bmp", corel_bmp},
    {".pat", ".bmp", corel_bmp},
    {".shs", ".bmp", scrap_bmp},
    {".bmp", ".pms", bmp_pms},
    {".pms", ".bmp", pms_bmp},
    {".bmp", ".pic", bmp_psion},
    {".gif", ".pot", nullptr, gif_to_pot},
    {".pot", ".gif", nullptr, pot_to_gif},
    {".neo", ".iff", atari_iff},
    {".pc1", ".iff", atari_iff},
    {".pc3", ".iff", atari_iff},
};

}  // namespace

bool converts(const std::string& inputPath, const std::string& outputPath) {
    const std::string in = tram::paths::lower_extension(inputPath), out = tram::paths::lower_extension(outputPath);
    for (const Row& row : kRows)
        if (in == row.from && out == row.to) return true;
    return false;
}

namespace {

// The screen of a Spectrum source, by the reader its extension names.
bool screen_of(const std::string& bytes, const std::string& ext, uint8_t* screen) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (ext == ".sp") return sp_screen(data, bytes.size(), screen);
    if (ext == ".sit") return sit_screen(data, bytes.size(), screen);
    return spectrum_screen(data, bytes.size(), ext.c_str(), screen);
}

bool is_spectrum(const std::string& ext) {
    for (const char* e : {".scr", ".tap", ".sna", ".z80", ".zx", ".sp", ".sit"})
        if (ext == e) return true;
    return false;
}

}  // namespace

bool decodes(const std::string& inputPath) {
    const std::string in = tram::paths::lower_extension(inputPath);
    return is_spectrum(in) || in == ".pms";
}

tram::DecodeResult decode(const std::string& inputPath) {
    const std::string in = tram::paths::lower_extension(inputPath);
    if (!decodes(inputPath)) return tram::DecodeResult::failed("Tmmisc does not decode " + in + " files itself");
    std::string bytes;
    std::optional<Rgb> picture;
    if (!read_file(inputPath, bytes)) return tram::DecodeResult::failed("");
    if (in == ".pms") {
        picture = pms_picture(bytes);
    } else if (uint8_t screen[kSpectrumScreen]; screen_of(bytes, in, screen)) {
        picture = screen_picture(screen);
    }
    // As convert: "" when the input cannot be read or decoded.
    if (!picture) return tram::DecodeResult::failed("");
    tram::DecodedPicture out;
    out.width = picture->width;
    out.height = picture->height;
    out.channels = 3;
    out.depth = 8;
    out.pixels = std::move(picture->pixels);
    return tram::DecodeResult::decoded(std::move(out));
}

tram::WriteResult convert(const std::string& inputPath, const std::string& outputPath) {
    using tram::WriteResult;
    // Why a write of the codecs failed, for this call's result.
    WriteFailures failures;
    const std::string in = tram::paths::lower_extension(inputPath), out = tram::paths::lower_extension(outputPath);
    for (const Row& row : kRows) {
        if (in != row.from || out != row.to) continue;
        bool ok = false;
        if (row.byPath) {
            ok = row.byPath(inputPath, outputPath);
        } else {
            std::string bytes;
            ok = read_file(inputPath, bytes) && row.codec(bytes, in, out, outputPath);
        }
        return ok ? WriteResult::written() : WriteResult::failed(failures.why);
    }
    return WriteResult::failed("");
}

}  // namespace tmmisc
