// tramorine-batch results read back with independent readers: what a fresh installation
// writes is what a user would call right (no stray transparency, the frame a viewer shows,
// no output lost, reports naming what was written, clean output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::identify;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

void put16(std::string& b, int v) {
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}
void put32(std::string& b, uint32_t v) {
    put16(b, int(v & 0xffff));
    put16(b, int(v >> 16));
}

// A placeable Windows metafile of width x height units at perInch units per inch: a
// rectangle over the top-left quarter. badRecord adds a record longer than the header allows.
std::string placeable_wmf(int width, int height, int perInch, bool badRecord = false) {
    std::string records;
    auto record = [&records](int function, std::vector<int> params) {
        put32(records, uint32_t(3 + params.size()));
        put16(records, function);
        for (int p : params) put16(records, p);
    };
    record(0x0103, {8});              // SetMapMode(MM_ANISOTROPIC)
    record(0x020B, {0, 0});           // SetWindowOrg
    record(0x020C, {height, width});  // SetWindowExt
    if (badRecord) {
        put32(records, 40);
        put16(records, 0x0F43);
        records += std::string(10, '\0');
    } else {
        record(0x041B, {height / 2, width / 2, 0, 0});  // Rectangle
    }
    record(0, {});  // end
    std::string b;
    put32(b, 0x9AC6CDD7u);
    for (int v : {0, 0, 0, width, height, perInch, 0, 0}) put16(b, v);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
    put16(b, sum);
    for (int v : {1, 9, 0x300}) put16(b, v);
    put32(b, uint32_t(9 + records.size() / 2));
    put16(b, 0);
    put32(b, 7);
    put16(b, 0);
    return b + records;
}

class BatchResults : public tram::test::TempFolder {
protected:
    BatchResults() : TempFolder("results") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
        fs::create_directories(root / "out");
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name = "") const {
        return name.empty() ? (root / "out").string() : (root / "out" / name).string();
    }
    // Makes a source with ImageMagick's convert: the arguments before the output name.
    std::string make(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), "convert");
        args.push_back(in(name));
        ProgramRun r = run_program(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return in(name);
    }
    ProgramRun batch(std::vector<std::string> args) {
        args.insert(args.begin(), kBatch);
        return run_program(args);
    }
};

// A fresh installation makes no pixel transparent: pure black stays opaque black.
TEST_F(BatchResults, OpaqueSourcesStayOpaque) {
    make("bw.pbm", {"-size", "20x20", "xc:black", "-fill", "white", "-draw", "rectangle 0,0 9,19"});
    make("photo.jpg", {"-size", "20x20", "xc:black", "-fill", "red", "-draw", "rectangle 0,0 9,9"});
    struct Case {
        const char* to;
        const char* ext;
        std::vector<std::string> sets;
        const char* alpha;  // identify's %A of the target
    } cases[] = {
        {"PNG", "png", {}, "False"},
        {"GIF", "gif", {}, "False"},
        // A stored colour without the flag, as older first values left it.
        {"PNG", "png", {"PNG/color=0", "PNG/transparency=0"}, "False"},
        {"GIF", "gif", {"GIF/color=0", "GIF/transparency=0"}, "False"},
        // The flag with a colour still makes that colour transparent.
        {"PNG", "png", {"PNG/color=0", "PNG/transparency=1"}, "True"},
        {"GIF", "gif", {"GIF/color=0", "GIF/transparency=1"}, "True"},
    };
    for (const auto& c : cases) {
        for (const char* base : {"bw", "photo"}) {
            SCOPED_TRACE(std::string(c.to) + " " + base + " " + (c.sets.empty() ? "" : c.sets[0]));
            fs::remove_all(out());
            std::vector<std::string> args = {"--to", c.to, "--out", out(), "--yes"};
            for (const auto& s : c.sets) args.insert(args.end(), {"--set", s});
            args.push_back(in(std::string(base) + (base[0] == 'b' ? ".pbm" : ".jpg")));
            ProgramRun r = batch(args);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(identify(out(std::string(base) + "." + c.ext), "%A"), c.alpha);
        }
    }
}

// A multi-picture source into a single-picture target gives the first picture (an icon
// its largest); multi-picture targets keep them all.
TEST_F(BatchResults, MultiPictureSourcesGiveTheirFirstPicture) {
    make("anim.gif", {"-size", "8x8", "xc:red", "xc:lime", "xc:blue"});
    make("pages.tif", {"-size", "8x8", "xc:red", "xc:lime", "xc:blue"});
    make("layers.psd", {"-size", "8x8", "xc:red", "xc:lime", "xc:blue"});
    make("icon.ico",
         {"-size", "16x16", "xc:blue", "(", "-size", "48x48", "xc:lime", ")", "(", "-size", "32x32", "xc:red", ")"});
    struct Case {
        const char* source;
        const char* to;
        const char* target;
        const char* read;  // size and rounded RGB of pixel (4,4) of every picture, one per line
    } cases[] = {
        {"anim.gif", "PNG", "anim.png", "8 8 100\n"},
        {"anim.gif", "JPG", "anim.jpg", "8 8 100\n"},
        {"pages.tif", "PNG", "pages.png", "8 8 100\n"},
        {"layers.psd", "PNG", "layers.png", "8 8 100\n"},
        {"icon.ico", "PNG", "icon.png", "48 48 010\n"},
        {"anim.gif", "GIF", "anim.gif", "8 8 100\n8 8 010\n8 8 001\n"},
        {"pages.tif", "TIF - TIFF Tagged Image File Format", "pages.tif", "8 8 100\n8 8 010\n8 8 001\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.to);
        ProgramRun r = batch({"--to", c.to, "--out", out(), "--on-exists", "overwrite", in(c.source)});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // Rounded channels: JPEG shifts pure colours slightly.
        EXPECT_EQ(identify(out(c.target), "%w %h %[fx:round(p{4,4}.r)]%[fx:round(p{4,4}.g)]%[fx:round(p{4,4}.b)]\n"),
                  c.read);
    }
}

// Two failing sounds in one batch: each line carries its own reason, in full. A reason read
// beside the call that replaces it came out as a stray byte or as the file before's.
TEST_F(BatchResults, FailingSoundsGiveTheirOwnReason) {
    tram::test::write_file(in("junk.wav"), std::string(600, 'x'));
    tram::test::write_file(in("nofmt.wav"), std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    struct Case {
        const char* to;
        const char* ext;
        const char* junk;  // the reason of each file, after "not written: "
        const char* nofmt;
    } cases[] = {
        {"AU", "au", "sox: can't open input file `%s': WAVE: RIFF header not found",
         "sox: can't open input file `%s': WAVE chunk fmt not found"},
        {"MP3", "mp3", "mp3: not a RIFF WAVE file: %s", "mp3: no sound data: %s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, "--out", out(), in("junk.wav"), in("nofmt.wav")});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        for (auto [base, reason] : {std::pair{"junk", c.junk}, std::pair{"nofmt", c.nofmt}}) {
            const std::string source = in(std::string(base) + ".wav");
            char expected[512];
            std::snprintf(expected, sizeof expected, reason, source.c_str());
            const std::string line =
                source + " -> " + out(std::string(base) + "." + c.ext) + ": not written: " + expected + "\n";
            EXPECT_NE(r.err.find(line), std::string::npos) << "wanted: " << line << "got:\n" << r.err;
            EXPECT_FALSE(fs::exists(out(std::string(base) + "." + c.ext)));
        }
    }
}

// Metafiles are drawn at the size they were made for, whatever their units, unless the
// run sets one.
TEST_F(BatchResults, MetafilesKeepTheirOwnSize) {
    tram::test::write_file(in("screen.wmf"), placeable_wmf(368, 482, 96));
    tram::test::write_file(in("twips.wmf"), placeable_wmf(368 * 15, 482 * 15, 1440));
    struct Case {
        const char* source;
        std::vector<std::string> extra;
        const char* size;
    } cases[] = {
        {"screen.wmf", {}, "368x482"},
        {"twips.wmf", {}, "368x482"},
        {"screen.wmf", {"--metafile-size", "200x100"}, "200x100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + (c.extra.empty() ? std::string() : " " + c.extra[1]));
        std::vector<std::string> args = {"--to", "PNG", "--out", out(), "--on-exists", "overwrite"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(in(c.source));
        ProgramRun r = batch(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string target = out(fs::path(c.source).stem().string() + ".png");
        EXPECT_EQ(identify(target, "%wx%h"), c.size);
    }
    EXPECT_EQ(batch({"--to", "PNG", "--out", out(), "--metafile-size", "0x10", in("screen.wmf")}).status, 2);
}

// What the libraries say goes into the failure reason of the file, never to the terminal:
// the output holds only the per-file lines, the list of failures and the summary.
TEST_F(BatchResults, LibraryMessagesStayOffTheTerminal) {
    tram::test::write_file(in("bizarre.wmf"), placeable_wmf(100, 100, 96, true));
    ASSERT_EQ(run_program({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                           "-t", "1", "-b:v", "2M", "-c:v", "mpeg2video", "-f", "mpeg2video", in("clip.m2v")})
                  .status,
              0);
    // The clip's first pictures, then noise: the decoder complains about the rest.
    std::string noise;
    for (uint32_t x = 12345, i = 0; i < 20000; ++i) noise += char((x = x * 1103515245u + 12345u) >> 24);
    tram::test::write_file(in("damaged.m2v"), tram::test::read_file(in("clip.m2v")).substr(0, 3000) + noise);
    tram::test::write_file(in("noise.m2v"), std::string("\0\0\1\xb3", 4) + noise);
    struct Case {
        const char* source;
        int status;
        const char* inReason;  // a library's own words in the reason ("" when it is written)
    } cases[] = {
        {"bizarre.wmf", 1, "bizarre record size"},
        {"damaged.m2v", 0, ""},
        {"noise.m2v", 1, ""},
        {"clip.m2v", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ProgramRun r = batch({"--to", "PNG", "--out", out(), "--on-exists", "overwrite", in(c.source)});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        std::istringstream outLines(r.out), errLines(r.err);
        for (std::string line; std::getline(outLines, line);) {
            EXPECT_EQ(line.rfind(in(c.source) + " -> ", 0), 0u) << line;
            if (*c.inReason) {
                EXPECT_NE(line.find(c.inReason), std::string::npos) << line;
            }
        }
        for (std::string line; std::getline(errLines, line);)
            EXPECT_TRUE(line.rfind("tramorine-batch: ", 0) == 0 || line == "These files were not converted:" ||
                        line.rfind("  " + in(c.source) + ": ", 0) == 0)
                << line;
    }
}

// A PDF's Title is the source's base name (a single-target PDF's: the target's), never the
// temporary name it was written under.
TEST_F(BatchResults, PdfTitleNamesTheDocument) {
    make("photo.jpg", {"-size", "20x20", "xc:red"});
    make("été.png", {"-size", "20x20", "xc:blue"});
    make("a b.gif", {"-size", "20x20", "xc:green"});
    struct Case {
        std::vector<std::string> args;
        const char* target;
        const char* title;
    } cases[] = {
        {{in("photo.jpg")}, "photo.pdf", "photo"},
        {{in("été.png")}, "été.pdf", "été"},
        {{in("a b.gif")}, "a b.pdf", "a b"},
        {{"--single", "My album", in("photo.jpg"), in("a b.gif")}, "My album.pdf", "My album"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<std::string> args = {"--to", "PDF", "--out", out()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun r = batch(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ProgramRun info = run_program({"pdfinfo", out(c.target)});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("Title:           " + std::string(c.title) + "\n"), std::string::npos) << info.out;
    }
}

// A folder tree whose folders hold files of one name: no output is lost. Without the
// question a later file takes a free name; with it the file meets the --on-exists rule;
// keeping the folders mirrors the tree inside the target folder.
TEST_F(BatchResults, FolderTreesLoseNoOutput) {
    fs::create_directories(root / "in" / "a");
    fs::create_directories(root / "in" / "b" / "c");
    make("a/x.png", {"-size", "8x8", "xc:red"});
    make("b/x.png", {"-size", "8x8", "xc:blue"});
    make("b/c/x.png", {"-size", "8x8", "xc:lime"});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // target (below the target folder) -> rounded RGB; and the count of targets
        std::vector<std::pair<const char*, const char*>> targets;
    } cases[] = {
        {"free names",
         {"--set", "Tramorine/askIfExists=0"},
         {{"x.jpg", "100"}, {"x (2).jpg", "010"}, {"x (3).jpg", "001"}}},
        {"skip rule", {"--on-exists", "skip"}, {{"x.jpg", "100"}}},
        {"keep folders",
         {"--keep-folders", "--set", "Tramorine/askIfExists=0"},
         {{"a/x.jpg", "100"}, {"b/x.jpg", "001"}, {"b/c/x.jpg", "010"}}},
        {"keep folders, by the Setting",
         {"--set", "Tramorine/keepFolders=1", "--on-exists", "skip"},
         {{"a/x.jpg", "100"}, {"b/x.jpg", "001"}, {"b/c/x.jpg", "010"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        std::vector<std::string> args = {"--to", "JPG", "--recursive", "--out", out(), "--yes"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back((root / "in").string());
        ProgramRun r = batch(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        int files = 0;
        for (const auto& e : fs::recursive_directory_iterator(out())) files += e.is_regular_file();
        EXPECT_EQ(files, int(c.targets.size())) << r.out;
        for (auto [target, rgb] : c.targets) {
            EXPECT_EQ(identify(out(target), "%[fx:round(p{4,4}.r)]%[fx:round(p{4,4}.g)]%[fx:round(p{4,4}.b)]"), rgb)
                << target;
            EXPECT_NE(r.out.find(" -> " + out(target) + ": ok"), std::string::npos) << r.out;
        }
    }
    // Files given one by one belong to no tree: they are never put into folders.
    ProgramRun one = batch({"--to", "JPG", "--keep-folders", "--out", out("single"), "--yes", in("b/c/x.png")});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(fs::exists(out("single/x.jpg")));
}

// The line of a source written as a numbered series names its first and last file and
// their count; a single target is named alone.
TEST_F(BatchResults, ReportLinesNameWhatWasWritten) {
    ASSERT_EQ(run_program({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25",
                           "-frames:v", "3", "-c:v", "mpeg1video", "-f", "mpeg1video", in("clip.m1v")})
                  .status,
              0);
    make("photo.jpg", {"-size", "20x20", "xc:red"});
    make("blue.png", {"-size", "20x20", "xc:blue"});
    // The system's ImageMagick policy refuses PDF: the two-page PDF is made here.
    ProgramRun pdf =
        batch({"--to", "PDF", "--single", "pages", "--out", (root / "in").string(), in("photo.jpg"), in("blue.png")});
    ASSERT_EQ(pdf.status, 0) << pdf.out << pdf.err;
    struct Case {
        const char* source;
        std::vector<std::string> written;  // below the target folder, by name
    } cases[] = {
        {"clip.m1v", {"clip0000.png", "clip0001.png", "clip0002.png"}},
        {"pages.pdf", {"pages0000.png", "pages0001.png"}},
        {"photo.jpg", {"photo.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        fs::remove_all(out());
        ProgramRun r = batch({"--to", "PNG", "--out", out(), "--yes", in(c.source)});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string names = c.written.size() == 1 ? out(c.written[0])
                                                        : out(c.written.front()) + " ... " + out(c.written.back()) +
                                                              " (" + std::to_string(c.written.size()) + " files)";
        EXPECT_EQ(r.out, in(c.source) + " -> " + names + ": ok\n");
        for (const auto& w : c.written) EXPECT_EQ(identify(out(w), "%m"), "PNG") << w;
    }
}

// Each picture of an HDF file of two or more becomes a target of the format chosen,
// numbered, with no intermediate JPEG left beside them.
TEST_F(BatchResults, HdfPicturesBecomeTheChosenFormat) {
    make("p1.jpg", {"-size", "30x20", "xc:red"});
    make("p2.jpg", {"-size", "16x12", "xc:blue"});
    // jpeg2hdf adds each picture to the file; it reads a path beginning with "/" as a switch.
    auto relative = [](const std::string& p) {
        const std::string r = fs::relative(p).string();
        return r.rfind("..", 0) == 0 ? r : "./" + r;
    };
    for (const char* picture : {"p1.jpg", "p2.jpg"})
        ASSERT_EQ(run_program({"jpeg2hdf", relative(in(picture)), relative(in("rose.hdf"))}).status, 0);
    struct Case {
        const char* to;
        const char* ext;
        const char* format;  // identify's %m
    } cases[] = {{"PNG", "png", "PNG"}, {"TIF - TIFF Tagged Image File Format", "tif", "TIFF"}, {"GIF", "gif", "GIF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        fs::remove_all(out());
        ProgramRun r = batch({"--to", c.to, "--out", out(), "--yes", in("rose.hdf")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string first = out(std::string("rose0000.") + c.ext), last = out(std::string("rose0001.") + c.ext);
        EXPECT_EQ(identify(first, "%m %wx%h"), std::string(c.format) + " 30x20");
        EXPECT_EQ(identify(last, "%m %wx%h"), std::string(c.format) + " 16x12");
        EXPECT_EQ(r.out, in("rose.hdf") + " -> " + first + " ... " + last + " (2 files): ok\n");
        int files = 0;
        for (const auto& e : fs::directory_iterator(out())) files += e.is_regular_file();
        EXPECT_EQ(files, 2);
    }
    // A file of one picture gives one target named as the source, as any one-picture source.
    ASSERT_EQ(run_program({"jpeg2hdf", relative(in("p1.jpg")), relative(in("one.hdf"))}).status, 0);
    fs::remove_all(out());
    ProgramRun r = batch({"--to", "PNG", "--out", out(), "--yes", in("one.hdf")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, in("one.hdf") + " -> " + out("one.png") + ": ok\n");
    EXPECT_EQ(identify(out("one.png"), "%m %wx%h"), "PNG 30x20");
}

// Two sources of one base name that each write a numbered series (film frames, PDF pages,
// every picture of a multi-picture file): the later series takes a free base name
// ("clip (2)0000.png") or the name the user gave, never the earlier one's files.
TEST_F(BatchResults, SeriesOfOneBaseNameLoseNoOutput) {
    fs::create_directories(root / "in" / "a");
    fs::create_directories(root / "in" / "b");
    auto film = [&](const char* colour, int frames, const char* codec, const char* format, const char* name) {
        ASSERT_EQ(run_program({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               std::string("color=c=") + colour + ":size=32x24:rate=25", "-frames:v",
                               std::to_string(frames), "-c:v", codec, "-f", format, in(name)})
                      .status,
                  0);
    };
    film("red", 3, "mpeg2video", "mpeg2video", "clip.m2v");
    film("blue", 2, "mpeg1video", "mpeg", "clip.mpg");
    // The system's ImageMagick policy refuses PDF: the PDFs are made here, two red pages
    // and three lime ones.
    for (auto [folder, colour, pages] : {std::tuple{"a", "red", 2}, std::tuple{"b", "lime", 3}}) {
        std::vector<std::string> args = {"--to", "PDF", "--single", "doc", "--out", in(folder)};
        for (int n = 0; n < pages; ++n)
            args.push_back(make(colour + std::to_string(n) + ".png", {"-size", "40x30", std::string("xc:") + colour}));
        ProgramRun pdf = batch(args);
        ASSERT_EQ(pdf.status, 0) << pdf.out << pdf.err;
    }
    make("doc.tif", {"-size", "16x16", "xc:red", "xc:blue"});
    make("doc.gif", {"-size", "16x16", "xc:lime", "xc:blue", "xc:red"});
    // The rounded least red, green and blue (a page's picture lies on white); ILBM through
    // netpbm.
    auto colour = [&](const std::string& path) {
        std::string picture = path;
        if (fs::path(path).extension() == ".iff") {
            ProgramRun ppm = run_program({"ilbmtoppm", path});
            picture = (root / "back.ppm").string();
            tram::test::write_file(picture, ppm.status == 0 ? ppm.out : "");
        }
        return identify(picture, "%[fx:round(minima.r)]%[fx:round(minima.g)]%[fx:round(minima.b)]");
    };
    using Series = std::vector<std::pair<const char*, const char*>>;  // target -> colour
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Series targets;  // every file of the target folder
    } cases[] = {
        {"film frames",
         {"--to", "PNG", in("clip.m2v"), in("clip.mpg")},
         {{"clip0000.png", "100"},
          {"clip0001.png", "100"},
          {"clip0002.png", "100"},
          {"clip (2)0000.png", "001"},
          {"clip (2)0001.png", "001"}}},
        {"PDF pages",
         {"--to", "PNG", in("a/doc.pdf"), in("b/doc.pdf")},
         {{"doc0000.png", "100"},
          {"doc0001.png", "100"},
          {"doc (2)0000.png", "010"},
          {"doc (2)0001.png", "010"},
          {"doc (2)0002.png", "010"}}},
        {"PDF pages through the bitmap library",
         {"--to", "IFF", in("a/doc.pdf"), in("b/doc.pdf")},
         {{"doc0000.iff", "100"},
          {"doc0001.iff", "100"},
          {"doc (2)0000.iff", "010"},
          {"doc (2)0001.iff", "010"},
          {"doc (2)0002.iff", "010"}}},
        {"every picture",
         {"--to", "PNG", "--extract-all", in("clip.m2v"), in("clip.mpg"), in("doc.tif"), in("doc.gif")},
         {{"clip0000.png", "100"},
          {"clip0001.png", "100"},
          {"clip0002.png", "100"},
          {"clip (2)0000.png", "001"},
          {"clip (2)0001.png", "001"},
          {"doc0000.png", "100"},
          {"doc0001.png", "001"},
          {"doc (2)0000.png", "010"},
          {"doc (2)0001.png", "001"},
          {"doc (2)0002.png", "100"}}},
        {"every picture through the bitmap library",
         {"--to", "IFF", "--extract-all", in("doc.tif"), in("doc.gif")},
         {{"doc0000.iff", "100"},
          {"doc0001.iff", "001"},
          {"doc (2)0000.iff", "010"},
          {"doc (2)0001.iff", "001"},
          {"doc (2)0002.iff", "100"}}},
        {"the user's name",
         {"--to", "PNG", "--on-exists", "rename:other", in("a/doc.pdf"), in("b/doc.pdf")},
         {{"doc0000.png", "100"},
          {"doc0001.png", "100"},
          {"other0000.png", "010"},
          {"other0001.png", "010"},
          {"other0002.png", "010"}}},
        {"skipped when asked",
         {"--to", "PNG", "--on-exists", "skip", in("a/doc.pdf"), in("b/doc.pdf")},
         {{"doc0000.png", "100"}, {"doc0001.png", "100"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        std::vector<std::string> args = {"--out", out(), "--yes", "--set", "Tramorine/askIfExists=0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun r = batch(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(out())) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected;
        for (auto [target, rgb] : c.targets) expected.push_back(target);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected) << r.out;
        for (auto [target, rgb] : c.targets) EXPECT_EQ(colour(out(target)), rgb) << target;
    }
}

// Targets the formats list marks written are written, and read back by other programs:
// RGB, PIX and RLA keep every pixel of the source (RLA once lost all but 16 colours), the
// rest have the size their format holds; the sounds carry the source's signal.
TEST_F(BatchResults, ListedTargetsAreWritten) {
    make("grad.png", {"-size", "40x30", "gradient:red-blue", "-depth", "8"});
    ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", "-c", "1", in("tone.wav"), "synth", "0.5", "sine", "440"}).status,
              0);
    const std::string source = run_program({"convert", in("grad.png"), "-depth", "8", "rgb:-"}).out;
    ASSERT_EQ(source.size(), 40u * 30u * 3u);
    struct Case {
        const char* to;
        const char* target;
        std::vector<std::string> reader;  // picture to standard output; "" and "CODER:" take the target
        const char* size;                 // "" : every pixel as the source's
    } cases[] = {
        {"RGB", "grad.rgb", {"sgitopnm", ""}, ""},
        {"PIX", "grad.pix", {"gm", "convert", "PIX:", "ppm:-"}, ""},
        {"RLA", "grad.rla", {"gm", "convert", "RLA:", "ppm:-"}, ""},
        {"RLE", "grad.rle", {"rletopnm", ""}, ""},
        {"RLE", "grad.rle", {"convert", "RLE:", "ppm:-"}, ""},
        {"FTS", "grad.fts", {"fitstopnm", ""}, "40x30"},
        {"PI1", "grad.pi1", {"pi1toppm", ""}, "320x200"},
        {"PI3", "grad.pi3", {"pi3topbm", ""}, "640x400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, "--out", out(), "--yes", in("grad.png")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> reader = c.reader;
        for (std::string& a : reader)
            if (a.empty() || a.back() == ':') a += out(c.target);
        ProgramRun back = run_program(reader);
        ASSERT_EQ(back.status, 0) << back.err;
        tram::test::write_file(out("back.pnm"), back.out);
        if (*c.size)
            EXPECT_EQ(identify(out("back.pnm"), "%wx%h"), c.size);
        else
            EXPECT_TRUE(run_program({"convert", out("back.pnm"), "-depth", "8", "rgb:-"}).out == source)
                << "pixels differ";
    }
    for (auto [to, target] : {std::pair{"8SVX", "tone.8svx"}, std::pair{"WVE", "tone.wve"}}) {
        SCOPED_TRACE(to);
        ProgramRun r = batch({"--to", to, "--out", out(), "--yes", in("tone.wav")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(
            tram::test::same_signal(tram::test::sound_stats(in("tone.wav")), tram::test::sound_stats(out(target))), "");
    }
}

// A comment is stored as typed: "%" escapes of the imaging library ("%d" the folder,
// "%[width]") stay text, in every target that takes a comment.
TEST_F(BatchResults, CommentsAreStoredAsTyped) {
    make("red.png", {"-size", "8x8", "xc:red"});
    const std::string comment = "100%d sure, %[width] wide, 50%% off, @notes";
    struct Case {
        const char* to;
        const char* group;  // of the Settings
        const char* target;
    } cases[] = {
        {"JPG", "JPEG", "red.jpg"},
        {"PNG", "PNG", "red.png"},
        {"GIF", "GIF", "red.gif"},
        {"TIF - TIFF Tagged Image File Format", "TIFF", "red.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, "--out", out(), "--yes", "--set", std::string(c.group) + "/comment=1",
                              "--set", std::string(c.group) + "/commentTxt=" + comment, in("red.png")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(identify(out(c.target), "%c"), comment);
    }
}

// A photograph's EXIF data and ICC profile stay with it in every target that holds them.
TEST_F(BatchResults, PhotoMetadataIsKept) {
    const std::string icc = "/usr/share/color/icc/ghostscript/a98.icc";  // ships with Ghostscript
    ASSERT_TRUE(fs::exists(icc));
    make("photo.jpg", {"-size", "40x30", "gradient:red-blue"});
    ProgramRun tag = run_program({"exiftool", "-q", "-overwrite_original", "-Make=Acme", "-Model=X1",
                                  "-DateTimeOriginal=2020:01:02 03:04:05", "-icc_profile<=" + icc, in("photo.jpg")});
    ASSERT_EQ(tag.status, 0) << tag.err;
    const std::string expected =
        "Make: Acme\nModel: X1\nDateTimeOriginal: 2020:01:02 03:04:05\n"
        "ProfileDescription: Artifex Software A98 ICC Profile\n";
    struct Case {
        const char* to;
        const char* target;
    } cases[] = {{"JPG", "photo.jpg"}, {"PNG", "photo.png"}, {"TIF - TIFF Tagged Image File Format", "photo.tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        ProgramRun r = batch({"--to", c.to, "--out", out(), in("photo.jpg")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ProgramRun tags = run_program(
            {"exiftool", "-S", "-Make", "-Model", "-DateTimeOriginal", "-ProfileDescription", out(c.target)});
        EXPECT_EQ(tags.out, expected);
        EXPECT_EQ(identify(out(c.target), "%wx%h"), "40x30");
    }
}

}  // namespace
