// Every option field that a dialog offers changes the written file as the dialog says:
// each case converts through tramorine-batch with the first values or --set items and
// reads the result back with a reader of its own (soxi, ffprobe, pngcheck, tiffinfo, the
// PDF content stream, the file's header, compare). Values outside a field's range are
// refused with exit status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::read_file;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class OptionsEffect : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool :
             {"ffmpeg", "ffprobe", "sox", "soxi", "lame", "pngcheck", "tiffinfo", "convert", "compare"})
            if (!tram::test::have_program(tool)) GTEST_SKIP() << tool << " is missing";
        dir_ = tram::test::fresh_folder("options-effect");
        auto make = [](std::vector<std::string> argv) {
            ProgramRun r = run_program(argv);
            ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
        };
        fs::create_directories(dir_ / "frames");
        make({"sox", "-n", "-r", "44100", "-c", "2", src("tone.wav"), "synth", "1", "sine", "440", "sine", "660"});
        make({"lame", "--quiet", src("tone.wav"), src("stereo.mp3")});
        make({"lame", "--quiet", "-a", src("tone.wav"), src("mono.mp3")});
        make({"convert", "-size", "70x46", "gradient:red-blue", src("small.png")});
        make({"convert", "-size", "96x72", "-seed", "7", "plasma:fractal", src("photo.png")});
        for (int i = 0; i < 4; ++i)
            make({"convert", "-size", "320x240", "xc:rgb(" + std::to_string(40 * i) + ",90,20)",
                  (dir_ / "frames" / ("f" + std::to_string(i) + ".png")).string()});
        make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f",
              "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100", "-ac", "2", "-c:v", "mjpeg", "-c:a",
              "pcm_s16le", src("clip.avi")});
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string src(const std::string& name) { return (dir_ / name).string(); }
    static std::vector<std::string> frames() {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) out.push_back((dir_ / "frames" / ("f" + std::to_string(i) + ".png")).string());
        return out;
    }

    // tramorine-batch on sources into a fresh folder; the written file's path in out.
    static ProgramRun batch(const std::string& to, const std::vector<std::string>& sources,
                            const std::vector<std::string>& sets, const std::string& written, std::string* out,
                            const std::string& single = "") {
        static int run = 0;
        const fs::path folder = dir_ / ("out" + std::to_string(++run));
        std::vector<std::string> argv{kBatch, "--yes", "--quiet", "--to", to, "--out", folder.string()};
        if (!single.empty()) argv.insert(argv.end(), {"--single", single});
        for (const auto& s : sets) argv.insert(argv.end(), {"--set", s});
        argv.insert(argv.end(), sources.begin(), sources.end());
        if (out) *out = (folder / written).string();
        return run_program(argv);
    }

    static fs::path dir_;
};
fs::path OptionsEffect::dir_;

// One reader's answer for the file a case wrote.
using Reader = std::function<std::string(const std::string& path)>;

struct Case {
    const char* what;
    const char* to;
    std::vector<std::string> sources;
    std::vector<std::string> sets;
    const char* written;  // the target's name in the out folder
    Reader read;
    std::string expected;  // a regular expression the reader's answer matches
    const char* single = "";
};

std::string soxi_channels(const std::string& path) {
    return std::to_string(static_cast<int>(tram::test::soxi("-c", path)));
}

// The PDF's image placement operator: "w 0 0 h x y cm".
std::string pdf_placement(const std::string& path) {
    std::smatch m;
    const std::string text = read_file(path);
    static const std::regex cm(R"((\d+(\.\d+)? 0 0 \d+(\.\d+)? \d+(\.\d+)? \d+(\.\d+)?) cm)");
    std::string media;
    std::smatch box;
    static const std::regex mediaBox(R"(MediaBox \[0 0 ([\d.]+ [\d.]+)\])");
    if (std::regex_search(text, box, mediaBox)) media = box[1];
    return std::regex_search(text, m, cm) ? std::string(m[1]) + " on " + media : "no placement";
}

// The chunk pngcheck names for the comment.
std::string png_comment_chunk(const std::string& path) {
    const std::string out = run_program({"pngcheck", "-v", path}).out;
    std::smatch m;
    static const std::regex chunk(R"(chunk (tEXt|zTXt) at offset \S+, length \d+, keyword: comment)");
    return std::regex_search(out, m, chunk) ? std::string(m[1]) : "none";
}

std::string tiff_fields(const std::string& path) {
    const std::string out = run_program({"tiffinfo", path}).out;
    std::smatch bits, artist;
    std::regex_search(out, bits, std::regex(R"(Bits/Sample: (\d+))"));
    std::regex_search(out, artist, std::regex(R"(Artist: ([^\n]*))"));
    return "bits " + (bits.size() ? bits[1].str() : std::string("?")) + " artist " +
           (artist.size() ? artist[1].str() : std::string());
}

std::string tiff_scheme(const std::string& path) {
    const std::string out = run_program({"tiffinfo", path}).out;
    std::smatch bits, scheme;
    std::regex_search(out, bits, std::regex(R"(Bits/Sample: (\d+))"));
    std::regex_search(out, scheme, std::regex(R"(Compression Scheme: ([^\n]*))"));
    return "bits " + (bits.size() ? bits[1].str() : std::string("?")) + " " +
           (scheme.size() ? scheme[1].str() : std::string());
}

// TARGA header: colour map type, image type, bits per pixel.
std::string tga_header(const std::string& path) {
    const std::string h = read_file(path);
    if (h.size() < 18) return "short";
    return "map " + std::to_string(h[1]) + " type " + std::to_string(h[2]) + " bits " + std::to_string(uint8_t(h[16]));
}

// ILBM BMHD: the number of bit planes.
std::string ilbm_planes(const std::string& path) {
    const std::string d = read_file(path);
    const auto at = d.find("BMHD");
    return at == std::string::npos || d.size() < at + 17 ? "no BMHD" : std::to_string(uint8_t(d[at + 16]));
}

std::string probe(const std::string& path, const std::string& stream, const std::string& entries) {
    std::string out = run_program({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", entries, "-of",
                                   "csv=p=0", path})
                          .out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}
std::string stream_types(const std::string& path) {
    std::string out =
        run_program({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path}).out;
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

// The MPEG video stream: pixel and display aspect, frame rate (ffprobe's order).
std::string mpeg_rate_and_aspect(const std::string& path) {
    return probe(path, "v:0", "stream=r_frame_rate,sample_aspect_ratio,display_aspect_ratio");
}
std::string mpeg_stream_fields(const std::string& path) {
    return probe(path, "v:0", "stream=profile,level,color_primaries,color_transfer,color_space,field_order");
}
// From the bitstream itself: the first picture coding extension's intra DC precision
// (bits - 8) and top field first, and the sequence header's bit rate.
std::string mpeg_picture_fields(const std::string& path) {
    const std::string d = read_file(path);
    std::string out;
    const auto seq = d.find(std::string("\0\0\1\xB3", 4));
    if (seq != std::string::npos && d.size() > seq + 11) {
        const auto* b = reinterpret_cast<const uint8_t*>(d.data() + seq + 4);
        out += "bit rate " + std::to_string(((b[4] << 10) | (b[5] << 2) | (b[6] >> 6)) * 400);
    }
    for (auto at = d.find(std::string("\0\0\1\xB5", 4)); at != std::string::npos && d.size() > at + 8;
         at = d.find(std::string("\0\0\1\xB5", 4), at + 4)) {
        const auto* b = reinterpret_cast<const uint8_t*>(d.data() + at + 4);
        if (b[0] >> 4 != 8) continue;
        out += " dc " + std::to_string((b[2] >> 2) & 3) + " top " + std::to_string(b[3] >> 7);
        break;
    }
    return out;
}

// The first group of pictures' time code: its drop-frame flag.
std::string gop_time_code(const std::string& path) {
    const std::string d = read_file(path);
    const auto at = d.find(std::string("\0\0\1\xB8", 4));
    if (at == std::string::npos || d.size() < at + 5) return "no group of pictures";
    return uint8_t(d[at + 4]) >> 7 ? "drop-frame time code" : "time code";
}

std::string mp3_tags(const std::string& path) { return probe(path, "a:0", "format_tags=title,artist,album"); }

// Root-mean-square error of the icon against the source scaled to its size.
std::string icon_error(const std::string& path) {
    const std::string png = path + ".png", reference = path + ".ref.png";
    run_program({"convert", path, png});
    const std::string size = run_program({"identify", "-format", "%wx%h", png}).out;
    run_program(
        {"convert", std::string(path).substr(0, path.rfind("/out")) + "/photo.png", "-resize", size + "!", reference});
    const std::string out = run_program({"compare", "-metric", "RMSE", reference, png, "null:"}).err;
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"(\((0\.\d+|[\d.e-]+)\))"))) return "no error figure: " + out;
    return std::stod(m[1]) < 0.04 ? "close " + size : "far " + std::string(m[1]) + " " + size;
}

TEST_F(OptionsEffect, EveryMendedFieldChangesTheWrittenFile) {
    const std::string mp3 = src("stereo.mp3"), avi = src("clip.avi"), small = src("small.png"),
                      photo = src("photo.png");
    const Case cases[] = {
        // The source's channels by default; the run's channel choice.
        {"WAV keeps a stereo source's channels", "WAV", {mp3}, {}, "stereo.wav", soxi_channels, "2"},
        {"WAV keeps a mono source's channel", "WAV", {src("mono.mp3")}, {}, "mono.wav", soxi_channels, "1"},
        {"WAV mono for the run", "WAV", {mp3}, {"WAV/channels=mono"}, "stereo.wav", soxi_channels, "1"},
        {"WAV stereo from a mono source", "WAV", {src("mono.mp3")}, {"WAV/stereo=1"}, "mono.wav", soxi_channels, "2"},
        // A film keeps its sound; the audio bit rate reaches the encoder.
        {"AVI to MPEG keeps the sound", "MPG", {avi}, {}, "clip.mpg", stream_types, "video audio "},
        {"AVI to MPEG video only", "MPG", {avi}, {"MPEG_AVI/video_only=1"}, "clip.mpg", stream_types, "video "},
        {"AVI audio bit rate",
         "MPG",
         {avi},
         {"MPEG_AVI/audio_bitrate=192"},
         "clip.mpg",
         [](const std::string& p) { return probe(p, "a:0", "stream=bit_rate"); },
         "192000"},
        {"AVI audio bit rate, layer I",
         "MPG",
         {avi},
         {"MPEG_AVI/layer=1", "MPEG_AVI/audio_bitrate=384"},
         "clip.mpg",
         [](const std::string& p) { return probe(p, "a:0", "stream=codec_name,bit_rate"); },
         "mp1,384000"},
        // PDF: centred at the picture's own resolution, or placed and sized as asked.
        {"PDF centred on an A4 page, turned with the picture",
         "PDF",
         {small},
         {},
         "small.pdf",
         pdf_placement,
         "70 0 0 46 386 27[45] on 842 595"},
        {"PDF at 36 dpi, centred",
         "PDF",
         {small},
         {"PDF/hauteur=36", "PDF/largeur=36"},
         "small.pdf",
         pdf_placement,
         "140 0 0 92 351 25[12] on 842 59[56]"},
        {"PDF placed on A4 at 144 dpi",
         "PDF",
         {small},
         {"PDF/centre=0", "PDF/x=100", "PDF/y=200", "PDF/largeur=144", "PDF/formatPage=A4"},
         "small.pdf",
         pdf_placement,
         "35 0 0 23 100 200 on 842 595"},
        {"PDF page of the picture's size",
         "PDF",
         {small},
         {"PDF/formatPage="},
         "small.pdf",
         pdf_placement,
         "70 0 0 46 0 0 on 70 46"},
        // PNG comment: compressed only when asked.
        {"PNG comment as tEXt",
         "PNG",
         {small},
         {"PNG/comment=1", "PNG/commentTxt=a note", "PNG/compresscomment=0"},
         "small.png",
         png_comment_chunk,
         "tEXt"},
        {"PNG comment as zTXt",
         "PNG",
         {small},
         {"PNG/comment=1", "PNG/commentTxt=a note", "PNG/compresscomment=1"},
         "small.png",
         png_comment_chunk,
         "zTXt"},
        // TIFF: the Artist tag and the colour counts.
        {"TIFF artist, 16 colours",
         "TIF",
         {photo},
         {"TIFF/author=1", "TIFF/authorTxt=Ann Author", "TIFF/nbcolors=16"},
         "photo.tif",
         tiff_fields,
         "bits 4 artist Ann Author"},
        {"TIFF black and white, no artist",
         "TIF",
         {photo},
         {"TIFF/nbcolors=2", "TIFF/authorTxt=Ann"},
         "photo.tif",
         tiff_fields,
         "bits 1 artist "},
        {"TIFF 256 colours", "TIF", {photo}, {"TIFF/nbcolors=256"}, "photo.tif", tiff_fields, "bits 8 artist "},
        {"GIF interlaced by the flag alone",
         "GIF",
         {photo},
         {"GIF/type=26", "GIF/interlace=1"},
         "photo.gif",
         [](const std::string& p) { return tram::test::identify(p, "%[interlace]"); },
         "GIF"},
        {"GIF not interlaced",
         "GIF",
         {photo},
         {"GIF/type=26", "GIF/interlace=0"},
         "photo.gif",
         [](const std::string& p) { return tram::test::identify(p, "%[interlace]"); },
         "None"},
        // Fax compressions make a colour picture black and white, the only pictures they hold.
        {"TIFF Fax 3 on a colour picture",
         "TIF",
         {photo},
         {"TIFF/compression=12"},
         "photo.tif",
         tiff_scheme,
         "bits 1 CCITT Group 3"},
        {"TIFF Group 4 on a colour picture",
         "TIF",
         {photo},
         {"TIFF/compression=13"},
         "photo.tif",
         tiff_scheme,
         "bits 1 CCITT Group 4"},
        // TARGA: colour-mapped for 2, 16 and 256 colours, true colour otherwise.
        {"TGA 256 colours", "TGA", {photo}, {"TARGA/nbcolors=256"}, "photo.tga", tga_header, "map 1 type 1 bits 8"},
        {"TGA 16 colours, RLE",
         "TGA",
         {photo},
         {"TARGA/nbcolors=16", "TARGA/compression=1"},
         "photo.tga",
         tga_header,
         "map 1 type 9 bits 8"},
        {"TGA true colour", "TGA", {photo}, {"TARGA/nbcolors=255"}, "photo.tga", tga_header, "map 0 type 2 bits 24"},
        // IFF and LBM: the bit planes of the colour count.
        {"IFF 16 colours", "IFF", {photo}, {"IFF/nbcolors=16"}, "photo.iff", ilbm_planes, "4"},
        {"LBM black and white", "LBM", {photo}, {"LBM/nbcolors=2"}, "photo.lbm", ilbm_planes, "1"},
        {"IFF first values: true colour", "IFF", {photo}, {}, "photo.iff", ilbm_planes, "24"},
        // A 256-colour icon from the imaging library's quantiser.
        {"ICO 256 colours", "ICO", {photo}, {}, "photo.ico", icon_error, "close 32x32"},
        {"ICO 48 pixels", "ICO", {photo}, {"ICO/size=48"}, "photo.ico", icon_error, "close 48x48"},
        // MPEG: the rate each entry names, the aspect chosen, the stream fields.
        {"NTSC encapsulated film",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=1"},
         "film.mpg",
         mpeg_rate_and_aspect,
         ".*,24000/1001",
         "film.mpg"},
        {"NTSC video",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=2"},
         "film.mpg",
         mpeg_rate_and_aspect,
         ".*,30000/1001",
         "film.mpg"},
        {"Standard cinema",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=3"},
         "film.mpg",
         mpeg_rate_and_aspect,
         ".*,24/1",
         "film.mpg"},
        {"PAL video (625/50)",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=4"},
         "film.mpg",
         mpeg_rate_and_aspect,
         ".*,25/1",
         "film.mpg"},
        {"progressive PAL",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=5"},
         "film.mpg",
         mpeg_rate_and_aspect,
         ".*,50/1",
         "film.mpg"},
        {"NTSC double frame",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=6"},
         "film.mpg",
         mpeg_rate_and_aspect,
         ".*,60000/1001",
         "film.mpg"},
        {"NTSC drop frame video",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=7"},
         "film.mpg",
         [](const std::string& p) { return probe(p, "v:0", "stream=r_frame_rate") + " " + gop_time_code(p); },
         "30000/1001 drop-frame time code",
         "film.mpg"},
        {"NTSC video has no drop-frame time code",
         "MPG",
         frames(),
         {"MPEG/frame_rate_code=2"},
         "film.mpg",
         gop_time_code,
         "time code",
         "film.mpg"},
        {"MPEG-1 4:3 on 4:3 pictures: square pixels",
         "MPG",
         frames(),
         {"MPEG/MPEG_1=1", "MPEG/aspect_ratio=2"},
         "film.mpg",
         mpeg_rate_and_aspect,
         "1:1,4:3,.*",
         "film.mpg"},
        {"MPEG first values: square pixels",
         "MPG",
         frames(),
         {},
         "film.mpg",
         mpeg_rate_and_aspect,
         "1:1,4:3,24/1",
         "film.mpg"},
        {"MPEG-2 16:9",
         "MPG",
         frames(),
         {"MPEG/aspect_ratio=3"},
         "film.mpg",
         mpeg_rate_and_aspect,
         "4:3,16:9,.*",
         "film.mpg"},
        {"MPEG-2 stream fields",
         "MPG",
         frames(),
         {"MPEG/profile_id=5", "MPEG/level_id=8", "MPEG/color_primaries=5", "MPEG/trans_characteristics=8",
          "MPEG/matrix_coeff=4", "MPEG/top_field=1"},
         "film.mpg",
         mpeg_stream_fields,
         "Simple,8,fcc,linear,bt470bg,tt",
         "film.mpg"},
        {"MPEG-2 main profile, low level",
         "MPG",
         frames(),
         {"MPEG/level_id=10", "MPEG/color_primaries=1"},
         "film.mpg",
         mpeg_stream_fields,
         "Main,10,unknown,unknown,bt709,bb",
         "film.mpg"},
        {"MPEG-2 DC precision, top field and the run's bit rate",
         "MPG",
         frames(),
         {"MPEG/intra_dc_precision=3", "MPEG/top_field=1", "MPEG/bitrate=3000000"},
         "film.mpg",
         mpeg_picture_fields,
         "bit rate 3000000 dc 2 top 1",
         "film.mpg"},
        {"MPEG-2 first values",
         "MPG",
         frames(),
         {},
         "film.mpg",
         mpeg_picture_fields,
         "bit rate 5000000 dc 1 top 0",
         "film.mpg"},
        {"MPEG-2 at the High level's 80 Mbit/s",
         "MPG",
         frames(),
         {"MPEG/bitrate=80000000"},
         "film.mpg",
         mpeg_picture_fields,
         "bit rate 80000000 dc 1 top 0",
         "film.mpg"},
        // MP3 tags for the run.
        {"MP3 tags",
         "MP3",
         {src("tone.wav")},
         {"MP3/title=Song", "MP3/artist=Ann", "MP3/album=Live"},
         "tone.mp3",
         mp3_tags,
         "Song,Ann,Live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string written;
        ProgramRun r = batch(c.to, c.sources, c.sets, c.written, &written, c.single);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string got = c.read(written);
        EXPECT_TRUE(std::regex_match(got, std::regex(c.expected))) << "read \"" << got << "\", wanted " << c.expected;
    }
}

// A PDF of photos is about the size of the photos: JPEG pictures stay JPEG data, others are
// compressed losslessly; each page turns with its picture.
TEST_F(OptionsEffect, PdfPagesAreCompressedAndFollowTheirPictures) {
    if (!tram::test::have_program("pdfimages") || !tram::test::have_program("pdfinfo"))
        GTEST_SKIP() << "poppler-utils missing";
    ASSERT_EQ(
        run_program({"convert", "-size", "600x400", "-seed", "3", "plasma:fractal", "-quality", "85", src("wide.jpg")})
            .status,
        0);
    ASSERT_EQ(run_program({"convert", "-size", "300x500", "gradient:white-navy", src("tall.png")}).status, 0);
    std::string written;
    ProgramRun r = batch("PDF", {src("wide.jpg"), src("tall.png")}, {}, "both.pdf", &written, "both");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string images = run_program({"pdfimages", "-list", written}).out;
    EXPECT_TRUE(std::regex_search(images, std::regex(R"(\n\s*1\s+0\s+image\s+600\s+400\s+rgb\s+3\s+8\s+jpeg)")))
        << images;
    EXPECT_LT(fs::file_size(written), fs::file_size(src("wide.jpg")) + 300 * 500 * 3 / 4) << images;
    const std::string pages = run_program({"pdfinfo", "-f", "1", "-l", "2", written}).out;
    EXPECT_TRUE(std::regex_search(pages, std::regex(R"(Page +1 size: +842 x 595 )"))) << pages;
    EXPECT_TRUE(std::regex_search(pages, std::regex(R"(Page +2 size: +595 x 842 )"))) << pages;
}

// A film of the selection holds every frame of every source; an odd picture size becomes
// the even size the encoder takes, and the line says so.
TEST_F(OptionsEffect, AFilmHoldsEveryFrameOfEverySource) {
    ASSERT_EQ(run_program({"convert", "-size", "257x131", "xc:red", "xc:green", "xc:blue", "-set", "delay", "10",
                           src("three.gif")})
                  .status,
              0);
    ASSERT_EQ(run_program({"convert", "-size", "257x131", "xc:yellow", src("one.png")}).status, 0);
    ASSERT_EQ(run_program({"convert", "-size", "257x131", "xc:white", "xc:black", src("two.tif")}).status, 0);
    std::string written;
    const fs::path folder = dir_ / "film-frames";
    ProgramRun r = run_program({kBatch, "--yes", "--to", "MPG", "--out", folder.string(), "--single", "film",
                                src("three.gif"), src("one.png"), src("two.tif")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string film =
        run_program({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=width,height,nb_read_frames", "-of", "csv=p=0", (folder / "film.mpg").string()})
            .out;
    EXPECT_TRUE(std::regex_search(film, std::regex("^258,132,6,?\\s"))) << film;
    EXPECT_NE(r.out.find("the film is 258x132: MPEG takes even sizes only, the pictures are 257x131"),
              std::string::npos)
        << r.out;
}

// A colour on the command line is written as people write it, #RRGGBB; the field stores
// 0xBBGGRR.
TEST_F(OptionsEffect, AColourIsGivenAsRrGgBb) {
    ASSERT_EQ(run_program({"convert", "-size", "20x10", "xc:#FF8000", "xc:white", "+append", src("halves.png")}).status,
              0);
    std::string written;
    ProgramRun r =
        batch("GIF", {src("halves.png")}, {"GIF/transparency=1", "GIF/color=#FF8000"}, "halves.gif", &written);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tram::test::identify(written, "%[fx:p{2,2}.a] %[fx:p{30,2}.a]"), "0 1")
        << "orange transparent, white kept";
}

TEST_F(OptionsEffect, AnOffPagePositionIsReportedAndNothingWritten) {
    std::string written;
    ProgramRun r =
        batch("PDF", {src("small.png")}, {"PDF/centre=0", "PDF/x=760", "PDF/formatPage=letter"}, "small.pdf", &written);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the picture (70x46 points) at +760+0 does not fit on the page of 792x612 points"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(written));
}

TEST_F(OptionsEffect, ValuesOutsideTheDialogsRangesAreRefusedWithExitTwo) {
    const std::pair<const char*, const char*> refused[] = {
        {"JPEG/quality=150", "JPEG/quality takes 1 to 100"},
        {"JPEG/quality=0", "JPEG/quality takes 1 to 100"},
        {"JPEG/colorspace=109", "JPEG/colorspace takes 100, 102 or 110 (or 0: the picture's own)"},
        {"ICO/size=300", "ICO/size takes 1 to 256"},
        {"MP3/samplesPerSec=7", "MP3/samplesPerSec takes 16, 22.05, 24, 32, 44.1 or 48"},
        {"MPEG_AVI/vbv_buffer=5000", "MPEG_AVI/vbv_buffer takes 1 to 1023 (or 0: the encoder's own)"},
        {"PDF/formatPage=XYZ", "PDF/formatPage takes a page format: A3, A4"},
        {"PDF/x=2000", "PDF/x takes 0 to 1224"},
        {"MPEG/frame_rate_code=8", "MPEG/frame_rate_code takes 1 to 7"},
        {"TIFF/nbcolors=8", "TIFF/nbcolors takes 2, 16, 256 or 255"},
        {"WAV/channels=both", "--set WAV/channels takes source, stereo, mono, left or right"},
        {"MPEG/bitrate=5", "--set MPEG/bitrate takes bits per second"},
    };
    for (auto [set, message] : refused) {
        SCOPED_TRACE(set);
        std::string written;
        ProgramRun r = batch("JPG", {src("small.png")}, {set}, "small.jpg", &written);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(written));
    }
    {
        // Each value is in its list, but layer II has no 448 kbit/s.
        std::string written;
        ProgramRun r =
            batch("JPG", {src("small.png")}, {"MPEG_AVI/layer=2", "MPEG_AVI/audio_bitrate=448"}, "small.jpg", &written);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("MPEG_AVI/audio_bitrate 448 is no bit rate of layer II"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(written));
    }
    std::string tag(30, 't');
    ProgramRun r = batch("MP3", {src("tone.wav")}, {"MP3/title=" + tag}, "tone.mp3", nullptr);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("an MP3 tag holds at most 29 characters"), std::string::npos) << r.err;
    // The edges of a range are taken.
    for (const char* set : {"JPEG/quality=1", "JPEG/quality=100", "ICO/size=256", "MP3/samplesPerSec=22.05"})
        EXPECT_EQ(batch("JPG", {src("small.png")}, {set}, "small.jpg", nullptr).status, 0) << set;
}

TEST_F(OptionsEffect, HelpNamesTheSessionChoices) {
    ProgramRun r = run_program({kBatch, "--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* name : {"MP3/title", "MP3/artist", "MP3/album", "MP3/comment", "WAV/channels", "MPEG/bitrate"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
}

}  // namespace
