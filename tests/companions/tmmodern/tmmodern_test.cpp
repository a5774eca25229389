// Tmmodern's codecs: every written file is read back by the format's own tools (webpmux,
// heif-info, avifdec, jxlinfo, djxl, exiftool) and the imaging library's compare; camera
// raw files are DNGs written with libtiff here.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tmmodern/tmmodern.h"

namespace {

using namespace tmmodern;
using tram::test::run_program;
namespace fs = std::filesystem;

// A picture of colour ramps that differ by frame, alpha falling from left to right.
Picture ramps(int width, int height, int bits, bool alpha, int frames = 1) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.alpha = alpha;
    const int top = bits == 16 ? 65535 : 255;
    for (int f = 0; f < frames; ++f) {
        Frame frame;
        frame.delayMs = 100 + 50 * f;
        frame.samples.resize(p.frame_bytes());
        auto* s16 = reinterpret_cast<uint16_t*>(frame.samples.data());
        std::size_t i = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int v[4] = {top * x / (width - 1), top * y / (height - 1), top * ((f * 97) % 256) / 255,
                                  top - top * x / (2 * (width - 1))};
                for (int c = 0; c < p.channels(); ++c, ++i)
                    if (bits == 16)
                        s16[i] = uint16_t(v[c]);
                    else
                        frame.samples[i] = uint8_t(v[c]);
            }
        p.frames.push_back(std::move(frame));
    }
    return p;
}

// EXIF with IFD0's orientation and artist.
std::string exif_block(int orientation, const std::string& artist) {
    std::string e("II*\0\x08\0\0\0", 8);
    auto u16 = [&](unsigned v) { e += char(v & 0xff), e += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
    u16(2);
    u16(0x0112), u16(3), u32(1), u16(unsigned(orientation)), u16(0);
    u16(0x013b), u16(2), u32(uint32_t(artist.size() + 1)), u32(8 + 2 + 24 + 4);
    u32(0);
    e += artist;
    e += '\0';
    return e;
}

const char* const kXmp =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
    "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Harbour at dusk"
    "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

Metadata sample_metadata() {
    Metadata m;
    m.exif = exif_block(1, "Ada Quill");
    m.icc = tram::test::read_file("/usr/share/color/icc/ghostscript/srgb.icc");
    m.xmp = kXmp;
    return m;
}

// exiftool's values of the tags, one per line, "-" for a missing one.
std::string exif_tags(const std::string& path, std::vector<std::string> tags) {
    std::vector<std::string> argv{"exiftool", "-s3", "-f"};
    for (auto& t : tags) argv.push_back("-" + t);
    argv.push_back(path);
    return run_program(argv).out;
}

std::string program_out(const std::vector<std::string>& argv) {
    auto run = run_program(argv);
    return run.out + run.err;
}

// The peak signal-to-noise ratio of two pictures by the imaging library (inf when equal).
double psnr(const std::string& a, const std::string& b) {
    auto run = run_program({"compare", "-metric", "PSNR", a, b, "null:"});
    if (run.err.rfind("inf", 0) == 0) return INFINITY;
    return run.err.empty() || !std::isdigit(static_cast<unsigned char>(run.err[0])) ? -1 : std::atof(run.err.c_str());
}

int count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

#ifndef PHOTOMETRIC_LINEARRAW
#define PHOTOMETRIC_LINEARRAW 34892
#endif

// A linear DNG (16-bit RGB) of a camera that records neutral grey with red at half and blue
// at three quarters of green, as its AsShotNeutral says; its first 6 x 6 pixels are a
// brighter grey, to show where the picture's first corner goes. Only the first rowsStored
// rows are stored when it is set (a file cut short: its directory is whole, its data not).
void write_dng(const std::string& path, int width, int height, int orientation, int rowsStored = -1) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    static const uint8_t version[4] = {1, 4, 0, 0};
    // XYZ to linear sRGB: the camera's colours are sRGB's.
    static const float toCamera[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                      0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    static const float neutral[3] = {0.5f, 1.0f, 0.75f};
    static const uint32_t white[3] = {65535, 65535, 65535};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_LINEARRAW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_MAKE, "Tramorine");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tramorine Test Camera");
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, toCamera);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);  // D65
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 3, white);
    std::vector<uint16_t> row(std::size_t(width) * 3);
    for (int y = 0; y < (rowsStored < 0 ? height : rowsStored); ++y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t g = x < 6 && y < 6 ? 40000 : 16000;
            row[x * 3] = g / 2, row[x * 3 + 1] = g, row[x * 3 + 2] = g * 3 / 4;
        }
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(tif);
}

// The developed pixel at (x, y) as {r, g, b} of 16 bits.
std::array<int, 3> pixel16(const Picture& p, int x, int y) {
    const auto* s = reinterpret_cast<const uint16_t*>(p.frames[0].samples.data()) + (std::size_t(y) * p.width + x) * 3;
    return {s[0], s[1], s[2]};
}

class Tmmodern : public ::testing::Test {
protected:
    fs::path dir = tram::test::fresh_folder("tmmodern");
    std::string at(const std::string& name) const { return (dir / name).string(); }
};

// Each target written from a 16-bit RGBA picture with EXIF, ICC and XMP, then read by the
// format's own tools: size, alpha, depth, metadata, and the pixels against the source.
struct TargetCase {
    const char* name;
    const char* file;
    std::function<WriteResult(const Picture&, const std::string&)> write;
    std::function<std::string(const std::string&)> info;  // an independent reader's account
    std::vector<std::string> infoHas;                     // what that account must state
    std::vector<std::string> decode;                      // to a PNG at "OUT" by another tool
    double minPsnr;
    std::vector<std::string> dropped;
    // libjxl stores a profile that names sRGB as its own colour encoding when lossy, and the
    // ICC bytes inside the codestream (out of exiftool's sight) when lossless.
    bool keepsIccBytes = true;
    bool iccInBox = true;
};

TEST_F(Tmmodern, TargetsHoldSizeAlphaDepthMetadataAndPixels) {
    const std::vector<TargetCase> cases = {
        {"webp lossy",
         "a.webp",
         [](auto& p, auto& f) { return write_webp(p, WebpOptions{}, f); },
         [](auto& f) {
             return program_out({"webpmux", "-info", f});
         },
         {"Canvas size: 48 x 32", "ICC profile", "EXIF metadata", "XMP metadata", "transparency"},
         {"dwebp", "-quiet", "IN", "-o", "OUT"},
         30,
         {"depth"}},
        {"webp lossless",
         "b.webp",
         [](auto& p, auto& f) {
             WebpOptions o;
             o.lossless = true;
             o.effort = 6;
             return write_webp(p, o, f);
         },
         [](auto& f) {
             return program_out({"webpinfo", f});
         },
         {"Canvas size 48 x 32", "Format: Lossless"},
         {"dwebp", "-quiet", "IN", "-o", "OUT"},
         45,
         {"depth"}},
        {"webp without alpha",
         "c.webp",
         [](auto& p, auto& f) {
             WebpOptions o;
             o.alpha = false;
             return write_webp(p, o, f);
         },
         [](auto& f) {
             return program_out({"webpinfo", f});
         },
         {"Alpha: 0"},
         {},
         0,
         {"alpha", "depth"}},
        {"heic",
         "a.heic",
         [](auto& p, auto& f) {
             HeifOptions o;
             o.codec = HeifCodec::Hevc;
             o.quality = 90;
             return write_heif(p, o, f);
         },
         [](auto& f) {
             return program_out({"heif-info", f});
         },
         {"image: 48x32", "alpha channel: yes", "color profile: prof", "Exif: ", "XMP: "},
         {"heif-convert", "IN", "OUT"},
         30,
         {"depth"}},
        {"avif 10-bit, written with 12",
         "a.avif",
         [](auto& p, auto& f) {
             HeifOptions o;
             o.quality = 90;
             o.bitDepth = 10;
             return write_heif(p, o, f);
         },
         [](auto& f) {
             return program_out({"avifdec", "--info", f});
         },
         {"Resolution +: 48x32", "Bit Depth +: 12", "Alpha +: Not premultiplied", "ICC Profile +: Present",
          "XMP Metadata +: Present", "Exif Metadata +: Present"},
         {"avifdec", "-d", "8", "IN", "OUT"},
         30,
         {"depth"}},
        {"avif lossless, 12-bit",
         "b.avif",
         [](auto& p, auto& f) {
             HeifOptions o;
             o.lossless = true;
             o.bitDepth = 12;
             o.speed = 9;
             return write_heif(p, o, f);
         },
         [](auto& f) {
             return program_out({"avifdec", "--info", f});
         },
         {"Bit Depth +: 12", "Format +: YUV444", "Matrix Coeffs. +: 0"},
         {"avifdec", "IN", "OUT"},
         60,
         {"depth"}},
        {"jxl lossy",
         "a.jxl",
         [](auto& p, auto& f) {
             JxlOptions o;
             o.quality = 90;
             o.effort = 3;
             return write_jxl(p, o, f);
         },
         [](auto& f) {
             return program_out({"jxlinfo", f});
         },
         {"48x32", "lossy", "16-bit RGBA"},
         {"djxl", "IN", "OUT"},
         30,
         {},
         false,
         false},
        {"jxl lossless",
         "b.jxl",
         [](auto& p, auto& f) {
             JxlOptions o;
             o.lossless = true;
             o.effort = 3;
             return write_jxl(p, o, f);
         },
         [](auto& f) {
             return program_out({"jxlinfo", f});
         },
         {"48x32", "lossless", "16-bit RGBA", "ICC profile"},
         {"djxl", "IN", "OUT"},
         INFINITY,
         {},
         true,
         false},
    };
    Picture source = ramps(48, 32, 16, true);
    source.metadata = sample_metadata();
    ASSERT_TRUE(write_work_file(source, at("source.miff")).ok);
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = at(c.file);
        const WriteResult written = c.write(source, file);
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(written.dropped, c.dropped);
        const std::string info = c.info(file);
        for (const std::string& has : c.infoHas)
            EXPECT_TRUE(std::regex_search(info, std::regex(has))) << has << "\n" << info;
        const bool metadataKept = c.name != std::string("webp without alpha");
        if (metadataKept) {
            EXPECT_EQ(exif_tags(file, {"Artist", "Title", "ProfileDescription"}),
                      std::string("Ada Quill\nHarbour at dusk\n") +
                          (c.iccInBox ? "Artifex Software sRGB ICC Profile\n" : "-\n"));
        }
        if (!c.decode.empty()) {
            std::vector<std::string> argv = c.decode;
            for (auto& a : argv) a = a == "IN" ? file : a == "OUT" ? at(std::string(c.file) + ".png") : a;
            ASSERT_EQ(run_program(argv).status, 0) << argv[0];
            EXPECT_GE(psnr(at("source.miff"), at(std::string(c.file) + ".png")), c.minPsnr);
        }
        // Our own reader gives the picture back with its metadata.
        const ReadResult back = read_picture(file);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.picture.width, 48);
        EXPECT_EQ(back.picture.height, 32);
        EXPECT_EQ(back.picture.alpha, c.name != std::string("webp without alpha"));
        if (metadataKept) {
            EXPECT_TRUE(back.picture.metadata.exif == source.metadata.exif);
            EXPECT_TRUE(back.picture.metadata.icc == (c.keepsIccBytes ? source.metadata.icc : ""));
            EXPECT_EQ(back.picture.metadata.xmp, source.metadata.xmp);
        }
    }
}

}  // namespace

namespace {

// Three frames of 100, 150 and 200 ms: animations (WebP, JPEG XL, an AVIF image sequence)
// keep frames and timing, a HEIC collection keeps the frames as its images and says that
// their timing is dropped.
TEST_F(Tmmodern, AnimationsAndCollectionsKeepEveryFrame) {
    struct Case {
        const char* name;
        const char* file;
        std::function<WriteResult(const Picture&, const std::string&)> write;
        std::function<int(const std::string&)> frames;  // as an independent reader counts them
        bool timed;
    };
    const std::vector<Case> cases = {
        {"webp", "anim.webp", [](auto& p, auto& f) { return write_webp(p, WebpOptions{}, f); },
         [](auto& f) {
             return count(program_out({"webpmux", "-info", f}), "\\n +[0-9]+: +32 +24 ");
         },
         true},
        {"jxl", "anim.jxl",
         [](auto& p, auto& f) {
             JxlOptions o;
             o.effort = 3;
             return write_jxl(p, o, f);
         },
         [](auto& f) {
             return count(program_out({"jxlinfo", f}), "frame: full image size");
         },
         true},
        {"avif", "anim.avif",
         [](auto& p, auto& f) {
             HeifOptions o;
             o.speed = 9;
             return write_heif(p, o, f);
         },
         [](auto& f) {
             return count(program_out({"avifdec", "--info", f}), "Decoded frame \\[");
         },
         true},
        {"heic", "coll.heic",
         [](auto& p, auto& f) {
             HeifOptions o;
             o.codec = HeifCodec::Hevc;
             return write_heif(p, o, f);
         },
         [](auto& f) {
             return count(program_out({"heif-info", f}), "image: 32x24");
         },
         false},
    };
    const Picture source = ramps(32, 24, 8, true, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = at(c.file);
        const WriteResult written = c.write(source, file);
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(written.dropped, c.timed ? std::vector<std::string>{} : std::vector<std::string>{"delays"});
        EXPECT_EQ(c.frames(file), 3);
        const ReadResult back = read_picture(file);
        ASSERT_TRUE(back.ok) << back.error;
        ASSERT_EQ(back.picture.frames.size(), 3u);
        if (c.timed) {
            for (int f = 0; f < 3; ++f) EXPECT_EQ(back.picture.frames[f].delayMs, 100 + 50 * f);
        }
        // The frames stay in order: the third frame's blue is its own.
        const Frame& third = back.picture.frames[2];
        EXPECT_NEAR(third.samples[2], (2 * 97) % 256, 12);
        EXPECT_NEAR(back.picture.frames[0].samples[2], 0, 12);
    }
}

// What the imaging library writes as a work file is read whole (palette, grey, alpha, 16
// bits, frames, profiles), and what we write it reads back unchanged.
TEST_F(Tmmodern, WorkFilesGoBothWaysWithTheImagingLibrary) {
    const std::string icc = "/usr/share/color/icc/ghostscript/srgb.icc";
    struct Case {
        const char* name;
        std::vector<std::string> make;  // convert's arguments before the work file
        int frames, bits;
        bool alpha;
    };
    const std::vector<Case> cases = {
        {"palette frames with delays",
         {"-delay", "20", "-size", "9x7", "xc:red", "xc:navy", "-colors", "2", "-depth", "8"},
         2,
         8,
         false},
        {"16-bit grey", {"-size", "9x7", "gradient:", "-depth", "16", "-colorspace", "Gray"}, 1, 16, false},
        {"grey with alpha",
         {"-size", "9x7", "gradient:", "-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-evaluate", "set",
          "40%", "+channel", "-depth", "8"},
         1,
         8,
         true},
        {"CMYK", {"-size", "9x7", "xc:cyan", "-colorspace", "CMYK", "-depth", "8"}, 1, 8, false},
        {"16-bit RGBA with profile",
         {"-size", "9x7", "gradient:orange-teal", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "-depth",
          "16", "-profile", icc},
         1,
         16,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{"convert"};
        argv.insert(argv.end(), c.make.begin(), c.make.end());
        argv.push_back(at("im.miff"));
        ASSERT_EQ(run_program(argv).status, 0);
        const ReadResult read = read_work_file(at("im.miff"));
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.picture.frames.size(), std::size_t(c.frames));
        EXPECT_EQ(read.picture.bits, c.bits);
        EXPECT_EQ(read.picture.alpha, c.alpha);
        EXPECT_EQ(read.picture.width, 9);
        if (c.frames > 1) {
            EXPECT_EQ(read.picture.frames[1].delayMs, 200);
        }
        ASSERT_TRUE(write_work_file(read.picture, at("ours.miff")).ok);
        if (c.name == std::string("CMYK")) {
            EXPECT_EQ(tram::test::identify(at("ours.miff"), "%[pixel:p{0,0}]"), "srgb(0,255,255)");
            continue;
        }
        EXPECT_EQ(tram::test::identify(at("ours.miff"), "%n %z %A|"), tram::test::identify(at("im.miff"), "%n %z %A|"));
        for (int f = 0; f < c.frames; ++f) {
            const std::string scene = "[" + std::to_string(f) + "]";
            EXPECT_EQ(psnr(at("im.miff") + scene, at("ours.miff") + scene), INFINITY);
        }
        if (c.name == std::string("16-bit RGBA with profile")) {
            EXPECT_TRUE(read.picture.metadata.icc == tram::test::read_file(icc));
        }
    }
    // An optimised animation's frames cover only what changed (and one is undone before the
    // next): each is laid over what the earlier ones left, as the library's coalescing does.
    ASSERT_EQ(run_program({"convert",
                           "-delay",
                           "10",
                           "-size",
                           "40x30",
                           "xc:white",
                           "(",
                           "-clone",
                           "0",
                           "-fill",
                           "red",
                           "-draw",
                           "rectangle 5,5 15,15",
                           ")",
                           "(",
                           "-clone",
                           "0",
                           "-fill",
                           "blue",
                           "-draw",
                           "rectangle 20,10 30,20",
                           ")",
                           "-layers",
                           "Optimize",
                           at("optimised.gif")})
                  .status,
              0);
    ASSERT_EQ(run_program({"convert", at("optimised.gif"), at("optimised.miff")}).status, 0);
    ASSERT_EQ(run_program({"convert", at("optimised.gif"), "-coalesce", at("coalesced.miff")}).status, 0);
    ASSERT_NE(tram::test::identify(at("optimised.miff"), "%wx%h|"), "40x30|40x30|40x30|");
    const ReadResult optimised = read_work_file(at("optimised.miff"));
    ASSERT_TRUE(optimised.ok) << optimised.error;
    ASSERT_EQ(optimised.picture.frames.size(), 3u);
    EXPECT_FALSE(optimised.picture.alpha);
    ASSERT_TRUE(write_work_file(optimised.picture, at("laid.miff")).ok);
    for (const char* scene : {"[0]", "[1]", "[2]"})
        EXPECT_EQ(psnr(at("coalesced.miff") + scene, at("laid.miff") + scene), INFINITY) << scene;

    // EXIF and XMP of a JPEG come across, EXIF as its TIFF block.
    ASSERT_EQ(run_program({"convert", "-size", "8x6", "xc:gray", at("tagged.jpg")}).status, 0);
    ASSERT_EQ(run_program({"exiftool", "-q", "-overwrite_original", "-Artist=Ada Quill", "-XMP-dc:Title=Harbour",
                           at("tagged.jpg")})
                  .status,
              0);
    ASSERT_EQ(run_program({"convert", at("tagged.jpg"), at("tagged.miff")}).status, 0);
    const ReadResult tagged = read_work_file(at("tagged.miff"));
    ASSERT_TRUE(tagged.ok) << tagged.error;
    ASSERT_EQ(tagged.picture.metadata.exif.substr(0, 2), "MM");
    // The orientation the header states is the EXIF's once read.
    ASSERT_EQ(run_program({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", at("tagged.jpg")}).status,
              0);
    ASSERT_EQ(run_program({"convert", at("tagged.jpg"), at("turned.miff")}).status, 0);
    std::string turned = tram::test::read_file(at("turned.miff"));
    const std::size_t named = turned.find("orientation=RightTop");
    ASSERT_NE(named, std::string::npos);
    turned.replace(named, 20, "orientation=TopLeft ");
    tram::test::write_file(at("turned.miff"), turned);
    const ReadResult upright = read_work_file(at("turned.miff"));
    ASSERT_TRUE(upright.ok) << upright.error;
    ASSERT_TRUE(write_jxl(upright.picture, JxlOptions{}, at("upright.jxl")).ok);
    EXPECT_EQ(exif_tags(at("upright.jxl"), {"Orientation#"}), "1\n");
    ASSERT_TRUE(write_webp(tagged.picture, WebpOptions{}, at("tagged.webp")).ok);
    EXPECT_EQ(exif_tags(at("tagged.webp"), {"Artist", "Title"}), "Ada Quill\nHarbour\n");
}

// A WebP whose EXIF says the camera was turned is read upright, and its EXIF then says so.
TEST_F(Tmmodern, WebpIsReadUprightAsItsExifSays) {
    Picture p = ramps(30, 20, 8, false);
    p.metadata.exif = exif_block(6, "x");
    // The first stored pixel, marked: once turned a quarter clockwise it is the top right one.
    p.frames[0].samples[0] = 255, p.frames[0].samples[1] = 255, p.frames[0].samples[2] = 255;
    WebpOptions lossless;
    lossless.lossless = true;
    ASSERT_TRUE(write_webp(p, lossless, at("turned.webp")).ok);
    const ReadResult back = read_picture(at("turned.webp"));
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.picture.width, 20);
    EXPECT_EQ(back.picture.height, 30);
    const auto& s = back.picture.frames[0].samples;
    const std::size_t topRight = (20 - 1) * 3;
    EXPECT_EQ(s[topRight] + s[topRight + 1] + s[topRight + 2], 3 * 255);
    ASSERT_EQ(back.picture.metadata.exif.size(), p.metadata.exif.size());
    EXPECT_EQ(back.picture.metadata.exif[18], 1);  // the value of IFD0's first entry
}

}  // namespace

namespace {

// A camera raw file is developed at 16 bits with its white balance as shot (the tinted grey
// comes out neutral), turned as it was taken, and goes on whole to a 16-bit target.
TEST_F(Tmmodern, CameraRawIsDevelopedAsShotUprightAt16Bits) {
    write_dng(at("camera.dng"), 64, 40, 6);
    EXPECT_EQ(sniff(at("camera.dng")), Kind::CameraRaw);
    const ReadResult raw = read_picture(at("camera.dng"));
    ASSERT_TRUE(raw.ok) << raw.error;
    const Picture& p = raw.picture;
    EXPECT_EQ(p.bits, 16);
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 64);
    const auto centre = pixel16(p, 20, 32);
    EXPECT_GT(centre[1], 2000);
    for (int c : {0, 2}) EXPECT_NEAR(centre[c], centre[1], centre[1] * 0.05) << "channel " << c;
    // Turned a quarter clockwise: the stored first corner is now the top right one.
    EXPECT_GT(pixel16(p, 38, 1)[1], centre[1] * 3 / 2);
    EXPECT_LT(pixel16(p, 1, 1)[1], centre[1] * 3 / 2);
    EXPECT_EQ(raw.dropped, std::vector<std::string>{"exif"});

    JxlOptions lossless;
    lossless.lossless = true;
    lossless.effort = 2;
    ASSERT_TRUE(write_jxl(p, lossless, at("camera.jxl")).ok);
    const std::string info = program_out({"jxlinfo", at("camera.jxl")});
    EXPECT_TRUE(std::regex_search(info, std::regex("40x64, .*lossless, 16-bit RGB\\b"))) << info;

    ReadOptions eight;
    eight.rawBits = 8;
    const ReadResult small = read_picture(at("camera.dng"), eight);
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.picture.bits, 8);
}

// Bad input is refused in words, and a write that fails leaves the target as it was.
TEST_F(Tmmodern, BadInputIsRefusedAndFailedWritesLeaveNothing) {
    write_dng(at("cut.dng"), 64, 40, 1, 12);
    tram::test::write_file(at("text.webp"), std::string("RIFF\x16\0\0\0WEBPVP8 nonsense", 23));
    tram::test::write_file(at("plain.txt"), "just some words, no picture at all");
    Picture good = ramps(32, 24, 8, true);
    ASSERT_TRUE(write_jxl(good, JxlOptions{}, at("whole.jxl")).ok);
    std::string jxl = tram::test::read_file(at("whole.jxl"));
    tram::test::write_file(at("cut.jxl"), jxl.substr(0, jxl.size() / 2));
    ASSERT_TRUE(write_heif(good, HeifOptions{}, at("whole.avif")).ok);
    std::string avif = tram::test::read_file(at("whole.avif"));
    tram::test::write_file(at("cut.avif"), avif.substr(0, avif.size() * 2 / 3));
    for (const char* name : {"cut.dng", "text.webp", "plain.txt", "cut.jxl", "cut.avif", "missing.webp"}) {
        SCOPED_TRACE(name);
        const ReadResult r = read_picture(at(name));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }

    // WebP holds at most 16383 pixels a side: the encoder fails, the old target stays.
    tram::test::write_file(at("kept.webp"), "the user's file");
    const WriteResult tooWide = write_webp(ramps(17000, 2, 8, false), WebpOptions{}, at("kept.webp"));
    EXPECT_FALSE(tooWide.ok);
    EXPECT_NE(tooWide.error.find("16383"), std::string::npos) << tooWide.error;
    EXPECT_EQ(tram::test::read_file(at("kept.webp")), "the user's file");
    EXPECT_FALSE(write_heif(good, HeifOptions{}, at("no/such/folder/x.avif")).ok);
    EXPECT_FALSE(write_webp(Picture{}, WebpOptions{}, at("empty.webp")).ok);
    EXPECT_FALSE(fs::exists(at("empty.webp")));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind(".tramorine-", 0), std::string::npos) << entry.path();
}

}  // namespace
