// tramorine-batch end to end, on pictures made here with ImageMagick; every result is read
// back with identify (pdfinfo for PDF, which the system's ImageMagick policy refuses).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry_hive.h"
#include "settings/first_values.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::pdf_pages;
using tram::test::ProgramRun;
using tram::test::read_file;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class BatchCli : public tram::test::TempFolder {
protected:
    BatchCli() : TempFolder("cli") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
    }

    std::string in(const std::string& name) const { return (root / "in" / name).string(); }
    std::string out(const std::string& name = "") const {
        return name.empty() ? (root / "out").string() : (root / "out" / name).string();
    }

    // A 40x30 picture in the format of the name's extension.
    std::string picture(const std::string& name, const std::string& colours = "red-blue") {
        ProgramRun r = run_program({"convert", "-size", "40x30", "gradient:" + colours, in(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        return in(name);
    }

    ProgramRun batch(std::vector<std::string> args) {
        args.insert(args.begin(), kBatch);
        return run_program(args);
    }
    // The user's hive: an installation's first values into install, then change on the key
    // named (below Software\\Tramorine, "" for the main key).
    void write_hive(const std::string& install,
                    const std::vector<std::pair<std::string, std::function<void(tram::RegistryKey&)>>>& changes) {
        tram::HiveRegistry hive;
        ASSERT_TRUE(hive.ok()) << hive.error();
        ASSERT_EQ(tram::settings_write_first_values(hive, install), 0);
        for (const auto& [subkey, change] : changes) {
            long rc = 0;
            auto key = hive.open(std::string("Software\\Tramorine") + (subkey.empty() ? "" : "\\" + subkey),
                                 tram::RegAccess::AllAccess, &rc);
            ASSERT_TRUE(key) << subkey;
            change(*key);
            key->close();
        }
    }

    // identify's "%m %w %h" of every image of the file, one per line.
    static std::vector<std::string> identify(const std::string& path) {
        std::vector<std::string> lines;
        std::istringstream s(tram::test::identify(path, "%m %w %h\n"));
        for (std::string line; std::getline(s, line);) lines.push_back(line);
        return lines;
    }
    // Leftovers of an unfinished write in a folder.
    static std::vector<std::string> temporaries(const std::string& folder) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(".tramorine", 0) == 0) names.push_back(e.path().string());
        return names;
    }
};

struct TargetCase {
    const char* to;
    const char* ext;
    const char* magick;  // identify's format; nullptr: a PDF
};

TEST_F(BatchCli, MixedFolderToEveryMainFormat) {
    for (auto name : {"a.png", "b.jpg", "c.gif", "d.bmp", "e.tif"}) picture(name);
    const TargetCase cases[] = {
        {"PNG", "png", "PNG"}, {"jpg", "jpg", "JPEG"},  {"TIF - TIFF Tagged Image File Format", "tif", "TIFF"},
        {"15", "gif", "GIF"},  {"PDF", "pdf", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string folder = out(c.ext);
        ProgramRun r = batch({"--to", c.to, "--out", folder, (root / "in").string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (auto base : {"a", "b", "c", "d", "e"}) {
            const std::string target = folder + "/" + base + "." + c.ext;
            EXPECT_NE(r.out.find(target + ": ok"), std::string::npos) << r.out;
            if (c.magick) {
                auto lines = identify(target);
                ASSERT_EQ(lines.size(), 1u) << target;
                EXPECT_EQ(lines[0], std::string(c.magick) + " 40 30");
            } else {
                EXPECT_EQ(pdf_pages(target), 1) << target;
            }
        }
    }
}

TEST_F(BatchCli, SingleTargetGifAndPdfHoldEveryFile) {
    picture("a.png", "red-blue");
    picture("b.png", "green-yellow");
    picture("c.png", "white-black");
    ProgramRun gif = batch({"--to", "GIF", "--single", "album", "--out", out(), in("a.png"), in("b.png"), in("c.png")});
    ASSERT_EQ(gif.status, 0) << gif.out << gif.err;
    EXPECT_EQ(identify(out("album.gif")).size(), 3u);
    EXPECT_FALSE(fs::exists(out("a.gif")));

    ProgramRun pdf = batch({"--to", "PDF", "--single", "album", "--out", out(), in("a.png"), in("b.png"), in("c.png")});
    ASSERT_EQ(pdf.status, 0) << pdf.out << pdf.err;
    EXPECT_EQ(pdf_pages(out("album.pdf")), 3);

    // Not every target can hold several files.
    EXPECT_EQ(batch({"--to", "PNG", "--single", "album", "--out", out(), in("a.png")}).status, 2);
}

// A PDF or PostScript document of three pages: a target that holds pages keeps them in one
// file, any other target gets one numbered file per page; pages are drawn at 150 dpi.
TEST_F(BatchCli, DocumentPagesFollowOneRuleForEveryTarget) {
    if (!tram::test::have_program("ps2pdf")) GTEST_SKIP() << "ps2pdf is missing";
    fs::create_directories(root / "in");
    {
        std::ofstream ps(in("doc.ps"));
        ps << "%!PS\n<< /PageSize [144 72] >> setpagedevice\n";
        for (const char* grey : {"0.2", "0.5", "0.8"}) ps << grey << " setgray 0 0 144 72 rectfill showpage\n";
    }
    ASSERT_EQ(run_program({"ps2pdf", in("doc.ps"), in("doc.pdf")}).status, 0);
    const struct {
        const char* to;
        const char* ext;
        const char* magick;  // identify's name of what is written
        bool onePerPage;
    } cases[] = {{"PNG", "png", "PNG", true},  {"PCX", "pcx", "PCX", true},   {"PPM", "ppm", "PPM", true},
                 {"BMP", "bmp", "BMP3", true}, {"TIF", "tif", "TIFF", false}, {"GIF", "gif", "GIF", false}};
    for (const char* source : {"doc.pdf", "doc.ps"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(source) + " -> " + c.to);
            fs::remove_all(out());
            ProgramRun r = batch({"--to", c.to, "--out", out(), in(source)});
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            const std::string magick = c.magick;
            if (c.onePerPage) {
                for (int page = 0; page < 3; ++page) {
                    char name[32];
                    std::snprintf(name, sizeof name, "doc%04d.%s", page, c.ext);
                    EXPECT_EQ(identify(out(name)), std::vector<std::string>{magick + " 300 150"}) << name;
                }
                EXPECT_FALSE(fs::exists(out(std::string("doc.") + c.ext)));
            } else {
                EXPECT_EQ(identify(out(std::string("doc.") + c.ext)), std::vector<std::string>(3, magick + " 300 150"));
            }
        }
    }
}

TEST_F(BatchCli, ASingleTargetPdfReadsBackPageByPage) {
    picture("a.png", "red-blue");
    picture("b.png", "green-yellow");
    // A page format (turned with the landscape pictures), and none: each page then takes its
    // picture's size. Pages are read back at 150 dpi.
    struct Case {
        const char* set;
        const char* page;  // identify's "%m %w %h" of every page read back
    } cases[] = {{"PDF/formatPage=tabloid", "PNG 2550 1650"}, {"PDF/formatPage=", "PNG 83 63"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        fs::remove_all(out());
        ProgramRun pdf =
            batch({"--to", "PDF", "--single", "all", "--set", c.set, "--out", out(), in("a.png"), in("b.png")});
        ASSERT_EQ(pdf.status, 0) << pdf.out << pdf.err;
        ASSERT_EQ(pdf_pages(out("all.pdf")), 2);
        ProgramRun back = batch({"--to", "PNG", "--extract-all", "--out", out("back"), out("all.pdf")});
        ASSERT_EQ(back.status, 0) << back.out << back.err;
        for (const char* page : {"all0000.png", "all0001.png"})
            EXPECT_EQ(identify(out("back/") + page), std::vector<std::string>{c.page}) << page;
    }
}

TEST_F(BatchCli, ExistingTargetOverwriteSkipRename) {
    picture("a.png");
    fs::create_directories(out());
    std::ofstream(out("a.jpg")) << "old";

    ProgramRun skip = batch({"--to", "JPG", "--out", out(), "--on-exists", "skip", in("a.png")});
    EXPECT_EQ(skip.status, 0) << skip.err;
    EXPECT_NE(skip.out.find("skipped"), std::string::npos) << skip.out;
    EXPECT_EQ(read_file(out("a.jpg")), "old");

    ProgramRun rename = batch({"--to", "JPG", "--out", out(), "--on-exists", "rename:fresh", in("a.png")});
    EXPECT_EQ(rename.status, 0) << rename.err;
    EXPECT_EQ(read_file(out("a.jpg")), "old");
    EXPECT_EQ(identify(out("fresh.jpg")), (std::vector<std::string>{"JPEG 40 30"}));
    // The new name is taken as well: both files are kept.
    ProgramRun again = batch({"--to", "JPG", "--out", out(), "--on-exists", "rename:fresh", in("a.png")});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_file(out("a.jpg")), "old");

    ProgramRun over = batch({"--to", "JPG", "--out", out(), "--on-exists", "overwrite", in("a.png")});
    EXPECT_EQ(over.status, 0) << over.err;
    EXPECT_EQ(identify(out("a.jpg")), (std::vector<std::string>{"JPEG 40 30"}));

    ProgramRun bad = batch({"--to", "JPG", "--out", out(), "--on-exists", "rename:", in("a.png")});
    EXPECT_EQ(bad.status, 2);
}

TEST_F(BatchCli, RejectedSourceIsReportedAndTheRestConverted) {
    picture("good.png");
    std::ofstream(in("notes.xyz")) << "not a format";
    ProgramRun r = batch({"--to", "PNG", "--out", out(), in("notes.xyz"), in("good.png")});
    EXPECT_EQ(r.status, 1);
    // Said once, on standard error; standard output lists only what was written.
    const std::string line =
        "tramorine-batch: " + in("notes.xyz") + " -> " + out("notes.png") + ": not written: cannot be converted to";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(in("notes.xyz")), r.err.rfind(in("notes.xyz"))) << r.err;
    EXPECT_EQ(r.out.find(in("notes.xyz")), std::string::npos) << r.out;
    EXPECT_EQ(identify(out("good.png")), (std::vector<std::string>{"PNG 40 30"}));
    EXPECT_NE(r.err.find("1 not written"), std::string::npos) << r.err;
}

TEST_F(BatchCli, CorruptImageGetsAClearMessageAndLeavesNoPartialTarget) {
    picture("a.png");
    {
        std::string bytes = read_file(in("a.png"));
        std::ofstream(in("broken.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    picture("z.png");
    ProgramRun r = batch({"--to", "JPG", "--out", out(), in("a.png"), in("broken.png"), in("z.png")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(in("broken.png") + " -> " + out("broken.jpg") + ": not written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out("broken.jpg")));
    EXPECT_EQ(identify(out("a.jpg")), (std::vector<std::string>{"JPEG 40 30"}));
    EXPECT_EQ(identify(out("z.jpg")), (std::vector<std::string>{"JPEG 40 30"}));
    EXPECT_TRUE(temporaries(out()).empty());
    // Once, without the question a run nobody answers never asks.
    EXPECT_EQ(r.err.find(in("broken.png")), r.err.rfind(in("broken.png"))) << r.err;
    EXPECT_EQ(r.err.find("Do you wish to continue"), std::string::npos) << r.err;
}

TEST_F(BatchCli, RecursiveWalksSubfoldersWithTheTypeTables) {
    picture("top.png");
    fs::create_directories(root / "in" / "sub");
    ASSERT_EQ(run_program({"convert", "-size", "8x8", "xc:red", (root / "in" / "sub" / "deep.gif").string()}).status,
              0);
    std::ofstream(in("readme.doc")) << "not a picture";
    std::ofstream(in("empty.png"));  // empty files are left out
    ProgramRun flat = batch({"--to", "BMP", "--out", out(), (root / "in").string()});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_TRUE(fs::exists(out("top.bmp")));
    EXPECT_FALSE(fs::exists(out("deep.bmp")));
    ProgramRun deep = batch({"--recursive", "--to", "BMP", "--out", out(), (root / "in").string()});
    EXPECT_EQ(deep.status, 0) << deep.err;
    auto deepBmp = identify(out("deep.bmp"));
    ASSERT_EQ(deepBmp.size(), 1u);
    EXPECT_EQ(deepBmp[0].rfind("BMP", 0), 0u) << deepBmp[0];  // BMP or BMP3
    EXPECT_NE(deepBmp[0].find(" 8 8"), std::string::npos);
    EXPECT_FALSE(fs::exists(out("readme.bmp")));
    EXPECT_FALSE(fs::exists(out("empty.bmp")));
}

TEST_F(BatchCli, SettingsOverridesReachTheWriter) {
    picture("a.png");
    ProgramRun r = batch({"--to", "JPG", "--set", "JPEG/quality=20", "--out", out(), in("a.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    ProgramRun q = run_program({"identify", "-format", "%Q", out("a.jpg")});
    EXPECT_EQ(q.out, "20");
    EXPECT_EQ(batch({"--to", "JPG", "--set", "JPEG/nosuch=1", "--out", out(), in("a.png")}).status, 2);
    EXPECT_EQ(batch({"--to", "JPG", "--set", "JPEG/quality=high", "--out", out(), in("a.png")}).status, 2);
}

TEST_F(BatchCli, InstalledSettingsComeFromTheHive) {
    picture("a.png");
    const std::string install = (root / "install").string();
    write_hive(install, {{"JPEG", [](tram::RegistryKey& k) { k.setDword("quality", 33); }},
                         {"", [&](tram::RegistryKey& k) { k.setString("pathSave", install); }}});
    fs::create_directories(install);
    // No --out: the target folder is Tramorine/pathSave as the hive holds it.
    ProgramRun r = batch({"--to", "JPG", in("a.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run_program({"identify", "-format", "%Q", install + "/a.jpg"}).out, "33");
    fs::remove(tram::hive_path());
}

// Hive values their Setting does not allow are named once each, with the value used
// instead: the first value.
TEST_F(BatchCli, IllTypedAndOutOfRangeHiveValuesAreNamedWithTheValueUsed) {
    picture("a.png");
    const std::string install = (root / "install").string();
    write_hive(install, {{"JPEG", [](tram::RegistryKey& k) { k.setString("quality", "abc"); }},
                         {"PNG", [](tram::RegistryKey& k) { k.setDword("interlace", 0xffffffffu); }}});
    ProgramRun r = batch({"--to", "JPG", "--out", out(), in("a.png")});
    fs::remove(tram::hive_path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the Setting JPEG/quality in " + tram::hive_path() +
                         " holds \"abc\", which it does not allow: 75 is used"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the Setting PNG/interlace in " + tram::hive_path() +
                         " holds 4294967295, which it does not allow: 1 is used"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("JPEG/quality"), r.err.rfind("JPEG/quality")) << "named more than once\n" << r.err;
    EXPECT_EQ(run_program({"identify", "-format", "%Q", out("a.jpg")}).out, "75");
}

TEST_F(BatchCli, BadArgumentsExitWithTwoAndAClearMessage) {
    picture("a.png");
    std::ofstream(root / "file") << "x";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--to", "NOPE", "--out", out(), in("a.png")}, "unknown target \"NOPE\""},
        {{"--to", "FAX", "--out", out(), in("a.png")}, "names several targets"},
        {{"--to", "999", "--out", out(), in("a.png")}, "no target at position 999"},
        {{"--to", "PNG", "--out", out(), in("missing.png")}, "does not exist"},
        {{"--to", "PNG", "--out", (root / "file" / "sub").string(), in("a.png")}, "cannot be created"},
        {{"--to", "PNG", "--out", (root / "file").string(), in("a.png")}, "is not a folder"},
        {{"--bogus", in("a.png")}, "unknown option --bogus"},
        {{"--to", "PNG"}, "no source files"},
        {{"--to", "MP3", "--out", out(), in("a.png")}, "unknown target"},
    };
    for (const auto& c : cases) {
        ProgramRun r = batch(c.args);
        EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    ProgramRun help = batch({"--help"});
    EXPECT_EQ(help.status, 0);
    for (auto word : {"--to", "--out", "--single", "--extract-all", "--on-exists", "--yes", "--no", "--set",
                      "--recursive", "Exit status"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST_F(BatchCli, EachSourceTypeConvertsByItsOwnList) {
    picture("a.png");
    ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", "-c", "1", in("tone.wav"), "synth", "0.1", "sine", "440"}).status,
              0);
    ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", "-c", "1", in("b.aiff"), "synth", "0.1", "sine", "220"}).status,
              0);
    // "WAV - Windows PCM" is row 21 of the list with MP3 (WAV sources) and 20 of the other.
    ProgramRun r = batch({"--to", "WAV", "--out", out(), in("a.png"), in("tone.wav"), in("b.aiff")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(in("a.png") + ": not written: \"WAV\" is not a target for image files"), std::string::npos)
        << r.err;
    for (auto name : {"tone.wav", "b.wav"}) {
        ProgramRun soxi = run_program({"soxi", "-t", out(name)});
        EXPECT_EQ(soxi.out, "wav\n") << name << soxi.err;
    }
    EXPECT_FALSE(fs::exists(out("a.wav")));
}

TEST_F(BatchCli, TargetListFollowsTheSourcesType) {
    ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", "-c", "1", in("tone.wav"), "synth", "0.1", "sine", "440"}).status,
              0);
    ProgramRun wav = batch({"--list-targets", "--to", "MP3", in("tone.wav")});
    EXPECT_EQ(wav.status, 0) << wav.err;
    EXPECT_NE(wav.out.find("*  7  MP3 - Audio MPEG"), std::string::npos) << wav.out;
    std::ofstream(in("notes.txt")) << "hello\n";
    ProgramRun text = batch({"--list-targets", "--to", "TXT - Unix format", in("notes.txt")});
    EXPECT_NE(text.out.find("*  2  TXT - Unix format"), std::string::npos) << text.out;
    ProgramRun image = batch({"--list-targets", "--to", "PNG", in("notes.txt")});
    EXPECT_NE(image.out.find("* 49  PNG - Portable Network Graphic"), std::string::npos) << image.out;
    // Every list, with no source: each marks the row a batch of its kind takes, which in a
    // fresh installation is WAV for sounds (row 20, and 21 in the list with MP3).
    ProgramRun all = batch({"--list-targets"});
    EXPECT_EQ(all.status, 0) << all.err;
    for (auto row : {"* 49  PNG - Portable Network Graphic", "* 20  WAV - Windows PCM", "* 21  WAV - Windows PCM"})
        EXPECT_NE(all.out.find(row), std::string::npos) << row << "\n" << all.out;
}

// A text source named ".txt" has an empty base name for the converter and for Tmtext
// alike: its target is ".txt" in the target folder, converted, and nothing else is written.
TEST_F(BatchCli, ATextSourceNamedOnlyByItsExtensionIsConverted) {
    std::ofstream(in(".txt"), std::ios::binary) << "a\r\nb\rc\n";
    ProgramRun r = batch({"--yes", "--to", "TXT - Unix format", "--out", out(), in(".txt")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::ifstream written(out(".txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "a\nb\nc\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{".txt"});
}

}  // namespace
