// The rows of the formats list, in the order they are added to it. A row names the table
// formats whose reading route reads it and the table formats whose TargetList items write
// it; its read and written marks are read off these, and a check below holds each name to
// what its table row does. A format that no route decodes names no reader (both marks
// "no" for the few rows kept only so that the list names them).
#include <initializer_list>
#include <vector>

#include "catalogue/format_lists.h"

namespace tram {
namespace {

using F = FormatId;

struct Listed {
    const char* description;
    const char* suffix;
    std::initializer_list<FormatId> readers;
    std::initializer_list<FormatId> writers;
};

constexpr Listed kListed[] = {
    {"AndrewToolkit raster object", "atk", {F::Atk}, {F::Atk}},
    {"XLD4", "q4", {F::Q4}, {}},
    {"Multiface II", "bin", {F::Pagefox}, {}},
    {"Flexible Line Interpretation", "fli, afl", {F::C64Fli, F::Afl}, {}},
    {"Big-Fli (Tarvanek)", "bfl", {F::Bfl}, {}},
    {"Windows clipboard", "clp", {F::Clp}, {}},
    {"Scanntronic Pagefox/Printfox", "bin", {F::Pagefox}, {}},
    {"Autodesk Animator", "fli,flc", {F::Flc}, {}},
    {"SBIG CCD camera ST-x", "st4,st5,st6,st7,st8", {F::Sbig}, {}},
    {"Brooktrout", "301", {F::Fax301}, {}},
    {"Mavica", "411", {F::Mavica411}, {}},
    {"Interchange File Format", "8svx", {F::Svx8}, {F::Svx8}},
    {"Adobe illustrator", "ai", {F::Ai}, {}},
    {"Audio Interchange File Format", "aiff,aif", {F::Aiff}, {F::Aiff}},
    {"Raw PCM", "al", {F::Al}, {F::Al}},
    {"Corel Flow", "bmf", {}, {}},
    {"Corel Metafile eXchange", "cmx", {F::Cmx}, {}},
    {"CorelDraw Pattern (preview)", "pat", {F::Pat}, {}},
    {"Doodle", "doo", {F::Doo}, {}},
    {"SUN / NeXT / DEC audio file", "au", {F::Au}, {F::Au}},
    {"Compuserve Graphic Interchange Format (87a, 89a)", "gif", {F::Gif}, {F::Gif}},
    {"PC Deluxe Paint", "ham", {F::Ham}, {}},
    {"Sound Tools HCOML", "hcom", {F::Hcom}, {F::Hcom}},
    {"Hierarchical Data Format", "hdf", {F::Hdf}, {F::Hdf}},
    {"Rayshade Height Field", "hf", {F::Hf}, {F::Hf}},
    {"HP-GL", "hp,hgl,plt", {F::Hpgl}, {}},
    {"Image Access eXecutive", "iax", {F::Iax}, {F::Iax}},
    {"MGR bitmap", "mgr", {}, {F::Mgr}},
    {"Ricoh camera DC-1 / 2E / 2L", "j6i", {}, {}},
    {"Lucasfilm", "lff", {F::Lff}, {}},
    {"Ricoh camera DC-1 / 2E / 2L sound", "j6s", {F::J6s}, {}},
    {"Joint Photographic Experts group", "jpg,jpeg,jpe", {F::Jpg}, {F::Jpg}},
    {"Koala Paint", "koa", {F::Koa}, {F::Koa}},
    {"IBM Kips", "kps", {F::Kps}, {}},
    {"MPEG video", "m1v,m2v,mpg", {F::M1v, F::M2v, F::Mpg}, {F::Mpg}},
    {"Image Magick", "mif", {F::Mif}, {F::Mif}},
    {"Amiga / PC tracker", "mod", {F::Mod}, {}},
    {"Neochrome", "neo", {F::Neo}, {F::Neo}},
    {"Visual schnauzer format", "p7", {F::P7}, {F::P7}},
    {"Degas + Degas Elite", "pc1,pc2,pi1,pi3", {F::Pi1, F::Pi3, F::Pc1}, {F::Pi1, F::Pi3}},
    {"Kodak photo-cd", "pcd", {F::Pcd}, {F::Pcd}},
    {"Pictor PC Paint", "pic", {F::Pictor}, {}},
    {"QRT ray-tracer", "qrt", {F::Qrt}, {}},
    {"Adobe Photoshop", "psd,e4e", {F::Psd}, {F::Psd}},
    {"Adobe PostScript (ps, ps2, ps3)", "ps", {F::Ps}, {F::Ps, F::Ps2, F::Ps3}},
    {"Portable PixelMap", "ppm", {F::Ppm}, {F::Ppm}},
    {"Fractint file", "pot", {F::Pot}, {F::Pot}},
    {"Portable aNyMap", "pnm", {F::Pnm}, {F::Pnm}},
    {"Portable Network Graphic", "png", {F::Png}, {F::Png}},
    {"Alice Soft", "pms", {F::Pms}, {F::Pms}},
    {"Sony DSC-F1 Cyber-shot", "pmp", {}, {}},
    {"Alias Wavefront", "pix", {F::Pix}, {F::Pix}},
    {"Radiance image", "pic,rad", {F::Rad}, {}},
    {"Psion 3", "pic", {F::PsionPic}, {F::PsionPic}},
    {"Bio-Rad confocal", "pic", {F::BioRad}, {}},
    {"Mayura Draw", "pdx", {F::Pdx}, {}},
    {"Portable Document Format", "pdf", {F::Pdf}, {F::Pdf}},
    {"Palm Pilot", "pdb", {F::Pdb}, {F::Pdb}},
    {"Z-Soft Paintbrush", "pcx", {F::Pcx}, {F::Pcx}},
    {"Quickdraw pict (1 & 2)", "pct", {F::Pct}, {F::Pct}},
    {"Portable bitmap", "pbm", {F::Pbm}, {F::Pbm}},
    {"8BPS / 8BIM", "org", {F::Org}, {}},
    {"Olicom fax", "ofx", {F::Ofx}, {}},
    {"MTV ray-tracer", "mtv", {F::Mtv}, {F::Mtv}},
    {"Marks Russel File", "mrf", {F::Mrf}, {F::Mrf}},
    {"Motion Picture GrouP", "mpg", {F::Mpg}, {F::Mpg}},
    {"MPEG audio", "mp1,mp2,mp3", {F::Mp3, F::MpegAudio12}, {F::Mp3}},
    {"Multiple-image Network Graphic", "mng", {F::Mng}, {F::Mng}},
    {"MAUD sample format", "maud", {F::Maud}, {F::Maud}},
    {"Mac Paint", "mac", {F::Mac}, {F::Mac}},
    {"Deluxe Paint", "lbm", {F::Lbm}, {F::Lbm}},
    {"Kodak Digital Camera", "kdc", {F::Kdc}, {}},
    {"Kodak DC25", "k25", {F::K25}, {}},
    {"Ventura Publisher", "img", {F::Img}, {F::Img}},
    {"Amiga IFF", "iff", {F::Iff}, {F::Iff}},
    {"Windows icon", "ico", {F::Ico}, {F::Ico}},
    {"Image Capture Board", "icb", {F::Icb}, {F::Icb}},
    {"IOCA CCITT group 3", "ica", {F::Ica}, {}},
    {"Corel Draw bitmap", "cdr", {F::CorelDraw}, {}},
    {"Window manager", "cmu", {F::Cmu}, {F::Cmu}},
    {"Digifax fax", "fax", {F::Fax}, {}},
    {"GEM raster", "gem", {F::Gem}, {}},
    {"Group 3 fax", "fax", {F::Fax}, {F::Fax, F::FaxDigifax}},
    {"Spectrum non compressé", "spu", {F::Spu}, {F::Spu}},
    {"Raw PCM long", "ul", {F::Ul}, {F::Ul}},
    {"Soundblaster VOC", "voc", {F::Voc}, {F::Voc}},
    {"Khoros Visualization Image File", "vif", {F::Vif}, {F::Vif}},
    {"YUV12C M-Motion Video Frame Buffer", "vid", {F::Vid}, {F::Vid}},
    {"Windows & Aldus metafile", "wmf", {F::Wmf}, {}},
    {"X11 Pixmap", "xpm", {F::Xpm}, {F::Xpm}},
    {"Zoner Callisto metafile", "zmf", {}, {}},
    {"X Image", "xim", {}, {}},
    {"Video Image Communication And Retrieval", "vcr", {F::Vcr}, {F::Vcr}},
    {"CCIR 601  4:1:1 YUV", "yuv", {F::Yuv}, {F::Yuv}},
    {"X Window dump", "xwd", {F::Xwd}, {F::Xwd}},
    {"X11 Bitmap", "xbm", {F::Xbm}, {F::Xbm}},
    {"Psion WVE", "wve", {F::Wve}, {F::Wve}},
    {"Windows PCM", "wav", {F::Wav}, {F::Wav}},
    {"Vista (TARGA)", "vst", {F::Vst}, {F::Vst}},
    {"Video Display Adapter", "vda", {F::Vda}, {F::Vda}},
    {"digital UYVY (16bits/pixel)", "uyvy", {}, {}},
    {"Raw unsigned word", "uw", {F::Uw}, {F::Uw}},
    {"Raw unsigned byte", "ub", {F::Ub}, {F::Ub}},
    {"Yamaha TX-16W", "txw", {F::Txw}, {F::Txw}},
    {"Text (Unix, Windows, Mac)", "txt", {F::TextMac}, {F::TextMac, F::TextDos, F::TextUnix}},
    {"TrueType fonts", "ttf", {F::Ttf}, {}},
    {"Playstation tim", "tim", {F::Tim}, {}},
    {"Tagged Image File Format", "tif,tiff", {F::Tif}, {F::Tif, F::Ptiff}},
    {"Truevision TARGA", "tga", {F::Tga}, {F::Tga}},
    {"Windows logo", "sys", {F::Sys}, {F::Sys}},
    {"Raw signed word", "sw", {F::Sw}, {F::Sw}},
    {"Spectrum compressé", "spc", {F::Spc}, {}},
    {"SndTool sound file", "sndt", {F::Sndt}, {F::Sndt}},
    {"Sounder sound file", "sndr", {F::Sndr}, {F::Sndr}},
    {"Raw unsigned PCM data", "snd", {F::Snd}, {F::Snd}},
    {"Dalet layer II", "snd", {F::MpegAudio12}, {}},
    {"Spectrum JPP", "sna", {F::Sna}, {F::Sna}},
    {"Turtle Beach SampleVision", "smp", {F::Smp}, {F::Smp}},
    {"Autocad slide", "sld", {F::Sld}, {}},
    {"Sega SJ-1 DIGIO", "sj1", {F::Sj1}, {}},
    {"Seattle FilmWorks image", "sfw", {F::Sfw}, {}},
    {"IRCAM soundfile", "sf", {F::Sf}, {F::Sf}},
    {"PC Spy screen capture", "sdd", {}, {}},
    {"ACE-128/64", "vbm", {}, {F::Vbm}},
    {"SFimage", "sfi", {}, {F::Sfi}},
    {"Abekas YUV", "yuv", {}, {F::YuvAbekas}},
    {"VRML 2", "wrl", {}, {F::Wrl}},
    {"Sixel DEC", "six", {}, {F::Six}},
    {"Scitex Continuous Tone", "sct", {F::Sct}, {}},
    {"Iris RGB", "sgi", {F::Sgi}, {F::Sgi}},
    {"Z80 screen dump", "scr", {F::Scr}, {F::Scr}},
    {"Spectrum", "sit", {F::Sit}, {F::Sit}},
    {"Raw signed byte", "sb", {F::Sb}, {F::Sb}},
    {"Xerox DIFF", "xif", {}, {}},
    {"Raw gray", "gry", {}, {F::Gry}},
    {"EPSON printer", "epson", {}, {F::Epson}},
    {"Z80 snapshot", "z80", {F::Z80}, {F::Z80}},
    {"Utah RLE", "rle", {F::Rle}, {F::Rle}},
    {"Wavefront", "rla", {F::Rla}, {F::Rla}},
    {"Silicon graphics", "rgb", {F::Rgb}, {F::Rgb}},
    {"Raw PCM audio", "raw", {F::Raw}, {F::Raw}},
    {"Sun raster", "ras", {F::Ras}, {F::Ras}},
    {"Flexible Image Transport System", "fts", {F::Fts}, {F::Fts}},
    {"Usenix Face Saver", "fac", {F::Fac}, {F::Fac}},
    {"Encapsulated PostScript", "eps", {F::Eps}, {F::Eps}},
    {"EPS avec aperçu TIFF", "ept", {F::Ept}, {}},
    {"EPS avec aperçu Interchange", "epi", {F::Epi}, {}},
    {"Windows enhanced metafile", "emf", {F::Emf}, {}},
    {"DKB Ray-tracer", "dis", {F::Dis}, {}},
    {"Z-Soft Paintbrush multi-page", "dcx", {F::Dcx}, {F::Dcx}},
    {"Windows cursor", "cur", {F::Cur}, {F::Cur}},
    {"Digital Image and COMmunication", "dcm", {F::Dcm}, {}},
    {"Raw audio-cd data", "cdr", {F::CdrAudio}, {F::CdrAudio}},
    {"Chinon ES-1000 digital camera", "cmt", {}, {}},
    {"Casio QV-11 / 100 / 200 / 300", "cam", {F::Cam}, {}},
    {"Windows Audio Video Interleave", "avi", {F::Avi}, {}},
    {"Scrap Image", "shs", {F::Shs}, {}},
    {"Stardent AVS X", "avs", {F::Avs}, {F::Avs}},
    {"Joint Bi-level Image experts Group", "bie", {F::Bie}, {F::Bie}},
    {"Windows bitmap", "bmp,vga", {F::Bmp}, {F::Bmp, F::Vga}},
    {"Ability Draw", "awg", {}, {}},
    {"OS/2 Warp bitmap", "bga", {F::Bga}, {F::Bga}},
    {"Windows device independant bitmap", "dib", {F::Dib}, {F::Dib}},
    {"WebP picture or animation", "webp", {F::Webp}, {F::Webp}},
    {"High Efficiency Image File (HEIC, HEIF)", "heic, heif, hif", {F::Heic}, {F::Heic}},
    {"AV1 Image File", "avif", {F::Avif}, {F::Avif}},
    {"JPEG XL", "jxl", {F::Jxl}, {F::Jxl}},
    {"Camera raw (CR2, NEF, ARW, DNG, RAF ...)", "cr2, nef, arw, dng, raf ...", {F::CameraRaw}, {}},
    {"Free Lossless Audio Codec", "flac", {F::Flac}, {F::Flac}},
    {"Opus audio in Ogg", "opus", {F::Opus}, {F::Opus}},
    {"Ogg Vorbis audio", "ogg,oga", {F::OggVorbis}, {F::OggVorbis}},
    {"AAC audio in MPEG-4", "m4a", {F::M4a}, {F::M4a}},
};

constexpr bool names_what_the_table_does() {
    for (const Listed& row : kListed) {
        for (FormatId id : row.readers)
            if (format(id).reader == SourceRoute::None) return false;
        for (FormatId id : row.writers)
            if (format(id).list == TargetKind::None) return false;
    }
    return true;
}
static_assert(names_what_the_table_does(),
              "a formats list row names as reader a format that no route reads, or as writer one that no item writes");

}  // namespace

std::span<const FormatRow> format_rows() {
    static const std::vector<FormatRow> rows = [] {
        std::vector<FormatRow> out;
        for (const Listed& row : kListed)
            out.push_back({row.description,
                           row.readers.size() > 0,
                           row.writers.size() > 0,
                           row.suffix,
                           {row.readers.begin(), row.readers.size()},
                           {row.writers.begin(), row.writers.size()}});
        return out;
    }();
    return rows;
}

}  // namespace tram
