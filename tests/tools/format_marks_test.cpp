// The read and written marks of the formats list say what this build does: every row
// marked written gets a picture or a sound converted into it through the TargetList items
// it names, read back by another program; every row marked read gets a sample made by
// another program and converted to PNG or WAV. A mark that lies fails here. Formats that no tool
// of this machine makes or reads are listed below with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/format_lists.h"
#include "catalogue/formats.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

// How another program reads a written file back: argv before the path; {} means the
// default reader of its kind (identify for pictures, soxi for sounds).
const std::map<std::string, std::vector<std::string>> kReaders = {
    {"atk", {"atktopbm"}},
    {"cmu", {"cmuwmtopbm"}},
    {"mrf", {"mrftopbm"}},
    {"mgr", {"mgrtopbm"}},
    {"spu", {"sputoppm"}},
    {"neo", {"neotoppm"}},
    {"pi1", {"pi1toppm"}},
    {"pi3", {"pi3topbm"}},
    {"mac", {"macptopbm"}},
    {"fac", {"fstopgm"}},
    {"pdf", {"pdfinfo"}},
    // A Palm Pilot Image Viewer database (palmtopnm reads Palm bitmaps, another format).
    {"pdb", {"pdbimgtopam"}},
    // The imaging library's identify reads neither of these back (FITS cubes, 16-bit RLA),
    // and its policy refuses PostScript: GraphicsMagick reads them.
    {"fts", {"gm", "identify"}},
    {"rla", {"gm", "identify"}},
    {"ps", {"gm", "identify"}},
    {"eps", {"gm", "identify"}},
    {"p7", {"gm", "identify"}},
    // This imaging library has no JPEG XL coder: libjxl's own tool reads it.
    {"jxl", {"jxlinfo"}},
    // sox reads neither Opus nor AAC; their own tool and FFmpeg's prober do.
    {"opus", {"opusinfo"}},
    {"m4a", {"ffprobe", "-v", "error", "-show_streams"}},
};

// Written formats that no program of this machine reads; the conversion must still succeed
// and leave a file.
const std::map<std::string, const char*> kNoReader = {
    {"hf", "no rayshade height-field reader is installed"},
    {"koa", "no Koala Paint reader is installed"},
    {"pms", "no Alice Soft reader is installed"},
    {"pot", "no Fractint reader is installed"},
    {"pix", "the imaging library reads one row of an Alias PIX only"},
    {"sna", "no Spectrum snapshot reader is installed"},
    {"scr", "no Spectrum screen reader is installed"},
    {"sit", "no Spectrum reader is installed"},
    {"z80", "no Spectrum snapshot reader is installed"},
    {"vbm", "no ACE-128/64 reader is installed"},
    {"sfi", "no SFimage reader is installed"},
    {"wrl", "no VRML reader is installed"},
    {"six", "no sixel reader is installed"},
    {"epson", "printer output: no reader is installed"},
    {"vid", "no M-Motion reader is installed"},
    {"bga", "the imaging library takes this OS/2 bitmap for a damaged BMP"},
    {"vga", "the imaging library takes this bitmap for a damaged BMP"},
    {"img", "no GEM raster reader is installed"},
    {"hdf", "the pictures are read back by the HDF route tests"},
    {"lff", "no Lucasfilm reader is installed"},
    {"gry", "raw grey has no header: a reader needs its size"},
    {"yuv", "raw YUV has no header: a reader needs its size"},
    {"mpg", "read back by the MPEG route tests with ffprobe"},
    {"txt", "text: read back by the text route tests"},
    {"mp3", "read back by the MP3 route tests with the MPEG audio reader"},
    {"cur", "read back by the cursor writer tests"},
    {"iax", "no IBM eXecutive reader is installed"},
    {"pic", "the PIC target is the Psion 3 picture: no Psion reader is installed"},
    {"raw", "headerless sound: a reader needs its encoding"},
    {"snd", "headerless sound: a reader needs its encoding"},
};

// The name a target gets when it is not "<source base>.<ext>".
const std::map<std::string, std::string> kTargetNames = {{"sys", "logo.sys"}};

// The number of samples sox reads from a sound file, 0 when it reads none.
long sox_samples(const std::string& path) {
    ProgramRun r = run_program({"sox", path, "-n", "stat"});
    const size_t at = r.err.find("Samples read:");
    return r.status == 0 && at != std::string::npos ? std::stol(r.err.substr(at + 13)) : 0;
}

// How another program makes a sample of a read format: ImageMagick's coder name, or sox.
const std::map<std::string, std::string> kMagickCoders = {
    {"avs", "AVS"},  {"bmp", "BMP3"}, {"dcx", "DCX"},  {"dib", "DIB"},  {"eps", "EPS"}, {"fts", "FITS"},
    {"gif", "GIF"},  {"ico", "ICO"},  {"jpg", "JPEG"}, {"mif", "MIFF"}, {"mng", "MNG"}, {"mtv", "MTV"},
    {"p7", "P7"},    {"pbm", "PBM"},  {"pcx", "PCX"},  {"pct", "PICT"}, {"pdf", "PDF"}, {"pgm", "PGM"},
    {"png", "PNG"},  {"pnm", "PNM"},  {"ppm", "PPM"},  {"ps", "PS"},    {"psd", "PSD"}, {"ras", "SUN"},
    {"rgb", "SGI"},  {"sgi", "SGI"},  {"tga", "TGA"},  {"tif", "TIFF"}, {"vda", "VDA"}, {"vicar", "VICAR"},
    {"vif", "VIFF"}, {"vst", "VST"},  {"xbm", "XBM"},  {"xpm", "XPM"},  {"xwd", "XWD"}, {"icb", "ICB"},
    {"bie", "JBIG"}, {"sun", "SUN"},  {"ept", "EPT"},  {"epi", "EPI"},  {"rle", "RLE"}, {"vcr", "VICAR"},
};

std::vector<std::string> split_suffixes(const char* list) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else if (*p != ' ') {
            cur += *p;
        }
    }
    return out;
}

bool is_sound(const tram::Format& f) {
    return f.list == tram::TargetKind::Sound || f.list == tram::TargetKind::SoundWithMp3 ||
           f.list == tram::TargetKind::MidiOnly;
}

class FormatMarks : public tram::test::TempFolder {
protected:
    FormatMarks() : TempFolder("format-marks") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "out");
        made("picture",
             run_program({"convert", "-size", "48x32", "gradient:red-blue", "-depth", "8", "PNG24:" + in("s.png")}));
        made("sound", run_program({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", in("s.wav"), "synth", "0.3",
                                   "sine", "440"}));
    }
    static void made(const char* what, const ProgramRun& r) {
        ASSERT_EQ(r.status, 0) << "the " << what << " sample: " << r.err;
    }
    std::string in(const std::string& name) const { return (root / name).string(); }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }
    ProgramRun batch(const std::string& to, const std::string& source) {
        return run_program({kBatch, "--to", to, "--out", (root / "out").string(), "--on-exists", "overwrite", source});
    }
};

// A row's written mark is read off the TargetList items it names: each of them converts
// the sample, and another program reads the target back.
TEST_F(FormatMarks, EveryFormatMarkedWrittenIsWrittenAndReadBack) {
    for (const tram::FormatRow& row : tram::format_rows()) {
        EXPECT_EQ(row.written, !row.writers.empty()) << row.description;
        for (tram::FormatId id : row.writers) {
            const tram::Format& f = tram::format(id);
            // Text targets are written from text sources only (the text route's tests).
            if (f.list == tram::TargetKind::Text) continue;
            const std::string ext(f.targetExt);
            const auto named = kTargetNames.find(ext);
            const std::string target = out(named != kTargetNames.end() ? named->second : "s." + ext);
            fs::remove(target);
            ProgramRun r = batch(std::string(f.item), in(is_sound(f) ? "s.wav" : "s.png"));
            EXPECT_EQ(r.status, 0) << row.description << " (" << f.item << "): " << r.out << r.err;
            if (!fs::exists(target) || fs::file_size(target) == 0) {
                ADD_FAILURE() << row.description << " is marked written: " << f.item << " wrote nothing";
                continue;
            }
            if (kNoReader.count(ext)) continue;
            auto reader = kReaders.find(ext);
            if (reader != kReaders.end()) {
                std::vector<std::string> argv = reader->second;
                argv.push_back(target);
                ProgramRun back = run_program(argv);
                EXPECT_EQ(back.status, 0)
                    << row.description << " (" << f.item << "): " << argv[0] << " cannot read it: " << back.err;
            } else if (is_sound(f)) {
                EXPECT_GT(sox_samples(target), 0) << row.description << " (" << f.item << "): sox reads no samples";
            } else {
                EXPECT_NE(tram::test::identify(target, "%w"), "")
                    << row.description << " (" << f.item << "): identify cannot read it";
            }
        }
    }
}

TEST_F(FormatMarks, EveryFormatMarkedReadThatAToolMakesIsRead) {
    const std::set<std::string> soxMakes = {"aiff", "aif", "al",  "au",   "hcom", "maud", "raw",
                                            "sb",   "sf",  "smp", "sndr", "sndt", "sw",   "txw",
                                            "ub",   "ul",  "uw",  "voc",  "wav",  "wve",  "8svx"};
    int sampled = 0;
    for (const tram::FormatRow& row : tram::format_rows()) {
        EXPECT_EQ(row.read, !row.readers.empty()) << row.description;
        if (!row.read) continue;
        for (const std::string& ext : split_suffixes(row.suffix)) {
            const std::string sample = in("r." + ext);
            bool sound = false;
            if (soxMakes.count(ext)) {
                ProgramRun m = run_program({"sox", in("s.wav"), "-r", "8000", sample});
                if (m.status != 0) continue;  // sox of this build does not write it
                sound = true;
            } else if (auto coder = kMagickCoders.find(ext); coder != kMagickCoders.end()) {
                ProgramRun m = run_program({"convert", in("s.png"), coder->second + ":" + sample});
                if (m.status != 0) continue;  // the imaging library of this build does not write it
            } else {
                continue;  // no tool here makes it: the route's own tests carry a fixture
            }
            ++sampled;
            ProgramRun r = batch(sound ? "WAV" : "PNG", sample);
            const std::string result = out(std::string("r.") + (sound ? "wav" : "png"));
            EXPECT_EQ(r.status, 0) << row.description << " (" << ext << ") is marked read: " << r.out << r.err;
            if (sound)
                EXPECT_GT(sox_samples(result), 0) << row.description << " (" << ext << ")";
            else
                EXPECT_EQ(tram::test::identify(result, "%m"), "PNG") << row.description << " (" << ext << ")";
            fs::remove(result);
        }
    }
    EXPECT_GT(sampled, 40);
}

// Read formats whose written files this build cannot read back by themselves.
const std::map<std::string, const char*> kNotReadBack = {
    {"yuv", "raw YUV has no header: a reader needs its size"},
    {"mpg", "a film is read as a series of pictures: the MPEG route tests"},
};

// A row marked read that no other program makes a sample of, but that this build writes:
// what its writer wrote is read back to PNG.
TEST_F(FormatMarks, EveryFormatMarkedReadReadsWhatItsWriterWrote) {
    int sampled = 0;
    for (const tram::FormatRow& row : tram::format_rows()) {
        if (!row.read) continue;
        for (tram::FormatId id : row.writers) {
            const tram::Format& f = tram::format(id);
            const std::string ext(f.targetExt);
            if (f.list != tram::TargetKind::Image || kMagickCoders.count(ext) || kTargetNames.count(ext) ||
                kNotReadBack.count(ext))
                continue;
            fs::create_directories(root / "made");
            ProgramRun made = run_program({kBatch, "--to", std::string(f.item), "--out", (root / "made").string(),
                                           "--on-exists", "overwrite", in("s.png")});
            const std::string sample = (root / "made" / ("s." + ext)).string();
            if (made.status != 0 || !fs::exists(sample)) continue;  // the written test reports it
            ++sampled;
            ProgramRun r = batch("PNG - Portable Network Graphic", sample);
            EXPECT_EQ(r.status, 0) << row.description << " (" << f.item << ") is marked read: " << r.out << r.err;
            EXPECT_EQ(tram::test::identify(out("s.png"), "%m"), "PNG") << row.description << " (" << f.item << ")";
            fs::remove(out("s.png"));
        }
    }
    EXPECT_GT(sampled, 10);
}

}  // namespace
