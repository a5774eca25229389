#pragma once
// The one record of every format the converter knows: how a file of it is recognised, which
// route reads it, which route writes it and the item that offers it in a TargetList. The
// identification tables, the TargetLists and the target naming are all read off these rows.
//
// Rows are in FormatId order. New formats go after the last row: the order of the rows that
// have a TargetList item is the order of that list, whose positions are stored.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace tram {

// The reading route of a source: which library or pre-conversion it goes through.
enum class SourceRoute : uint8_t {
    Undecided = 0,  // too short to tell which of the formats sharing its extension it is
    Imaging = 1,    // the imaging library
    Bitmap = 2,     // the bitmap library, then the imaging library
    Graph = 3,      // Tmgraphc or Tmhpgl, then the imaging library
    Hdf = 5,        // the HDF pictures
    Misc = 6,       // Tmmisc, Tmdib or a metafile pre-conversion
    Film = 7,       // an AVI read as a film (MIF target selected)
    Sound = 8,      // the sound library
    MpegVideo = 9,  // MPEG video decoding
    Text = 11,      // the text converter
    MpegAudio = 12, // MPEG audio decoding
    None = 255,     // cannot be read
};

// The writing route of a target.
enum class TargetRoute : uint8_t {
    Imaging = 1,  // the imaging library
    Bitmap = 2,   // the bitmap library
    Graph = 3,    // Tmgraphc
    Rle = 4,      // Tmrle
    Hdf = 5,      // Tmhdf
    Misc = 6,     // Tmmisc
    Avi = 7,      // Tmavi
    Sound = 8,    // Tmsound
    Text = 11,    // Tmtext
    Mp3 = 13,     // Tmmp3
    Cursor = 14,  // the cursor writer
    None = 255,   // nothing writes it
};

// The code the routes and companions know a format by. Codes are numbered per kind of
// medium (a sound's 4 is not a picture's 4) and only the table rows spell them out.
enum class FormatCode : uint8_t {};
inline constexpr FormatCode kUnlisted = FormatCode(255);
inline constexpr FormatCode kUndecided = FormatCode(0);  // too short to tell which format it is
inline constexpr FormatCode kNoCode = FormatCode(0);     // no format: the row or step has none
constexpr uint8_t code_number(FormatCode code) { return static_cast<uint8_t>(code); }

// Which TargetList offers a format.
enum class TargetKind : int { None = 0, Sound = 1, Image = 3, Text = 4, WavOnly = 5, SoundWithMp3 = 6, MidiOnly = 7 };

enum class FormatId : uint16_t {
    Atk, Avs, Bga, Bie, Bmp, Cmu, Cur, Dcx, Dib, Eps, Epson, Fac, FaxDigifax, Fax, Fts, Gif, Gry, Hdf, Hf, Iax,
    Icb, Ico, Iff, Img, Jpg, Koa, Lbm, Mac, Mgr, Mif, Mng, Mpg, Mrf, Mtv, Neo, P7, Pbm, Pcd, Pcl, Pct, Pcx,
    Pdb, Pdf, Pgm, Pi1, Pi3, PsionPic, Pix, Pms, Png, Pnm, Pot, Ppm, Ps, Ps2, Ps3, Psd, Ptiff, Ras, Rgb, Rla,
    Rle, Scr, Sfi, Sgi, Sit, Six, Sna, Sp, Spu, Sys, Tga, Tif, Vbm, Vcr, Vda, Vga, Vid, Vif, Vst, Wrl, Xbm,
    Xpm, Xwd, YuvAbekas, Yuv, Z80, Zx, Svx8, Aiff, Al, Au, CdrAudio, Hcom, Maud, Mp3, Raw, Sb, Sf, Smp, Snd,
    Sndr, Sndt, Sw, Txw, Ub, Ul, Uw, Voc, Wav, Wve, TextMac, TextDos, TextUnix, Midi, Fax301, Ai, Ani, Dcm,
    Epi, Ept, Ica, J6i, Kdc, Ofx, Org, Pdx, Pmp, Rad, Sct, Sfw, Sj1, Tim, Ttf, Gem, Ham, Kps, Mavica411, Afl,
    Bfl, Cmt, Dis, Qrt, Doo, Hpgl, K25, Lff, Q4, Sld, Spc, Zxs, Awg, Bmf, Cam, Clp, Cmx, Emf, Flc, Pat, Pc1,
    Pc3, Sdd, Shs, Sbig, Wmf, Zmf, J6s, Mod, M1v, M2v, MpegAudio12, Avi, Pagefox, CorelDraw, C64Fli, BioRad,
    Pictor, XeroxDiff,
    // Targets chosen in an options dialog rather than by a list item.
    Eps2, Epsf, Epdf, SysStartLogo, SysWaitLogo, SysEndLogo, MpegFilm, Uyvy, RawRgb, GraphPpm207,
};

struct Format {
    FormatId id = {};
    std::string_view name = {};
    // Extensions recognised by themselves, lower case, space-separated (".aif" stands for every
    // extension that begins with it).
    std::string_view reads = {};
    // Extensions this format shares with others; the first bytes of the file decide.
    std::string_view sniffed = {};
    SourceRoute reader = SourceRoute::None;
    FormatCode sourceCode = kUnlisted;
    // Extensions of targets written by `writer`.
    std::string_view writes = {};
    TargetRoute writer = TargetRoute::None;
    // The TargetList item (kind None: the format is offered in no list), the extension of
    // the target it names and the code the routes see for it.
    TargetKind list = TargetKind::None;
    std::string_view item = {};
    std::string_view targetExt = {};
    FormatCode targetCode = kUnlisted;
    // One target file can hold the pictures of many sources (single-target mode).
    bool multiImage = false;
    // The options its target has (the Settings group its options dialog edits; EPS and SYS
    // choose a variant only); empty: none.
    std::string_view options = {};
};

inline constexpr Format kFormats[] = {
    {.id = FormatId::Atk, .name = "ATK", .reads = ".atk", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(97), .writes = ".atk", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "ATK - AndrewToolkit raster object", .targetExt = "atk", .targetCode = FormatCode(97)},
    {.id = FormatId::Avs, .name = "AVS", .reads = ".avs", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(2), .writes = ".avs", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "AVS - Stardent AVS X", .targetExt = "avs", .targetCode = FormatCode(2)},
    {.id = FormatId::Bga, .name = "BGA", .reads = ".bga", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(3), .writes = ".bga", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "BGA - Paint", .targetExt = "bga", .targetCode = FormatCode(3)},
    {.id = FormatId::Bie, .name = "BIE", .reads = ".bie", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(126), .writes = ".bie", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "BIE - Joint Bi-level Image Group", .targetExt = "bie", .targetCode = FormatCode(126)},
    {.id = FormatId::Bmp, .name = "BMP", .reads = ".bmp", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(4), .writes = ".bmp", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "BMP - Bitmap Windows", .targetExt = "bmp", .targetCode = FormatCode(4), .options = "BMP"},
    {.id = FormatId::Cmu, .name = "CMU", .reads = ".cmu", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(11), .writes = ".cmu", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "CMU - WinManager", .targetExt = "cmu", .targetCode = FormatCode(11)},
    {.id = FormatId::Cur, .name = "CUR", .reads = ".cur", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(199), .writes = ".cur", .writer = TargetRoute::Cursor, .list = TargetKind::Image,
     .item = "CUR - Windows cursor", .targetExt = "cur", .targetCode = FormatCode(12)},
    {.id = FormatId::Dcx, .name = "DCX", .reads = ".dcx", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(12), .writes = ".dcx", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "DCX - Z-Soft Paintbrush", .targetExt = "dcx", .targetCode = FormatCode(12),
     .multiImage = true},
    {.id = FormatId::Dib, .name = "DIB", .reads = ".dib", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(13), .writes = ".dib", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "DIB - Windows DIB", .targetExt = "dib", .targetCode = FormatCode(13)},
    {.id = FormatId::Eps, .name = "EPS", .reads = ".eps", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(17), .writes = ".eps", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "EPS - Adobe Encapsulated Postscript", .targetExt = "eps", .targetCode = FormatCode(17), .options = "EPS"},
    {.id = FormatId::Epson, .name = "EPSON", .reads = ".epson", .reader = SourceRoute::None,
     .sourceCode = FormatCode(175), .writes = ".epson", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "EPSON - Epson printer", .targetExt = "epson", .targetCode = FormatCode(175)},
    {.id = FormatId::Fac, .name = "FAC", .reads = ".fac", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(20), .writes = ".fac", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "FAC - Usenix Face Saver", .targetExt = "fac", .targetCode = FormatCode(20)},
    {.id = FormatId::FaxDigifax, .name = "FAX", .list = TargetKind::Image, .item = "FAX - Digifax FAX",
     .targetExt = "fax", .targetCode = FormatCode(194)},
    {.id = FormatId::Fax, .name = "FAX", .reads = ".fax", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(21), .writes = ".fax", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "FAX - Group 3 FAX", .targetExt = "fax", .targetCode = FormatCode(21)},
    {.id = FormatId::Fts, .name = "FTS", .reads = ".fts .fits", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(22), .writes = ".fts", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "FTS - FITS", .targetExt = "fts", .targetCode = FormatCode(22)},
    {.id = FormatId::Gif, .name = "GIF", .reads = ".gif", .sniffed = ".xif", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(24), .writes = ".gif", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "GIF - Compuserve GIF", .targetExt = "gif", .targetCode = FormatCode(24),
     .multiImage = true, .options = "GIF"},
    {.id = FormatId::Gry, .name = "GRY", .reads = ".gry", .reader = SourceRoute::None, .sourceCode = FormatCode(32),
     .writes = ".gry", .writer = TargetRoute::Imaging, .list = TargetKind::Image, .item = "GRY - Raw GRAY",
     .targetExt = "gry", .targetCode = FormatCode(32)},
    {.id = FormatId::Hdf, .name = "HDF", .reads = ".hdf", .reader = SourceRoute::Hdf, .sourceCode = FormatCode(33),
     .writes = ".hdf", .writer = TargetRoute::Hdf, .list = TargetKind::Image,
     .item = "HDF - Hierarchical Data Format", .targetExt = "hdf", .targetCode = FormatCode(33)},
    {.id = FormatId::Hf, .name = "HF", .reads = ".hf", .reader = SourceRoute::Graph, .sourceCode = FormatCode(164),
     .writes = ".hf", .writer = TargetRoute::Graph, .list = TargetKind::Image, .item = "HF - rayshade Height Field",
     .targetExt = "hf", .targetCode = FormatCode(164)},
    {.id = FormatId::Iax, .name = "IAX", .reads = ".iax", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(35), .writes = ".iax", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "IAX - Image Access eXecutive", .targetExt = "iax", .targetCode = FormatCode(35)},
    {.id = FormatId::Icb, .name = "ICB", .reads = ".icb", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(169), .writes = ".icb", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "ICB - Targa bitmap", .targetExt = "icb", .targetCode = FormatCode(169)},
    {.id = FormatId::Ico, .name = "ICO", .reads = ".ico", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(36), .writes = ".ico", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "ICO - Windows icon", .targetExt = "ico", .targetCode = FormatCode(36), .options = "ICO"},
    {.id = FormatId::Iff, .name = "IFF", .sniffed = ".iff", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(41), .writes = ".iff", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "IFF - Amiga IFF / ILBM", .targetExt = "iff", .targetCode = FormatCode(41), .options = "IFF"},
    {.id = FormatId::Img, .name = "IMG", .reads = ".img", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(42), .writes = ".img", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "IMG - GEM / Ventura", .targetExt = "img", .targetCode = FormatCode(42)},
    {.id = FormatId::Jpg, .name = "JPG", .reads = ".jpg .jpeg", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(43), .writes = ".jpg", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "JPG - JPEG Joint Photographic Experts Group", .targetExt = "jpg", .targetCode = FormatCode(43), .options = "JPEG"},
    {.id = FormatId::Koa, .name = "KOA", .reads = ".koa", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(183), .writes = ".koa", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "KOA - Koala Paint", .targetExt = "koa", .targetCode = FormatCode(183)},
    {.id = FormatId::Lbm, .name = "LBM", .reads = ".lbm", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(45), .writes = ".lbm", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "LBM - Deluxe Paint", .targetExt = "lbm", .targetCode = FormatCode(45), .options = "LBM"},
    {.id = FormatId::Mac, .name = "MAC", .reads = ".mac", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(46), .writes = ".mac", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "MAC - Mac Paint", .targetExt = "mac", .targetCode = FormatCode(46)},
    {.id = FormatId::Mgr, .name = "MGR", .reads = ".mgr", .reader = SourceRoute::None, .sourceCode = FormatCode(47),
     .writes = ".mgr", .writer = TargetRoute::Graph, .list = TargetKind::Image, .item = "MGR - MGR bitmap",
     .targetExt = "mgr", .targetCode = FormatCode(47)},
    {.id = FormatId::Mif, .name = "MIF", .reads = ".mif", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(127), .writes = ".mif", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "MIF - Magick Image File Format", .targetExt = "mif", .targetCode = FormatCode(127), .options = "MIFF"},
    {.id = FormatId::Mng, .name = "MNG", .reads = ".mng", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(134), .writes = ".mng", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "MNG - Multiple-image Network Graphic", .targetExt = "mng", .targetCode = FormatCode(134),
     .multiImage = true, .options = "PNG"},
    {.id = FormatId::Mpg, .name = "MPG", .reads = ".mpg .mpeg", .reader = SourceRoute::MpegVideo,
     .sourceCode = FormatCode(157), .list = TargetKind::Image, .item = "MPG - MPEG Motion Picture Group",
     .targetExt = "mpg", .targetCode = FormatCode(157),
     .multiImage = true, .options = "MPEG"},
    {.id = FormatId::Mrf, .name = "MRF", .reads = ".mrf", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(102), .writes = ".mrf", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "MRF - Marks Russel File", .targetExt = "mrf", .targetCode = FormatCode(102)},
    {.id = FormatId::Mtv, .name = "MTV", .reads = ".mtv", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(48), .writes = ".mtv", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "MTV - MTV Raytracer", .targetExt = "mtv", .targetCode = FormatCode(48)},
    {.id = FormatId::Neo, .name = "NEO", .reads = ".neo", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(103), .writes = ".neo", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "NEO - Atari NEOchrome", .targetExt = "neo", .targetCode = FormatCode(103)},
    {.id = FormatId::P7, .name = "P7", .reads = ".p7", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(171), .writes = ".p7", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "P7 - visual schnauzer format", .targetExt = "p7", .targetCode = FormatCode(171)},
    {.id = FormatId::Pbm, .name = "PBM", .reads = ".pbm", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(49), .writes = ".pbm", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PBM - Portable BitMap", .targetExt = "pbm", .targetCode = FormatCode(49)},
    {.id = FormatId::Pcd, .name = "PCD", .reads = ".pcd", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(50), .writes = ".pcd", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PCD - Kodak Photo CD", .targetExt = "pcd", .targetCode = FormatCode(50)},
    {.id = FormatId::Pcl, .name = "PCL", .reads = ".pcl", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(51), .writes = ".pcl", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PCL - Page Control Language", .targetExt = "pcl", .targetCode = FormatCode(51)},
    {.id = FormatId::Pct, .name = "PCT", .reads = ".pct", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(52), .writes = ".pct", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PCT - Pict 1/2 Macintosh", .targetExt = "pct", .targetCode = FormatCode(52)},
    {.id = FormatId::Pcx, .name = "PCX", .reads = ".pcx", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(53), .writes = ".pcx", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PCX - Z-Soft Paintbrush", .targetExt = "pcx", .targetCode = FormatCode(53)},
    {.id = FormatId::Pdb, .name = "PDB", .reads = ".pdb", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(154), .writes = ".pdb", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "PDB - Palm Pilot", .targetExt = "pdb", .targetCode = FormatCode(154)},
    {.id = FormatId::Pdf, .name = "PDF", .reads = ".pdf", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(56), .writes = ".pdf", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PDF - Portable Document", .targetExt = "pdf", .targetCode = FormatCode(56),
     .multiImage = true, .options = "PDF"},
    {.id = FormatId::Pgm, .name = "PGM", .reads = ".pgm", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(57), .writes = ".pgm", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PGM - Portable GrayMap", .targetExt = "pgm", .targetCode = FormatCode(57)},
    {.id = FormatId::Pi1, .name = "PI1", .reads = ".pi1", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(58), .writes = ".pi1", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "PI1 - Atari Degas", .targetExt = "pi1", .targetCode = FormatCode(58)},
    {.id = FormatId::Pi3, .name = "PI3", .reads = ".pi3", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(59), .writes = ".pi3", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "PI3 - Atari Degas Elite", .targetExt = "pi3", .targetCode = FormatCode(59)},
    {.id = FormatId::PsionPic, .name = "PIC", .sniffed = ".pic", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(125), .writes = ".pic", .writer = TargetRoute::Misc, .list = TargetKind::Image,
     .item = "PIC - Psion 3", .targetExt = "pic", .targetCode = FormatCode(125)},
    {.id = FormatId::Pix, .name = "PIX", .reads = ".pix", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(61), .writes = ".pix", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "PIX - Alias PIX", .targetExt = "pix", .targetCode = FormatCode(61)},
    {.id = FormatId::Pms, .name = "PMS", .reads = ".pms", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(182), .writes = ".pms", .writer = TargetRoute::Misc, .list = TargetKind::Image,
     .item = "PMS - Alice Soft", .targetExt = "pms", .targetCode = FormatCode(182)},
    {.id = FormatId::Png, .name = "PNG", .reads = ".png", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(62), .writes = ".png", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PNG - Portable Network Graphic", .targetExt = "png", .targetCode = FormatCode(62), .options = "PNG"},
    {.id = FormatId::Pnm, .name = "PNM", .reads = ".pnm", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(106), .writes = ".pnm", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PNM - Portable Anymap", .targetExt = "pnm", .targetCode = FormatCode(106)},
    {.id = FormatId::Pot, .name = "POT", .reads = ".pot", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(212), .writes = ".pot", .writer = TargetRoute::Misc, .list = TargetKind::Image,
     .item = "POT - Fractint", .targetExt = "pot", .targetCode = FormatCode(212)},
    {.id = FormatId::Ppm, .name = "PPM", .reads = ".ppm", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(63), .writes = ".ppm", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PPM - Portable PixelMap", .targetExt = "ppm", .targetCode = FormatCode(63)},
    {.id = FormatId::Ps, .name = "PS", .reads = ".ps", .reader = SourceRoute::Imaging, .sourceCode = FormatCode(64),
     .writes = ".ps", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PS  - Adobe Postscript file", .targetExt = "ps", .targetCode = FormatCode(64)},
    {.id = FormatId::Ps2, .name = "PS2", .list = TargetKind::Image, .item = "PS2 - Adobe Postscript Level II",
     .targetExt = "ps", .targetCode = FormatCode(178)},
    {.id = FormatId::Ps3, .name = "PS3", .list = TargetKind::Image, .item = "PS3 - Adobe Postscript Level III",
     .targetExt = "ps", .targetCode = FormatCode(179)},
    {.id = FormatId::Psd, .name = "PSD", .reads = ".psd .e4e", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(65), .writes = ".psd", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "PSD - Adobe Photoshop", .targetExt = "psd", .targetCode = FormatCode(65)},
    {.id = FormatId::Ptiff, .name = "PTIFF", .list = TargetKind::Image, .item = "PTIFF - Pyramid encoded TIFF",
     .targetExt = "tif", .targetCode = FormatCode(177), .options = "TIFF"},
    {.id = FormatId::Ras, .name = "RAS", .reads = ".ras .sun", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(66), .writes = ".ras", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "RAS - SUN raster", .targetExt = "ras", .targetCode = FormatCode(66)},
    {.id = FormatId::Rgb, .name = "RGB", .reads = ".rgb", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(68), .writes = ".rgb", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "RGB - Silicon Graphics", .targetExt = "rgb", .targetCode = FormatCode(68)},
    {.id = FormatId::Rla, .name = "RLA", .reads = ".rla", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(69), .writes = ".rla", .writer = TargetRoute::Rle, .list = TargetKind::Image,
     .item = "RLA - Wavefront RLA", .targetExt = "rla", .targetCode = FormatCode(69)},
    {.id = FormatId::Rle, .name = "RLE", .reads = ".rle", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(72), .writes = ".rle", .writer = TargetRoute::Rle, .list = TargetKind::Image,
     .item = "RLE - UTAH rle", .targetExt = "rle", .targetCode = FormatCode(72)},
    {.id = FormatId::Scr, .name = "SCR", .reads = ".scr", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(107), .writes = ".scr", .writer = TargetRoute::Misc, .list = TargetKind::Image,
     .item = "SCR - Z80 snapshot", .targetExt = "scr", .targetCode = FormatCode(107)},
    {.id = FormatId::Sfi, .name = "SFI", .writes = ".sfi", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "SFI - SFimage", .targetExt = "sfi", .targetCode = FormatCode(160)},
    {.id = FormatId::Sgi, .name = "SGI", .reads = ".sgi", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(68), .writes = ".sgi", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "SGI - Iris RGB", .targetExt = "sgi", .targetCode = FormatCode(75)},
    {.id = FormatId::Sit, .name = "SIT", .reads = ".sit", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(118), .writes = ".sit", .writer = TargetRoute::Misc, .list = TargetKind::Image,
     .item = "SIT - Sinclair Spectrum", .targetExt = "sit", .targetCode = FormatCode(118)},
    {.id = FormatId::Six, .name = "SIX", .writes = ".six", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "SIX - DEC Sixel", .targetExt = "six", .targetCode = FormatCode(211)},
    {.id = FormatId::Sna, .name = "SNA", .reads = ".sna", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(111), .writes = ".sna", .writer = TargetRoute::Misc, .list = TargetKind::Image,
     .item = "SNA - Spectrum (JPP)", .targetExt = "sna", .targetCode = FormatCode(111)},
    {.id = FormatId::Sp, .name = "SP", .reads = ".sp", .reader = SourceRoute::Misc, .sourceCode = FormatCode(114),
     .writes = ".sp", .writer = TargetRoute::Misc, .list = TargetKind::Image, .item = "SP - Spectrum (VGASPEC)",
     .targetExt = "sp", .targetCode = FormatCode(114)},
    {.id = FormatId::Spu, .name = "SPU", .reads = ".spu", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(104), .writes = ".spu", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "SPU - Atari Spectrum uncompressed", .targetExt = "spu", .targetCode = FormatCode(104)},
    {.id = FormatId::Sys, .name = "SYS", .reads = ".sys", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(156), .writes = ".sys", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "SYS - Windows logo", .targetExt = "sys", .targetCode = FormatCode(156), .options = "SYS"},
    {.id = FormatId::Tga, .name = "TGA", .reads = ".tga", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(80), .writes = ".tga", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "TGA - Truevision TARGA", .targetExt = "tga", .targetCode = FormatCode(80), .options = "TARGA"},
    {.id = FormatId::Tif, .name = "TIF", .reads = ".tif", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(81), .writes = ".tif", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "TIF - TIFF Tagged Image File Format", .targetExt = "tif", .targetCode = FormatCode(81),
     .multiImage = true, .options = "TIFF"},
    {.id = FormatId::Vbm, .name = "VBM", .writes = ".vbm", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "VBM - ACE-128/64", .targetExt = "vbm", .targetCode = FormatCode(140)},
    {.id = FormatId::Vcr, .name = "VCR", .reads = ".vcr", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(83), .writes = ".vcr", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "VCR - Vicar", .targetExt = "vcr", .targetCode = FormatCode(83)},
    {.id = FormatId::Vda, .name = "VDA", .reads = ".vda", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(168), .writes = ".vda", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "VDA - Video Display Adapter TARGA", .targetExt = "vda", .targetCode = FormatCode(168)},
    {.id = FormatId::Vga, .name = "VGA", .reads = ".vga", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(82), .writes = ".vga", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "VGA - Paint", .targetExt = "vga", .targetCode = FormatCode(82)},
    {.id = FormatId::Vid, .name = "VID", .reads = ".vid", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(84), .writes = ".vid", .writer = TargetRoute::Bitmap, .list = TargetKind::Image,
     .item = "VID - YUV 12C M-Motion Video frame", .targetExt = "vid", .targetCode = FormatCode(84)},
    {.id = FormatId::Vif, .name = "VIF", .reads = ".vif", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(93), .writes = ".vif", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "VIF - Khoros VIFF", .targetExt = "vif", .targetCode = FormatCode(93)},
    {.id = FormatId::Vst, .name = "VST", .reads = ".vst", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(170), .writes = ".vst", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "VST - Vista TARGA", .targetExt = "vst", .targetCode = FormatCode(170)},
    {.id = FormatId::Wrl, .name = "WRL", .reads = ".wrl", .reader = SourceRoute::None,
     .sourceCode = FormatCode(150), .writes = ".wrl", .writer = TargetRoute::Graph, .list = TargetKind::Image,
     .item = "WRL - VRML-2", .targetExt = "wrl", .targetCode = FormatCode(150)},
    {.id = FormatId::Xbm, .name = "XBM", .reads = ".xbm", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(86), .writes = ".xbm", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "XBM - X Bitmap", .targetExt = "xbm", .targetCode = FormatCode(86)},
    {.id = FormatId::Xpm, .name = "XPM", .reads = ".xpm", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(87), .writes = ".xpm", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "XPM - X Pixmap", .targetExt = "xpm", .targetCode = FormatCode(87)},
    {.id = FormatId::Xwd, .name = "XWD", .reads = ".xwd", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(88), .writes = ".xwd", .writer = TargetRoute::Imaging, .list = TargetKind::Image,
     .item = "XWD - X window", .targetExt = "xwd", .targetCode = FormatCode(88)},
    {.id = FormatId::YuvAbekas, .name = "YUV", .list = TargetKind::Image, .item = "YUV - Abekas YUV",
     .targetExt = "yuv", .targetCode = FormatCode(130)},
    {.id = FormatId::Yuv, .name = "YUV", .reads = ".yuv", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(89), .list = TargetKind::Image, .item = "YUV - CCIR 601:4:1:1", .targetExt = "yuv",
     .targetCode = FormatCode(89)},
    {.id = FormatId::Z80, .name = "Z80", .reads = ".z80", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(113), .writes = ".z80", .writer = TargetRoute::Misc, .list = TargetKind::Image,
     .item = "Z80 - Zx80 Snapshot", .targetExt = "z80", .targetCode = FormatCode(113)},
    {.id = FormatId::Zx, .name = "ZX", .reads = ".zx", .reader = SourceRoute::None, .sourceCode = FormatCode(116),
     .writes = ".zx", .writer = TargetRoute::Misc, .list = TargetKind::Image, .item = "ZX - Commodore Amiga",
     .targetExt = "zx", .targetCode = FormatCode(116)},
    {.id = FormatId::Svx8, .name = "8SVX", .reads = ".8svx", .sniffed = ".iff", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(1), .writes = ".8svx", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "8SVX - Interchange File Format (audio IFF)", .targetExt = "8svx", .targetCode = FormatCode(1)},
    {.id = FormatId::Aiff, .name = "AIFF", .reads = ".aif", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(2), .writes = ".aif", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "AIFF - Audio Interchange File Format", .targetExt = "aiff", .targetCode = FormatCode(2)},
    {.id = FormatId::Al, .name = "AL", .reads = ".al", .reader = SourceRoute::Sound, .sourceCode = FormatCode(3),
     .writes = ".al", .writer = TargetRoute::Sound, .list = TargetKind::Sound, .item = "AL - Raw PCM",
     .targetExt = "al", .targetCode = FormatCode(3)},
    {.id = FormatId::Au, .name = "AU", .reads = ".au", .reader = SourceRoute::Sound, .sourceCode = FormatCode(4),
     .writes = ".au", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "AU - SUN/NeXT/DEC audio file", .targetExt = "au", .targetCode = FormatCode(4)},
    {.id = FormatId::CdrAudio, .name = "CDR", .sniffed = ".cdr", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(5), .writes = ".cdr", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "CDR - Raw Audio-CD data", .targetExt = "cdr", .targetCode = FormatCode(5)},
    {.id = FormatId::Hcom, .name = "HCOM", .reads = ".hcom", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(6), .writes = ".hcom", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "HCOM - Sound Tools HCOM", .targetExt = "hcom", .targetCode = FormatCode(6)},
    {.id = FormatId::Maud, .name = "MAUD", .reads = ".maud", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(7), .writes = ".maud", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "MAUD - MAUD sample format", .targetExt = "maud", .targetCode = FormatCode(7)},
    {.id = FormatId::Mp3, .name = "MP3", .reads = ".mp3", .reader = SourceRoute::MpegAudio,
     .sourceCode = FormatCode(11), .writes = ".mp3", .writer = TargetRoute::Mp3, .list = TargetKind::SoundWithMp3,
     .item = "MP3 - Audio MPEG", .targetExt = "mp3", .targetCode = FormatCode(11)},
    {.id = FormatId::Raw, .name = "RAW", .reads = ".raw", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(12), .writes = ".raw", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "RAW - Raw PCM", .targetExt = "raw", .targetCode = FormatCode(12)},
    {.id = FormatId::Sb, .name = "SB", .reads = ".sb", .reader = SourceRoute::Sound, .sourceCode = FormatCode(13),
     .writes = ".sb", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "SB - Raw Signed Byte (8 bit)", .targetExt = "sb", .targetCode = FormatCode(13)},
    {.id = FormatId::Sf, .name = "SF", .reads = ".sf", .reader = SourceRoute::Sound, .sourceCode = FormatCode(14),
     .writes = ".sf", .writer = TargetRoute::Sound, .list = TargetKind::Sound, .item = "SF - IRCAM SoundFile",
     .targetExt = "sf", .targetCode = FormatCode(14)},
    {.id = FormatId::Smp, .name = "SMP", .reads = ".smp", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(15), .writes = ".smp", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "SMP - Turtle Beach SampleVision", .targetExt = "smp", .targetCode = FormatCode(15)},
    {.id = FormatId::Snd, .name = "SND", .sniffed = ".snd", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(17), .writes = ".snd", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "SND - Raw unsigned PCM data", .targetExt = "snd", .targetCode = FormatCode(17)},
    {.id = FormatId::Sndr, .name = "SNDR", .reads = ".sndr", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(18), .writes = ".sndr", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "SNDR - Sounder sound file", .targetExt = "sndr", .targetCode = FormatCode(18)},
    {.id = FormatId::Sndt, .name = "SNDT", .reads = ".sndt", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(19), .writes = ".sndt", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "SNDT - Sndtool sound file", .targetExt = "sndt", .targetCode = FormatCode(19)},
    {.id = FormatId::Sw, .name = "SW", .reads = ".sw", .reader = SourceRoute::Sound, .sourceCode = FormatCode(20),
     .writes = ".sw", .writer = TargetRoute::Sound, .list = TargetKind::Sound, .item = "SW - signed word raw",
     .targetExt = "sw", .targetCode = FormatCode(20)},
    {.id = FormatId::Txw, .name = "TXW", .reads = ".txw", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(21), .writes = ".txw", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "TXW - Yamaha TX-16W", .targetExt = "txw", .targetCode = FormatCode(21)},
    {.id = FormatId::Ub, .name = "UB", .reads = ".ub", .reader = SourceRoute::Sound, .sourceCode = FormatCode(22),
     .writes = ".ub", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "UB - Raw Unsigned Byte (8 bit) data", .targetExt = "ub", .targetCode = FormatCode(22)},
    {.id = FormatId::Ul, .name = "UL", .reads = ".ul", .reader = SourceRoute::Sound, .sourceCode = FormatCode(23),
     .writes = ".ul", .writer = TargetRoute::Sound, .list = TargetKind::Sound, .item = "UL - Raw unsigned long",
     .targetExt = "ul", .targetCode = FormatCode(23)},
    {.id = FormatId::Uw, .name = "UW", .reads = ".uw", .reader = SourceRoute::Sound, .sourceCode = FormatCode(24),
     .writes = ".uw", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "UW - Raw Unsigned Word (16 bit) data", .targetExt = "uw", .targetCode = FormatCode(24)},
    {.id = FormatId::Voc, .name = "VOC", .reads = ".voc", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(25), .writes = ".voc", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "VOC - SoundBlaster voc", .targetExt = "voc", .targetCode = FormatCode(25)},
    {.id = FormatId::Wav, .name = "WAV", .reads = ".wav", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(26), .writes = ".wav", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "WAV - Windows PCM", .targetExt = "wav", .targetCode = FormatCode(26)},
    {.id = FormatId::Wve, .name = "WVE", .reads = ".wve", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(27), .writes = ".wve", .writer = TargetRoute::Sound, .list = TargetKind::Sound,
     .item = "WVE - Psion audio", .targetExt = "wve", .targetCode = FormatCode(27)},
    {.id = FormatId::TextMac, .name = "TXT", .reads = ".txt", .reader = SourceRoute::Text,
     .sourceCode = FormatCode(1), .writes = ".txt", .writer = TargetRoute::Text, .list = TargetKind::Text,
     .item = "TXT - Macintosh format", .targetExt = "txt",
     .targetCode = FormatCode(191)},
    {.id = FormatId::TextDos, .name = "TXT", .list = TargetKind::Text, .item = "TXT - MS-Dos format",
     .targetExt = "txt", .targetCode = FormatCode(191)},
    {.id = FormatId::TextUnix, .name = "TXT", .list = TargetKind::Text, .item = "TXT - Unix format",
     .targetExt = "txt", .targetCode = FormatCode(191)},
    {.id = FormatId::Midi, .name = "MID", .reads = ".mid", .reader = SourceRoute::None, .sourceCode = FormatCode(8),
     .writes = ".mid", .writer = TargetRoute::Sound, .list = TargetKind::MidiOnly, .item = "MID - MIDI",
     .targetExt = "mid"},
    {.id = FormatId::Fax301, .name = "301", .reads = ".301", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(193)},
    {.id = FormatId::Ai, .name = "AI", .reads = ".ai", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(190)},
    {.id = FormatId::Ani, .name = "ANI", .reads = ".ani", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(220)},
    {.id = FormatId::Dcm, .name = "DCM", .reads = ".dcm", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(159)},
    {.id = FormatId::Epi, .name = "EPI", .reads = ".epi", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(162), .writes = ".epi", .writer = TargetRoute::Imaging, .targetCode = FormatCode(95)},
    {.id = FormatId::Ept, .name = "EPT", .reads = ".ept", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(135), .writes = ".ept", .writer = TargetRoute::Imaging, .targetCode = FormatCode(135)},
    {.id = FormatId::Ica, .name = "ICA", .reads = ".ica", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(200)},
    {.id = FormatId::J6i, .name = "J6I", .reads = ".j6i", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(195)},
    {.id = FormatId::Kdc, .name = "KDC", .reads = ".kdc", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(210)},
    {.id = FormatId::Ofx, .name = "OFX", .reads = ".ofx", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(202)},
    {.id = FormatId::Org, .name = "ORG", .reads = ".org", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(206)},
    {.id = FormatId::Pdx, .name = "PDX", .reads = ".pdx", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(180)},
    {.id = FormatId::Pmp, .name = "PMP", .reads = ".pmp", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(196)},
    {.id = FormatId::Rad, .name = "RAD", .reads = ".rad", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(166)},
    {.id = FormatId::Sct, .name = "SCT", .reads = ".sct", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(181)},
    {.id = FormatId::Sfw, .name = "SFW", .reads = ".sfw", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(163)},
    {.id = FormatId::Sj1, .name = "SJ1", .reads = ".sj1", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(197)},
    {.id = FormatId::Tim, .name = "TIM", .reads = ".tim", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(153)},
    {.id = FormatId::Ttf, .name = "TTF", .reads = ".ttf", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(209)},
    {.id = FormatId::Gem, .name = "GEM", .reads = ".gem", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(201)},
    {.id = FormatId::Ham, .name = "HAM", .reads = ".ham", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(208)},
    {.id = FormatId::Kps, .name = "KPS", .reads = ".kps", .reader = SourceRoute::Bitmap,
     .sourceCode = FormatCode(158), .writes = ".kps", .writer = TargetRoute::Bitmap},
    {.id = FormatId::Mavica411, .name = "411", .reads = ".411", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(176)},
    {.id = FormatId::Afl, .name = "AFL", .reads = ".afl", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(227)},
    {.id = FormatId::Bfl, .name = "BFL", .reads = ".bfl", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(225)},
    {.id = FormatId::Cmt, .name = "CMT", .reads = ".cmt", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(184)},
    {.id = FormatId::Dis, .name = "DIS", .reads = ".dis", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(172)},
    {.id = FormatId::Qrt, .name = "QRT", .reads = ".qrt", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(172)},
    {.id = FormatId::Doo, .name = "DOO", .reads = ".doo", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(217)},
    {.id = FormatId::Hpgl, .name = "HGL", .reads = ".hgl .hp .plt", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(173)},
    {.id = FormatId::K25, .name = "K25", .reads = ".k25", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(192)},
    {.id = FormatId::Lff, .name = "LFF", .reads = ".lff", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(219), .writes = ".lff", .writer = TargetRoute::Graph},
    {.id = FormatId::Q4, .name = "Q4", .reads = ".q4", .reader = SourceRoute::Graph, .sourceCode = FormatCode(229)},
    {.id = FormatId::Sld, .name = "SLD", .reads = ".sld", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(123)},
    {.id = FormatId::Spc, .name = "SPC", .reads = ".spc", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(155)},
    {.id = FormatId::Zxs, .name = "ZXS", .reads = ".zxs", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(213)},
    {.id = FormatId::Awg, .name = "AWG", .reads = ".awg", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(203)},
    {.id = FormatId::Bmf, .name = "BMF", .reads = ".bmf", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(221)},
    {.id = FormatId::Cam, .name = "CAM", .reads = ".cam", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(188)},
    {.id = FormatId::Clp, .name = "CLP", .reads = ".clp", .reader = SourceRoute::Misc, .sourceCode = FormatCode(10)},
    {.id = FormatId::Cmx, .name = "CMX", .reads = ".cmx", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(222)},
    {.id = FormatId::Emf, .name = "EMF", .reads = ".emf", .reader = SourceRoute::Misc, .sourceCode = FormatCode(16)},
    {.id = FormatId::Flc, .name = "FLC", .reads = ".flc", .sniffed = ".fli", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(223)},
    {.id = FormatId::Pat, .name = "PAT", .reads = ".pat", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(233)},
    {.id = FormatId::Pc1, .name = "PC1", .reads = ".pc1", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(214)},
    {.id = FormatId::Pc3, .name = "PC3", .reads = ".pc3", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(215)},
    {.id = FormatId::Sdd, .name = "SDD", .reads = ".sdd", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(204)},
    {.id = FormatId::Shs, .name = "SHS", .reads = ".shs", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(231)},
    {.id = FormatId::Sbig, .name = "ST4", .reads = ".st4 .st5 .st6 .st7 .st8", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(216)},
    {.id = FormatId::Wmf, .name = "WMF", .reads = ".wmf", .reader = SourceRoute::Misc, .sourceCode = FormatCode(85)},
    {.id = FormatId::Zmf, .name = "ZMF", .reads = ".zmf", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(187)},
    {.id = FormatId::J6s, .name = "J6S", .reads = ".j6s", .reader = SourceRoute::Sound,
     .sourceCode = FormatCode(198)},
    {.id = FormatId::Mod, .name = "MOD", .reads = ".mod", .reader = SourceRoute::Sound, .sourceCode = FormatCode(9)},
    {.id = FormatId::M1v, .name = "M1V", .reads = ".m1v", .reader = SourceRoute::MpegVideo,
     .sourceCode = FormatCode(189)},
    {.id = FormatId::M2v, .name = "M2V", .reads = ".m2v", .reader = SourceRoute::MpegVideo,
     .sourceCode = FormatCode(161)},
    {.id = FormatId::MpegAudio12, .name = "MP1", .reads = ".mp1 .mp2", .reader = SourceRoute::MpegAudio,
     .sourceCode = FormatCode(255)},
    {.id = FormatId::Avi, .name = "AVI", .sniffed = ".avi", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(92), .writes = ".avi", .writer = TargetRoute::Avi},
    {.id = FormatId::Pagefox, .name = "BIN", .sniffed = ".bin", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(224)},
    {.id = FormatId::CorelDraw, .name = "CDR", .sniffed = ".cdr", .reader = SourceRoute::Misc,
     .sourceCode = FormatCode(205)},
    {.id = FormatId::C64Fli, .name = "FLI", .sniffed = ".fli", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(226)},
    {.id = FormatId::BioRad, .name = "PIC", .sniffed = ".pic", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(218)},
    {.id = FormatId::Pictor, .name = "PIC", .sniffed = ".pic", .reader = SourceRoute::Graph,
     .sourceCode = FormatCode(105)},
    {.id = FormatId::XeroxDiff, .name = "XIF", .sniffed = ".xif", .reader = SourceRoute::Imaging,
     .sourceCode = FormatCode(230)},
    // Targets chosen in an options dialog rather than by a list item.
    {.id = FormatId::Eps2, .name = "EPS2", .targetCode = FormatCode(18)},
    {.id = FormatId::Epsf, .name = "EPSF", .targetCode = FormatCode(94)},
    {.id = FormatId::Epdf, .name = "EPDF", .targetCode = FormatCode(165)},
    {.id = FormatId::SysStartLogo, .name = "SYS", .targetCode = FormatCode(76)},
    {.id = FormatId::SysWaitLogo, .name = "SYS", .targetCode = FormatCode(77)},
    {.id = FormatId::SysEndLogo, .name = "SYS", .targetCode = FormatCode(78)},
    // The film an AVI source gives when read as one (MIF target selected).
    {.id = FormatId::MpegFilm, .name = "MPG", .targetCode = FormatCode(139)},
    {.id = FormatId::Uyvy, .name = "UYVY", .targetCode = FormatCode(136)},
    {.id = FormatId::RawRgb, .name = "RGB", .targetCode = FormatCode(96)},
    // A code the Tmgraphc PPM group knows that no extension gives.
    {.id = FormatId::GraphPpm207, .name = "PPM", .sourceCode = FormatCode(207)},
};

constexpr const Format& format(FormatId id) { return kFormats[static_cast<size_t>(id)]; }
constexpr FormatCode source_code(FormatId id) { return format(id).sourceCode; }
constexpr FormatCode target_code(FormatId id) { return format(id).targetCode; }

// The position of a format's item in its TargetList (-1: in no list). Stored target
// positions are positions in these lists.
constexpr int list_position(FormatId id) {
    const TargetKind kind = format(id).list;
    if (kind == TargetKind::None) return -1;
    int position = 0;
    for (size_t i = 0; i < static_cast<size_t>(id); ++i)
        if (kFormats[i].list == kind) ++position;
    return position;
}

// Whether the image TargetList item at this position writes a multi-image target.
constexpr bool holds_many_sources(int position) {
    int at = 0;
    for (const Format& f : kFormats) {
        if (f.list != TargetKind::Image) continue;
        if (at++ == position) return f.multiImage;
    }
    return false;
}

// Whether the image TargetList item at this position has options.
constexpr bool has_options(int position) {
    int at = 0;
    for (const Format& f : kFormats) {
        if (f.list != TargetKind::Image) continue;
        if (at++ == position) return !f.options.empty();
    }
    return false;
}

constexpr bool rows_in_id_order() {
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (static_cast<size_t>(kFormats[i].id) != i) return false;
    return true;
}
static_assert(rows_in_id_order(), "every row sits at the position of its FormatId");

// Calls fn(extension) for each extension of a space-separated list.
template <typename Fn>
constexpr void for_each_extension(std::string_view list, Fn&& fn) {
    while (!list.empty()) {
        const size_t space = list.find(' ');
        fn(list.substr(0, space));
        if (space == std::string_view::npos) break;
        list.remove_prefix(space + 1);
    }
}

constexpr bool lists_extension(std::string_view list, std::string_view ext) {
    bool found = false;
    for_each_extension(list, [&](std::string_view e) { found = found || e == ext; });
    return found;
}

}  // namespace tram
