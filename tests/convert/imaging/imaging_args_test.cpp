// The argument vector of every target FormatCode, with its X and S variants: one table.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/format_numbers.h"
#include "convert/routes/imaging_args.h"

using namespace tram;

namespace {

const std::vector<std::string> kSelection = {"/src/photo.jpg", "/src/b.gif", "/src/c.png"};

struct Row {
    const char* name;
    int code;  // the target FormatCode by number
    bool x, s;
    std::function<void(Settings&, BatchOverrides&)> set;
    std::vector<std::string> expected;  // the elements after "Tramorine"
    std::string target = "/out/photo.t";
};

auto none = [](Settings&, BatchOverrides&) {};
const std::string T = "/out/photo.t";

std::vector<Row> rows() {
    return {
        {"avs", 2, false, false, none, {"/src/photo.jpg", "AVS:" + T}},
        {"avs_x", 2, true, false, none, {"/src/photo.jpg", "/out/photo%04d.avs"}},
        {"bmp_rle_24",
         4,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.bmp.nbcolors = 255;
             s.bmp.compress = 1;
         },
         {"/src/photo.jpg", "-compress", "RLE", "BMP32:" + T}},
        // A work file for the bitmap library or the cursor writer: 24 bits.
        {"bmp_24_work_file",
         4,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.bmp.nbcolors = 255; },
         {"/src/photo.jpg", "-compress", "None", "BMP24:/tmp/w/fl1.bmp"},
         "/tmp/w/fl1.bmp"},
        {"bmp_geometry_mono",
         4,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.bmp.width = 640;
             s.bmp.height = 480;
             s.bmp.nbcolors = 2;
         },
         {"/src/photo.jpg", "-compress", "None", "-geometry", "640x480!", "-monochrome", "BMP:" + T}},
        {"bmp_colors",
         4,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.bmp.nbcolors = 16; },
         {"/src/photo.jpg", "-compress", "None", "-colors", "16", "BMP:" + T}},
        {"bmp_x",
         4,
         true,
         false,
         [](Settings& s, BatchOverrides&) { s.bmp.compress = 1; },
         {"/src/photo.jpg", "BMP32:/out/photo%04d.bmp"}},
        {"bmp_s", 4, false, true, none, {"/src/photo.jpg", "BMP32:/out/photo%04d.bmp"}},
        {"dcx", 12, false, false, none, {"/src/photo.jpg", T}},
        {"dcx_s", 12, false, true, none, {"/src/photo.jpg", "-adjoin", "/src/b.gif", "/src/c.png", T}},
        {"dib", 13, false, false, none, {"/src/photo.jpg", "BMP:" + T}},
        {"dib_x", 13, true, false, none, {"/src/photo.jpg", "/out/photo%04d.dib"}},
        {"eps2", 18, false, false, none, {"/src/photo.jpg", "EPS2:" + T}},
        {"eps2_x", 18, true, false, none, {"/src/photo.jpg", "EPS2:/out/photo%04d.eps"}},
        {"fts", 22, false, false, none, {"/src/photo.jpg", "FITS:" + T}},
        {"fts_x", 22, true, false, none, {"/src/photo.jpg", "FITS:/out/photo%04d.fts"}},
        {"gif_plain",
         24,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.gif.color = 0xFFFFFFFF; },
         {"/src/photo.jpg", T}},
        {"gif_qx1",
         24,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.gif.transparency = 1;
             s.gif.color = 0x008080FF;
             s.gif.type = 25;
         },
         {"/src/photo.jpg", "-interlace", "line", "-transparent", "qx_1", T}},
        {"gif_namer",
         24,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.gif.transparency = 1;
             s.gif.color = 0x00030201;
         },
         {"/src/photo.jpg", "-transparent", "named-1-2-3", T}},
        // A colour without the flag (black, as older first values stored it) is no transparency.
        {"gif_colour_without_flag",
         24,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.gif.color = 0;
             s.gif.nbcolors = 16;
         },
         {"/src/photo.jpg", "-colors", "16", T}},
        {"png_colour_without_flag",
         62,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.png.color = 0; },
         {"/src/photo.jpg", "-interlace", "None", "-quality", "0", T}},
        {"gif_colors_comment_87",
         24,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.gif.color = 0xFFFFFFFF;
             s.gif.nbcolors = 16;
             s.gif.comment = 1;
             s.gif.commentTxt = "hi";
             s.gif.type = 31;
         },
         {"/src/photo.jpg", "-colors", "16", "-comment", "hi", "GIF87:" + T}},
        {"gif_x",
         24,
         true,
         false,
         [](Settings& s, BatchOverrides&) {
             s.gif.color = 0xFFFFFFFF;
             s.gif.type = 30;
         },
         {"/src/photo.jpg", "-interlace", "line", "GIF:/out/photo%04d.gif"}},
        {"gif_s_delay_100",
         24,
         true,
         true,
         [](Settings& s, BatchOverrides&) { s.gif.loop = 1; },
         {"/src/photo.jpg", "-adjoin", "-delay", "100", "-size", "512x512", "-loop", "/src/b.gif", "/src/c.png", T}},
        // Not endless: played once, or the count of times (the library loops without one).
        {"gif_s_interval",
         24,
         false,
         true,
         [](Settings& s, BatchOverrides&) { s.gif.interval = 40; },
         {"/src/photo.jpg", "-adjoin", "-delay", "40", "-size", "512x512", "-loop", "1", "/src/b.gif", "/src/c.png",
          T}},
        {"gif_s_count",
         24,
         false,
         true,
         [](Settings& s, BatchOverrides&) {
             s.gif.interval = 40;
             s.gif.loopCount = 3;
         },
         {"/src/photo.jpg", "-adjoin", "-delay", "40", "-size", "512x512", "-loop", "3", "/src/b.gif", "/src/c.png",
          T}},
        {"gry", 32, false, false, none, {"/src/photo.jpg", "-size", "512x512", "GRAY:" + T}},
        {"jpg_colorspace_0",
         43,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.jpeg.quality = 80; },
         {"/src/photo.jpg", "-quality", "80", T}},
        {"jpg_full",
         43,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.jpeg.colorspace = 100;
             s.jpeg.comment = 1;
             s.jpeg.commentTxt = "c";
             s.jpeg.interlace = 1;
             s.jpeg.quality = 90;
         },
         {"/src/photo.jpg", "-colorspace", "gray", "-comment", "c", "-interlace", "Plane", "-quality", "90", T}},
        {"jpg_cmyk_x",
         43,
         true,
         false,
         [](Settings& s, BatchOverrides&) {
             s.jpeg.colorspace = 110;
             s.jpeg.quality = 5;
         },
         {"/src/photo.jpg", "-colorspace", "cmyk", "/out/photo%04d.jpg"}},
        {"pbm",
         49,
         false,
         false,
         [](Settings&, BatchOverrides& o) { o.pbmTwoColours = true; },
         {"/src/photo.jpg", "-monochrome", "PBM:" + T}},
        // Two colours are black and white in every target that offers them.
        {"tga_two_colours",
         80,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.targa.nbcolors = 2; },
         {"/src/photo.jpg", "-monochrome", T}},
        {"gif_two_colours",
         24,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.gif.nbcolors = 2; },
         {"/src/photo.jpg", "-monochrome", T}},
        {"png_two_colours",
         62,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.png.nbcolors = 2; },
         {"/src/photo.jpg", "-interlace", "None", "-quality", "0", "-monochrome", T}},
        {"pbm_x", 49, true, false, none, {"/src/photo.jpg", "/out/photo%04d.pbm"}},
        {"pct_x", 52, true, false, none, {"/src/photo.jpg", "/out/photo%04d.pct"}},
        {"pcx_x", 53, true, false, none, {"/src/photo.jpg", "PCX:/out/photo%04d.pcx"}},
        {"pdf",
         56,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.pdf.compression = 1;
             s.pdf.formatPage = "a4";
             s.pdf.x = 10;
             s.pdf.y = 20;
         },
         {"/src/photo.jpg", "-compression", "Zip", "-page", "a4+10+20", "PDF:" + T}},
        {"epdf_s",
         165,
         false,
         true,
         [](Settings& s, BatchOverrides&) { s.pdf.compression = 3; },
         {"-adjoin", "/src/photo.jpg", "/src/b.gif", "/src/c.png", "-compression", "LZW", "EPDF:" + T}},
        {"png",
         62,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.png.interlace = 1;
             s.png.quality = 9;
             s.png.comment = 1;
             s.png.commentTxt = "p";
             s.png.compresscomment = 1;
             s.png.transparency = 1;
             s.png.color = 0x00D90100;
             s.png.nbcolors = 8;
         },
         {"/src/photo.jpg", "-interlace", "Line", "-quality", "9", "-comment", "p", "-transparent", "qx_49", "-colors",
          "8", T}},
        {"png_x",
         62,
         true,
         true,
         [](Settings& s, BatchOverrides&) { s.png.color = 0xFFFFFFFF; },
         {"/src/photo.jpg", "-interlace", "None", "-quality", "0", "/out/photo%04d.png"}},
        {"mng_s",
         134,
         false,
         true,
         [](Settings& s, BatchOverrides&) { s.png.color = 0xFFFFFFFF; },
         {"/src/photo.jpg", "-interlace", "None", "-adjoin", "/src/b.gif", "/src/c.png", "-quality", "0", T}},
        {"mng_x",
         134,
         true,
         false,
         [](Settings& s, BatchOverrides&) { s.png.color = 0xFFFFFFFF; },
         {"/src/photo.jpg", "-interlace", "None", "-quality", "0", "/out/photo%04d.png"}},
        {"ppm_mono_geometry",
         63,
         false,
         false,
         [](Settings&, BatchOverrides& o) {
             o.ppmColours = 2;
             o.ppmSize = "320x200";
         },
         {"/src/photo.jpg", "-geometry", "320x200!", "-monochrome", "PPM:" + T}},
        {"ppm_colors_x",
         63,
         true,
         false,
         [](Settings&, BatchOverrides& o) { o.ppmColours = 64; },
         {"/src/photo.jpg", "-colors", "64", "PPM:/out/photo%04d.ppm"}},
        // A film's frames: named as the encoder reads them, in the work folder.
        {"ppm_film_frames",
         63,
         true,
         false,
         [](Settings&, BatchOverrides&) {},
         {"/src/photo.jpg", "/tmp/w/Tramorine%04d.ppm"},
         "/tmp/w/Tramorine0000.ppm"},
        {"psd_x", 65, true, false, none, {"/src/photo.jpg", "/out/photo%04d.psd"}},
        {"sgi", 68, false, false, none, {"/src/photo.jpg", "SGI:" + T}},
        // The naming gives the logo names; a free name the batch chose is kept.
        {"logo_156",
         156,
         false,
         false,
         none,
         {"/src/photo.jpg", "-geometry", "320x400!", "-colors", "256", "BMP:/out/logo.sys"},
         "/out/logo.sys"},
        {"logo_77_free_name",
         77,
         false,
         false,
         none,
         {"/src/photo.jpg", "-geometry", "320x400!", "-colors", "256", "BMP:/out/logow (2).sys"},
         "/out/logow (2).sys"},
        {"logo_78",
         78,
         true,
         false,
         none,
         {"/src/photo.jpg", "-geometry", "320x400!", "-colors", "256", "BMP:/out/logos.sys"},
         "/out/logos.sys"},
        {"tga_rle",
         80,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.targa.compression = 1; },
         {"/src/photo.jpg", T}},
        {"tga_x", 80, true, false, none, {"/src/photo.jpg", "/out/photo%04d.tga"}},
        {"tif_full",
         81,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.tiff.copyright = 1;
             s.tiff.copyrightTxt = "me";
             s.tiff.comment = 1;
             s.tiff.commentTxt = "t";
             s.tiff.compression = 13;
             s.tiff.nbcolors = 255;
         },
         // Group 4 holds black and white: not forced to true colour.
         {"/src/photo.jpg", "-label", "fait par Tramorine", "-comment", "t", "-adjoin", T}},
        {"tif_s_delay_0",
         81,
         false,
         true,
         none,
         {"/src/photo.jpg", "-adjoin", "/src/b.gif", "/src/c.png", "-delay", "0", "-size", "512x512", "-label",
          "fait par Tramorine", "-adjoin", T}},
        {"tif_x_over_s",
         81,
         true,
         true,
         none,
         {"/src/photo.jpg", "-label", "fait par Tramorine", "-adjoin", "/out/photo%04d.tif"}},
        {"ptif",
         177,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.tiff.nbcolors = 255; },
         {"/src/photo.jpg", "-label", "fait par Tramorine", "-adjoin", "PTIF:" + T}},
        {"ptif_x",
         177,
         true,
         false,
         none,
         {"/src/photo.jpg", "-label", "fait par Tramorine", "-adjoin", "/out/photo%04d.tif"}},
        {"yuv", 89, false, false, none, {"/src/photo.jpg", "-size", "512x512", "YUV:" + T}},
        {"uyvy", 136, false, false, none, {"/src/photo.jpg", "-size", "512x512", "UYVY:" + T}},
        {"vif", 93, true, false, none, {"/src/photo.jpg", "VIFF:" + T}},
        {"epsf_x", 94, true, false, none, {"/src/photo.jpg", "EPSF:/out/photo%04d.eps"}},
        {"epsi", 95, false, false, none, {"/src/photo.jpg", "EPSI:" + T}},
        {"ept", 135, false, false, none, {"/src/photo.jpg", "EPT:" + T}},
        {"ept_x", 135, true, false, none, {"/src/photo.jpg", "EPST:/out/photo%04d.eps"}},
        {"rgb_raw", 96, false, false, none, {"/src/photo.jpg", "RGB:" + T}},
        {"pnm", 106, false, false, none, {"/src/photo.jpg", "PNM:" + T}},
        {"bie_x", 126, true, false, none, {"/src/photo.jpg", "/out/photo%04d.bie"}},
        {"mif",
         127,
         false,
         false,
         [](Settings& s, BatchOverrides&) { s.miff.compression = 14; },
         {"/src/photo.jpg", "-compression", "BZip", "MIFF:" + T}},
        {"mif_x", 127, true, false, none, {"/src/photo.jpg", "-compression", "None", "/out/photo%04d.mif"}},
        {"ps2_x", 178, true, false, none, {"/src/photo.jpg", "PS2:/out/photo%04d.ps"}},
        {"ps3", 179, false, false, none, {"/src/photo.jpg", "PS3:" + T}},
        {"fax_digifax", 194, true, false, none, {"/src/photo.jpg", "DIGIFAX:" + T}},
        {"eps_by_extension", 17, true, true, none, {"/src/photo.jpg", T}},
        // Icons and cursors: the icon's size and colours, the cursor by its extension.
        {"ico",
         36,
         false,
         false,
         [](Settings& s, BatchOverrides&) {
             s.ico.size = 48;
             s.ico.nbcolors = 2;
         },
         {"/src/photo.jpg", "-geometry", "48x48!", "-monochrome", "ICO:" + T}},
        {"cur",
         36,
         false,
         false,
         none,
         {"/src/photo.jpg", "-geometry", "32x32!", "-colors", "256", "CUR:/out/a.cur"},
         "/out/a.cur"},
    };
}

ImagingArgs build(const Row& r, Settings& s, const std::string& source = "/src/photo.jpg") {
    BatchOverrides o;
    s.gif.color = s.png.color = 0xFFFFFFFF;
    r.set(s, o);
    ImagingArgsInput in;
    in.targetCode = FormatCode(r.code);
    in.extractAll = r.x;
    in.singleTarget = r.s;
    in.sourcePath = source;
    in.targetPath = r.target;
    in.targetFolder = "/out/";
    in.tempFolder = "/tmp/w/";
    in.selection = &kSelection;
    in.overrides = o;
    in.settings = &s;
    return build_imaging_args(in, [](uint8_t red, uint8_t green, uint8_t blue) {
        return "named-" + std::to_string(red) + "-" + std::to_string(green) + "-" + std::to_string(blue);
    });
}

TEST(ImagingArgs, EveryFormatCodeAndVariant) {
    for (const Row& r : rows()) {
        Settings s;
        ImagingArgs built = build(r, s);
        std::vector<std::string> expected = {"Tramorine"};
        expected.insert(expected.end(), r.expected.begin(), r.expected.end());
        EXPECT_EQ(built.args.items(), expected) << r.name;
    }
}

TEST(ImagingArgs, FieldsSetDirectly) {
    Settings s;
    auto find = [](const char* name) {
        for (const Row& r : rows())
            if (std::string(r.name) == name) return r;
        return Row{};
    };
    ImagingFields tif = build(find("tif_full"), s).fields;
    EXPECT_EQ(tif.compression, 4);  // Group 4
    EXPECT_TRUE(tif.monochrome);
    EXPECT_EQ(tif.copyright, "me");
    Settings s2;
    ImagingFields png = build(find("png"), s2).fields;
    EXPECT_TRUE(png.clearAdjoin);
    EXPECT_EQ(png.compression, 8) << "a compressed comment is written as zTXt (Zip)";
    EXPECT_EQ(png.pngText, "Tramorine");
    Row plain = find("png");
    plain.set = [](Settings& s, BatchOverrides&) {
        s.png.comment = 1;
        s.png.commentTxt = "p";
    };
    Settings s2b;
    EXPECT_EQ(build(plain, s2b).fields.compression, 1) << "an uncompressed comment is tEXt (None)";
    Settings s3;
    EXPECT_FALSE(build(find("mng_s"), s3).fields.clearAdjoin);
    Settings s4;
    EXPECT_EQ(build(find("tga_rle"), s4).fields.compression, 7);
    Settings s5;
    EXPECT_EQ(build(find("tga_x"), s5).fields.compression, 1);
    Settings s6;
    s6.tiff.copyright = 1;
    s6.tiff.copyrightTxt = std::string(100, 'c');
    Row tif81 = find("ptif");
    tif81.set = [](Settings& s, BatchOverrides&) {
        s.tiff.copyright = 1;
        s.tiff.copyrightTxt = std::string(100, 'c');
    };
    EXPECT_EQ(build(tif81, s6).fields.copyright.size(), 80u);
    tif81.set = [](Settings& s, BatchOverrides&) {
        s.tiff.author = 1;
        s.tiff.authorTxt = "Ann";
    };
    Settings s7;
    EXPECT_EQ(build(tif81, s7).fields.artist, "Ann");
}

TEST(ImagingArgs, KodakSourceIsReadAsTiff) {
    Settings s;
    Row r = rows().front();
    EXPECT_EQ(build(r, s, "/src/CAM.KDC").args[1], "TIFF:/src/CAM.KDC");
    EXPECT_EQ(imaging_source_spec("/src/a.kdc"), "TIFF:/src/a.kdc");
    EXPECT_EQ(imaging_source_spec("/src/a.kd"), "/src/a.kd");
}

TEST(ImagingArgs, TransparentColourNames) {
    auto namer = [](uint8_t, uint8_t, uint8_t) { return std::string("other"); };
    EXPECT_EQ(transparent_colour_name(0x008080FF, namer), "qx_1");   // 255,128,128
    EXPECT_EQ(transparent_colour_name(0x00D90100, namer), "qx_49");  // 0,1,217
    EXPECT_EQ(transparent_colour_name(0x00400040, namer), "qx_39");  // 64,0,64: the first of two
    EXPECT_EQ(transparent_colour_name(0x00030201, namer), "other");
}

TEST(ImagingArgs, LibraryNamerNamesOtherColours) {
    ColourNamer namer = library_colour_namer();
    EXPECT_EQ(namer(1, 2, 3), "#010203");
    EXPECT_EQ(namer(255, 128, 128), "qx_1");
}

}  // namespace
