// tramorine-batch on sources with the properties real files have (an Iris image named .sgi,
// a DIB without its file header, Alias PIX and Wavefront RLA of many rows, an Animator FLI,
// A-law/mu-law AIFC, an 8SVX sound, 15-instrument and other trackers' modules) and on the
// MRF, CDR and MIDI targets; Kodak camera files and the cameras that stay unread; each
// result read back by another program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;
using tram::test::soxi;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

void put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class RealFiles : public tram::test::TempFolder {
protected:
    RealFiles() : TempFolder("real-files") {}
    std::string in(const std::string& name) const { return (root / name).string(); }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }
    ProgramRun batch(const std::string& to, const std::vector<std::string>& sources) {
        std::vector<std::string> args{kBatch, "--to", to, "--out", (root / "out").string(), "--on-exists", "overwrite"};
        args.insert(args.end(), sources.begin(), sources.end());
        return run_program(args);
    }
    static ProgramRun ok(const std::vector<std::string>& argv) {
        ProgramRun r = run_program(argv);
        EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err;
        return r;
    }
    static std::string pixel(const std::string& path, int x, int y) {
        return tram::test::identify(path, "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]");
    }
};

TEST_F(RealFiles, IrisImageNamedSgiIsRead) {
    ok({"convert", "-size", "40x30", "gradient:red-blue", "-depth", "8", "SGI:" + in("photo.sgi")});
    ProgramRun r = batch("PNG", {in("photo.sgi")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tram::test::identify(out("photo.png"), "%m %w %h"), "PNG 40 30");
    EXPECT_EQ(pixel(out("photo.png"), 5, 29), pixel(in("photo.sgi"), 5, 29));
}

// A DIB as the clipboard stores it: the bitmap header, palette and bits with no "BM" file
// header, palette and true-colour; the pixels are the BMP's.
TEST_F(RealFiles, HeaderlessDibIsRead) {
    ok({"convert", "-size", "20x10", "gradient:red-blue", "-type", "palette", "-colors", "16", "BMP3:" + in("p.bmp")});
    ok({"convert", "-size", "20x10", "gradient:red-green", "BMP3:" + in("t.bmp")});
    for (const char* name : {"p", "t"}) {
        std::ifstream bmp(in(std::string(name) + ".bmp"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(bmp)), std::istreambuf_iterator<char>());
        write(root / (std::string(name) + ".dib"), bytes.substr(14));
        write(root / (std::string(name) + "-cut.dib"), bytes.substr(14, 60));
    }
    ProgramRun r = batch("PNG", {in("p.dib"), in("t.dib")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"p", "t"}) {
        ProgramRun same = run_program(
            {"compare", "-metric", "AE", in(std::string(name) + ".bmp"), out(std::string(name) + ".png"), "null:"});
        EXPECT_EQ(same.err, "0") << name;
    }
    write(root / "junk.dib", std::string(200, 'x'));
    ProgramRun bad = batch("PNG", {in("p-cut.dib"), in("t-cut.dib"), in("junk.dib")});
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE((bad.out + bad.err).find("3 not written"), std::string::npos) << bad.out << bad.err;
    for (const char* name : {"p-cut.png", "t-cut.png", "junk.png"}) EXPECT_FALSE(fs::exists(out(name))) << name;
}

// An Animator FLI (magic 0xAF11 after the file size) of one frame: a 6-bit palette and a
// byte-run picture.
TEST_F(RealFiles, AnimatorFliOfOneFrame) {
    const int w = 8, h = 4;
    std::string palette;
    put16(palette, 1);
    palette += std::string("\0\0", 2);  // 256 entries from 0
    for (int i = 0; i < 256; ++i) palette += std::string{char(i % 64), char(0), char(63 - i % 64)};
    std::string brun;
    for (int y = 0; y < h; ++y) brun += std::string{char(1), char(w), char(20 + y)};
    auto chunk = [](unsigned type, const std::string& body) {
        std::string c;
        put32(c, uint32_t(6 + body.size()));
        put16(c, type);
        return c + body;
    };
    const std::string chunks = chunk(11, palette) + chunk(15, brun);
    std::string frame;
    put32(frame, uint32_t(16 + chunks.size()));
    put16(frame, 0xF1FA);
    put16(frame, 2);
    frame += std::string(8, '\0') + chunks;
    std::string header;
    put32(header, uint32_t(128 + frame.size()));
    for (unsigned v : {0xAF11u, 1u, unsigned(w), unsigned(h), 8u, 0u, 5u}) put16(header, v);
    header.resize(128, '\0');
    write(root / "walk.fli", header + frame);
    ProgramRun r = batch("PNG", {in("walk.fli")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tram::test::identify(out("walk.0001.png"), "%w %h"), "8 4");
    // Entry 23: (23, 0, 40) in six bits, scaled to eight.
    EXPECT_EQ(pixel(out("walk.0001.png"), 2, 3), "srgb(93,0,162)");
    // Cut inside its frame, it has no frame to give: not written, nothing left.
    write(root / "cut.fli", (header + frame).substr(0, 200));
    ProgramRun cut = batch("PNG", {in("cut.fli")});
    EXPECT_EQ(cut.status, 1) << cut.out;
    EXPECT_FALSE(fs::exists(out("cut.0001.png")));
}

// Alias PIX and Wavefront RLA of many rows, as Tramorine writes them, read back to PNG:
// the pixels are the ones GraphicsMagick decodes from the same files.
TEST_F(RealFiles, AliasPixAndWavefrontRlaOfManyRows) {
    ok({"convert", "-size", "48x32", "gradient:red-blue", "-depth", "8", in("art.ppm")});
    for (const char* to : {"PIX", "RLA"}) {
        ProgramRun w = batch(to, {in("art.ppm")});
        ASSERT_EQ(w.status, 0) << to << w.out << w.err;
    }
    fs::create_directories(root / "back");
    for (const char* name : {"art.pix", "art.rla"}) {
        ProgramRun r = run_program(
            {kBatch, "--to", "PNG", "--out", (root / "back").string(), "--on-exists", "overwrite", out(name)});
        ASSERT_EQ(r.status, 0) << name << r.out << r.err;
        const std::string png = (root / "back" / "art.png").string();
        EXPECT_EQ(tram::test::identify(png, "%w %h"), "48 32") << name;
        ok({"gm", "convert", std::string(name).find(".pix") != std::string::npos ? "PIX:" + out(name) : out(name),
            "-depth", "8", in("gm.ppm")});
        ProgramRun same = run_program({"compare", "-metric", "AE", in("gm.ppm"), png, "null:"});
        EXPECT_EQ(same.err, "0") << name;
    }
}

TEST_F(RealFiles, CompressedAifcAndEightSvxBecomeWav) {
    for (const char* codec : {"pcm_alaw", "pcm_mulaw"})
        ok({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=0.75",
            "-c:a", codec, "-f", "aiff", in(std::string(codec) + ".aifc")});
    ok({"sox", "-n", "-r", "11025", "-c", "1", in("beep.8svx"), "synth", "0.4", "sine", "440"});
    ProgramRun r = batch("WAV", {in("pcm_alaw.aifc"), in("pcm_mulaw.aifc"), in("beep.8svx")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"pcm_alaw.wav", "pcm_mulaw.wav"}) {
        EXPECT_EQ(soxi("-r", out(name)), 8000) << name;
        EXPECT_EQ(soxi("-s", out(name)), 6000) << name;
    }
    EXPECT_EQ(soxi("-s", out("beep.wav")), 4410);
}

TEST_F(RealFiles, MrfAndCdrTargetsAreWritten) {
    ok({"convert", "-size", "24x10", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 11,9", in("half.png")});
    ProgramRun mrf = batch("MRF", {in("half.png")});
    ASSERT_EQ(mrf.status, 0) << mrf.out << mrf.err;
    ok({"sh", "-c", "mrftopbm \"$0\" > \"$1\"", out("half.mrf"), out("back.pbm")});
    EXPECT_EQ(tram::test::identify(out("back.pbm"), "%w %h"), "24 10");
    EXPECT_EQ(pixel(out("back.pbm"), 3, 5), "gray(0)");
    EXPECT_EQ(pixel(out("back.pbm"), 20, 5), "gray(255)");

    ok({"sox", "-n", "-r", "22050", "-c", "1", in("tone.wav"), "synth", "0.5", "sine", "440"});
    ProgramRun cdr = batch("CDR", {in("tone.wav")});
    ASSERT_EQ(cdr.status, 0) << cdr.out << cdr.err;
    ProgramRun stat = ok({"sox", "-t", "cdr", out("tone.cdr"), "-n", "stat"});
    EXPECT_NE(stat.err.find("Length (seconds):"), std::string::npos);
    EXPECT_EQ(fs::file_size(out("tone.cdr")) % 2352, 0u);  // whole CD sectors
    EXPECT_NEAR(soxi("-D", out("tone.cdr")), 0.5, 588.0 / 44100);
}

// The Psion Series 3 target: a bi-level bitmap that Tramorine's own reader gives back pixel
// for pixel.
TEST_F(RealFiles, PsionPictureIsWrittenAndReadBack) {
    ok({"convert", "-size", "37x20", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 9,19", "-draw",
        "point 36,19", in("sign.png")});
    ProgramRun w = batch("PIC - Psion 3", {in("sign.png")});
    ASSERT_EQ(w.status, 0) << w.out << w.err;
    std::ifstream pic(out("sign.pic"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(pic)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("PIC\xDC\x30\x30\x01\x00", 8));
    EXPECT_EQ(bytes.size(), 20u + 6 * 20);  // 37 pixels: three 16-bit words a row
    fs::create_directories(root / "back");
    ProgramRun r = run_program({kBatch, "--to", "PNG", "--out", (root / "back").string(), out("sign.pic")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ProgramRun same =
        run_program({"compare", "-metric", "AE", in("sign.png"), (root / "back" / "sign.png").string(), "null:"});
    EXPECT_EQ(same.err, "0");
}

// Sample headers of a module: the first sample 16 bytes long at volume 64, the rest empty.
std::string module_samples(const std::string& title, int count) {
    std::string out = std::string(title).append(20 - title.size(), '\0');
    for (int i = 0; i < count; ++i) {
        out += std::string("inst").append(18, '\0');
        out += i == 0 ? std::string("\0\x08\0\x40\0\0\0\x01", 8) : std::string("\0\0\0\0\0\0\0\x01", 8);
    }
    return out;
}

// Sample 1 at period 428 (ProTracker C-2) in the given 4-byte cell.
void put_note(std::string& cells, size_t cell) {
    cells[cell * 4] = 0x01;
    cells[cell * 4 + 1] = char(0xAC);
    cells[cell * 4 + 2] = 0x10;
}

// A Soundtracker module of 15 instruments (no tag after the orders), named "MIDI" or "MID".
TEST_F(RealFiles, FifteenInstrumentModuleToMidiByEitherName) {
    std::string pattern(64 * 4 * 4, '\0');
    put_note(pattern, 0);
    write(root / "old.mod", module_samples("st tune", 15) + std::string("\x01\x78", 2) + std::string(128, '\0') +
                                pattern + std::string(16, '\0'));
    for (const char* to : {"MIDI", "MID", "mid - midi"}) {
        ProgramRun r = batch(to, {in("old.mod")});
        ASSERT_EQ(r.status, 0) << to << r.out << r.err;
        ProgramRun csv = ok({"midicsv", out("old.mid")});
        EXPECT_NE(csv.out.find("Note_on_c, 0, 60"), std::string::npos) << csv.out;
        fs::remove(out("old.mid"));
    }
}

// Other trackers' layouts under .mod: TakeTracker's 1- to 3-channel tags, and Ice Tracker /
// Soundtracker 2.6, whose patterns are lists of 4 track numbers with the tag at offset 1464.
// The second note, on the last channel one row (6 ticks) later, shows the channels were split
// as the layout says.
TEST_F(RealFiles, TrackerVariantsToMidi) {
    auto tagged = [](const std::string& tag, size_t channels) {
        std::string pattern(64 * 4 * channels, '\0');
        put_note(pattern, 0);
        put_note(pattern, channels * 2 - 1);
        return module_samples("take", 31) + std::string("\x01\x7f", 2) + std::string(128, '\0') + tag + pattern +
               std::string(16, '\0');
    };
    auto ice = [](const std::string& tag) {
        std::string orders(512, '\0');
        for (int t = 0; t < 4; ++t) orders[static_cast<size_t>(t)] = char(t);  // position 0 plays tracks 0-3
        std::string tracks(4 * 64 * 4, '\0');
        put_note(tracks, 0);
        put_note(tracks, 3 * 64 + 1);  // the fourth track's second row
        return module_samples("ice", 31) + std::string("\x01\x04", 2) + orders + tag + tracks + std::string(16, '\0');
    };
    const struct {
        const char* name;
        std::string bytes;
        int lastChannel;
    } kCases[] = {
        {"take3.mod", tagged("TDZ3", 3), 2},
        {"take1.mod", tagged("TDZ1", 1), 0},
        {"ice.mod", ice("IT10"), 3},
        {"st26.mod", ice(std::string("MTN\0", 4)), 3},
    };
    for (const auto& c : kCases) {
        write(root / c.name, c.bytes);
        ProgramRun r = batch("MIDI", {in(c.name)});
        ASSERT_EQ(r.status, 0) << c.name << r.out << r.err;
        ProgramRun csv = ok({"midicsv", out(fs::path(c.name).replace_extension(".mid").string())});
        EXPECT_NE(csv.out.find(" 0, Note_on_c, 0, 60"), std::string::npos) << c.name << csv.out;
        EXPECT_NE(csv.out.find(" 6, Note_on_c, " + std::to_string(c.lastChannel) + ", 60"), std::string::npos)
            << c.name << csv.out;
    }
    // A layout no loader knows, and a module cut inside its patterns: said so, nothing written.
    write(root / "other.mod", std::string(3000, 'x'));
    write(root / "cut.mod", tagged("M.K.", 4).substr(0, 1200));
    using Refusal = std::pair<const char*, const char*>;
    for (const auto& [name, says] : {Refusal{"other", "it is no tracker module that Tramorine can read"},
                                     Refusal{"cut", "the module is damaged or truncated"}}) {
        ProgramRun r = batch("MIDI", {in(std::string(name) + ".mod")});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(std::string(name) + ".mid: not written: " + says), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(fs::exists(out(std::string(name) + ".mid")));
    }
}

// Kodak camera files as LibRaw reads them: a TIFF whose Make and Model name the camera;
// a DC25's 8-bit sensor data follows at byte 15424 (512 or, in files under 100,000 bytes,
// 256 samples a row, 244 rows), a DC120's is the TIFF's own uncompressed 848 x 976 picture.
class CameraFiles : public RealFiles {
protected:
    std::string kodak_tiff(const std::string& name, const std::string& model, const std::string& size) {
        const std::string tiff = in(name + ".tif");
        ok({"convert", "-size", size, "gradient:black-white", "-colorspace", "gray", "-depth", "8", "-compress", "none",
            tiff});
        ok({"tiffset", "-s", "271", "EASTMAN KODAK COMPANY", tiff});
        ok({"tiffset", "-s", "272", model, tiff});
        std::ifstream file(tiff, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    std::string dc25(const std::string& name, size_t rowSamples) {
        std::string bytes = kodak_tiff(name, "KODAK DC25 DIGITAL CAMERA", "8x8");
        bytes.resize(15424, '\0');
        for (size_t i = 0; i < rowSamples * 244; ++i) bytes += char(i * 7 % 251);
        return bytes;
    }
};

// Developed by LibRaw, then written as any picture. Its pixels are not square: the picture
// comes out stretched to the camera's aspect.
TEST_F(CameraFiles, KodakPicturesAreDeveloped) {
    write(root / "high.k25", dc25("high", 512));
    write(root / "std.k25", dc25("std", 256));
    write(root / "dc120.kdc", kodak_tiff("dc120", "KODAK DC120 ZOOM DIGITAL CAMERA", "848x976"));
    // A .kdc that is a plain TIFF is read as TIFF, as before.
    ok({"convert", "-size", "20x10", "xc:red", in("plain.tif")});
    fs::copy_file(in("plain.tif"), in("plain.kdc"));
    ProgramRun r = batch("PNG", {in("high.k25"), in("std.k25"), in("dc120.kdc"), in("plain.kdc")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tram::test::identify(out("high.png"), "%m %w %h"), "PNG 500 377");
    EXPECT_EQ(tram::test::identify(out("std.png"), "%m %w %h"), "PNG 321 241");
    EXPECT_EQ(tram::test::identify(out("dc120.png"), "%m %w %h"), "PNG 1301 976");  // not the 848 x 976 grey TIFF
    EXPECT_EQ(tram::test::identify(out("plain.png"), "%w %h"), "20 10");
    EXPECT_EQ(pixel(out("plain.png"), 3, 3), "srgb(255,0,0)");
}

// Cut or foreign camera files, and the cameras no reader here knows: not written, in words
// that name the camera, and no target left.
TEST_F(CameraFiles, UnreadPicturesSaySoPlainly) {
    const std::string whole = dc25("cut", 512);
    write(root / "cut.k25", whole.substr(0, 100000));
    write(root / "other.k25", std::string(400, 'x'));
    for (const char* name : {"ricoh.j6i", "sony.pmp", "chinon.cmt"}) write(root / name, std::string(5000, '\x55'));
    const struct {
        const char* name;
        const char* says;
    } kCases[] = {
        {"cut.k25", "the file is damaged or truncated (it cannot be decoded as a Kodak DC25 picture"},
        {"other.k25", "Tramorine cannot read this file: it is no Kodak DC25 picture"},
        {"ricoh.j6i", "Tramorine cannot read Ricoh DC-1 / DC-2E / DC-2L pictures"},
        {"sony.pmp", "Tramorine cannot read Sony DSC-F1 pictures"},
        {"chinon.cmt", "Tramorine cannot read Chinon ES-1000 pictures"},
    };
    for (const auto& c : kCases) {
        ProgramRun r = batch("PNG", {in(c.name)});
        EXPECT_EQ(r.status, 1) << c.name << r.out;
        EXPECT_NE((r.out + r.err).find(std::string(c.name) + ": not written: " + c.says), std::string::npos)
            << r.out << r.err;
        EXPECT_FALSE(fs::exists(out(fs::path(c.name).replace_extension(".png").string()))) << c.name;
    }
}

}  // namespace
