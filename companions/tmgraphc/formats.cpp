#include "tmgraphc/formats.h"

#include <algorithm>
#include <cctype>

namespace tmgraphc {

const std::vector<FileType>& file_types() {
    static const std::vector<FileType> table = {
        // ext    name                               read program    own reader        write program   takes         own writer
        {"atk", "Andrew Toolkit raster", "atktopbm", nullptr, "pbmtoatk", Kind::Bit, nullptr, {}},
        {"cmu", "CMU window manager bitmap", "cmuwmtopbm", nullptr, "pbmtocmuwm", Kind::Bit, nullptr, {}},
        {"mac", "MacPaint", "macptopbm", nullptr, "pbmtomacp", Kind::Bit, nullptr, {}},
        {"mgr", "MGR bitmap", "mgrtopbm", nullptr, "pbmtomgr", Kind::Bit, nullptr, {}},
        {"pi3", "Atari Degas high resolution", "pi3topbm", nullptr, "pbmtopi3", Kind::Bit, nullptr, {}, 640, 400},
        {"mrf", "Monochrome recursive format", "mrftopbm", nullptr, "pbmtomrf", Kind::Bit, nullptr, {}},
        {"pdb", "Palm image", "pdbimgtopam", nullptr, "pamtopdbimg", Kind::Bit, nullptr, {}},
        {"epson", "Epson printer graphics", nullptr, nullptr, "pbmtoepson", Kind::Bit, nullptr, {}},
        {"fac", "Usenix FaceSaver", "fstopgm", nullptr, "pgmtofs", Kind::Grey, nullptr, {}},
        {"pi1", "Atari Degas low resolution", "pi1toppm", nullptr, "ppmtopi1", Kind::Colour, nullptr, {}, 320, 200, 16},
        {"neo", "Atari NeoChrome", "neotoppm", nullptr, "ppmtoneo", Kind::Colour, nullptr, {}, 320, 200, 16},
        {"spu", "Atari Spectrum 512", "sputoppm", nullptr, "ppmtospu", Kind::Colour, nullptr, {}, 320, 200},
        {"spc", "Atari compressed Spectrum 512", "spctoppm", nullptr, nullptr, Kind::Colour, nullptr, {}},
        {"sld", "AutoCAD slide", "sldtoppm", nullptr, nullptr, Kind::Colour, nullptr, {}},
        {"qrt", "QRT ray tracer", "qrttoppm", nullptr, nullptr, Kind::Colour, nullptr, {}},
        {"dis", "QRT ray tracer", "qrttoppm", nullptr, nullptr, Kind::Colour, nullptr, {}},
        {"411", "Sony Mavica 411", "411toppm", nullptr, nullptr, Kind::Colour, nullptr, {}},
        {"six", "DEC sixel", nullptr, nullptr, "ppmtosixel", Kind::Colour, nullptr, {}},
        {"yuv", "Abekas YUV", nullptr, nullptr, "ppmtoyuv", Kind::Colour, nullptr, {}, 0, 0, 0, 2},
        {"hf", "Rayshade height field", nullptr, read_heightfield, nullptr, Kind::Grey, write_heightfield, {}},
        {"koa", "Koala Paint", nullptr, read_koala, nullptr, Kind::Colour, write_koala, {}},
        {"doo", "Doodle (Commodore 64 or Atari ST)", nullptr, read_doo, nullptr, Kind::Colour, nullptr, {}},
        {"fli", "FLI", nullptr, read_fli, nullptr, Kind::Colour, nullptr, {}},
        {"afl", "AFLI", nullptr, read_afli, nullptr, Kind::Colour, nullptr, {}},
        {"bin", "Printfox/Pagefox picture", nullptr, read_printfox, nullptr, Kind::Bit, nullptr, {}},
        {"pic", "Psion bitmap, Bio-Rad image or Pictor picture", nullptr, read_pic, nullptr, Kind::Bit, nullptr, {}},
        {"scr", "ZX Spectrum screen", nullptr, read_zx_screen, nullptr, Kind::Colour, write_zx_screen, {}},
        {"tap", "ZX Spectrum tape", nullptr, nullptr, nullptr, Kind::Colour, write_zx_tape, {}},
        {"pix", "Alias PIX", nullptr, read_alias_pix, nullptr, Kind::Colour, write_alias_pix, {}},
        {"rla", "Wavefront RLA", nullptr, read_rla, nullptr, Kind::Colour, nullptr, {}},
        {"sfi", "SFimage", nullptr, nullptr, nullptr, Kind::Colour, write_sfimage, {}},
        {"vbm", "ACE-128/64 VDC bitmap", nullptr, nullptr, nullptr, Kind::Bit, write_vbm, {}},
        {"wrl", "VRML 2 world", nullptr, nullptr, nullptr, Kind::Colour, write_vrml, {}},
    };
    return table;
}

const FileType* find_type(std::string ext) {
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto& table = file_types();
    auto it = std::find_if(table.begin(), table.end(), [&](const FileType& t) { return ext == t.ext; });
    return it == table.end() ? nullptr : &*it;
}

bool is_pivot(const std::string& ext) {
    std::string e = ext;
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    for (auto& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e == "pbm" || e == "pgm" || e == "ppm" || e == "pnm" || e == "bmp";
}

}  // namespace tmgraphc
