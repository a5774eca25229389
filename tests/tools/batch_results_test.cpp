// tramorine-batch results read back with independent readers: what a fresh installation
// writes is what a user would call right (no stray transparency, the frame a viewer shows,
// no output lost, reports naming what was written, clean output).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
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
    make("icon.ico", {"-size", "16x16", "xc:blue", "(", "-size", "48x48", "xc:lime", ")", "(", "-size",
                      "32x32", "xc:red", ")"});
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
        const char* junk;   // the reason of each file, after "not written: "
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
            EXPECT_NE(r.out.find(line), std::string::npos) << "wanted: " << line << "got:\n" << r.out;
            EXPECT_FALSE(fs::exists(out(std::string(base) + "." + c.ext)));
        }
    }
}

}  // namespace
