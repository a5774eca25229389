#pragma once
// The project's own codecs for the formats netpbm has no converter for. A reader turns the
// whole file into a picture (nullopt with *error on a file it cannot take); a writer turns
// a picture into the whole file (nullopt with *error when the picture cannot be written).
#include <optional>
#include <string>

#include "tmgraphc/picture.h"

namespace tmgraphc {

using Reader = std::optional<Picture> (*)(const std::string& bytes, std::string* error);
using Writer = std::optional<std::string> (*)(const Picture& picture, std::string* error);

// Rayshade height field: a size, then size × size heights, bottom row first.
std::optional<Picture> read_heightfield(const std::string&, std::string*);
std::optional<std::string> write_heightfield(const Picture&, std::string*);
// Koala Paint (C64 multicolour, 160 × 200 double-wide pixels, shown as 320 × 200).
std::optional<Picture> read_koala(const std::string&, std::string*);
std::optional<std::string> write_koala(const Picture&, std::string*);
// Doodle (C64 hires, 320 × 200, two colours per 8 × 8 cell).
std::optional<Picture> read_doodle(const std::string&, std::string*);
// Atari ST Doodle (640 × 400 monochrome screen, 32000 bytes), and the .doo reader that
// tells the two Doodles apart.
std::optional<Picture> read_st_doodle(const std::string&, std::string*);
std::optional<Picture> read_doo(const std::string&, std::string*);
// FLI (C64 multicolour with eight screen memories; 320 × 200) and AFLI (its hires form).
std::optional<Picture> read_fli(const std::string&, std::string*);
std::optional<Picture> read_afli(const std::string&, std::string*);
// Psion Series 3 bitmap (the first bitmap of the file), Bio-Rad confocal image (the first
// image), and the .pic reader that tells them apart.
std::optional<Picture> read_psion_pic(const std::string&, std::string*);
std::optional<Picture> read_biorad_pic(const std::string&, std::string*);
std::optional<Picture> read_pic(const std::string&, std::string*);
// Printfox / Pagefox picture of a .bin file (the 640 × 400 page "G", a 320 × 200 screen "B").
std::optional<Picture> read_printfox(const std::string&, std::string*);
// Pictor / PC Paint picture (the colour .pic kind, magic 0x1234).
std::optional<Picture> read_pictor_pic(const std::string&, std::string*);
// ZX Spectrum screen dump (256 × 192, 6912 bytes).
std::optional<Picture> read_zx_screen(const std::string&, std::string*);
std::optional<std::string> write_zx_screen(const Picture&, std::string*);
// ZX Spectrum tape holding that screen.
std::optional<std::string> write_zx_tape(const Picture&, std::string*);
// Alias/Wavefront PIX (24-bit run-length; 8-bit grey read too).
std::optional<Picture> read_alias_pix(const std::string&, std::string*);
std::optional<std::string> write_alias_pix(const Picture&, std::string*);
// Wavefront RLA (8-bit channels, RGB or grey; the matte is dropped). Tmrle writes it.
std::optional<Picture> read_rla(const std::string&, std::string*);
// SFimage: the picture as a VRML SFImage value (text, bottom row first).
std::optional<std::string> write_sfimage(const Picture&, std::string*);
// ACE-128/64 VBM bitmap: version 3 run-length encoded, version 3 plain, version 2.
std::optional<std::string> write_vbm(const Picture&, std::string*);
std::optional<std::string> write_vbm_plain(const Picture&, std::string*);
std::optional<std::string> write_vbm_v2(const Picture&, std::string*);
// VRML 2 world showing the picture as a textured rectangle.
std::optional<std::string> write_vrml(const Picture&, std::string*);

}  // namespace tmgraphc
