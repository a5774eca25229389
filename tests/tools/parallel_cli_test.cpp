// tramorine-batch with several files at once against one at a time: a mixed batch (pictures
// of several routes, a sound of another group, a three-page PDF whose pages are extracted)
// and a single-target GIF give the same files, bytes, lines and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::read_file;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

class ParallelCli : public tram::test::TempFolder {
protected:
    ParallelCli() : TempFolder("parallel") {}
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
    }
    std::string in(const std::string& name) const { return (root / "in" / name).string(); }

    void picture(const std::string& name, const std::string& drawing) {
        ProgramRun r = run_program({"convert", "-size", "48x32", drawing, in(name)});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // One run into its own folder: the exit status, the lines with the folder's name
    // replaced, and every file written with its bytes.
    struct Outcome {
        int status;
        std::string lines;
        std::map<std::string, std::string> files;
    };
    Outcome run(const std::string& folder, std::vector<std::string> args) {
        const std::string out = (root / folder).string();
        args.insert(args.begin(), {kBatch, "--out", out, "--yes"});
        ProgramRun r = run_program(args);
        Outcome o{r.status, r.out, {}};
        for (size_t at = o.lines.find(out); at != std::string::npos; at = o.lines.find(out, at))
            o.lines.replace(at, out.size(), "OUT");
        for (const auto& e : fs::directory_iterator(out))
            o.files[e.path().filename().string()] = read_file(e.path().string());
        return o;
    }
    void expect_same(const Outcome& one, const Outcome& four) {
        EXPECT_EQ(one.status, four.status);
        EXPECT_EQ(one.lines, four.lines);
        ASSERT_EQ(one.files.size(), four.files.size());
        for (const auto& [name, bytes] : one.files) {
            auto it = four.files.find(name);
            ASSERT_NE(it, four.files.end()) << name;
            EXPECT_FALSE(bytes.empty()) << name;
            EXPECT_TRUE(bytes == it->second) << name << " differs";
        }
    }
};

TEST_F(ParallelCli, FourAtOnceWriteWhatOneAtATimeWrites) {
    picture("a.png", "gradient:red-blue");
    picture("b.jpg", "plasma:");
    picture("c.gif", "gradient:green-yellow");
    picture("d.bmp", "gradient:white-black");
    picture("e.tif", "plasma:");
    picture("f.pcx", "gradient:blue-red");
    ASSERT_EQ(run_program({"sox", "-n", "-r", "8000", in("s.wav"), "synth", "0.2", "sine", "440"}).status, 0);
    // The PDF is Tramorine's own, three pages from three pictures.
    ProgramRun pdf = run_program({kBatch, "--out", (root / "in").string(), "--to", "PDF", "--single", "doc.pdf",
                                  in("a.png"), in("c.gif"), in("d.bmp")});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    ASSERT_EQ(tram::test::pdf_pages(in("doc.pdf")), 3);

    const Outcome one = run("one", {"--jobs", "1", "--to", "JPG", (root / "in").string()});
    const Outcome four = run("four", {"--jobs", "4", "--to", "JPG", (root / "in").string()});
    expect_same(one, four);
    EXPECT_EQ(one.status, 1) << "the WAV has no JPG target";
    // Every picture, and the PDF's pages as their own files.
    EXPECT_GE(one.files.size(), 6u + 3u) << one.lines;

    const std::vector<std::string> gif = {"--to", "GIF", "--single", "all.gif", in("a.png"), in("b.jpg"), in("e.tif")};
    std::vector<std::string> gif1 = gif, gif4 = gif;
    gif1.insert(gif1.begin(), {"--jobs", "1"});
    gif4.insert(gif4.begin(), {"--jobs", "4"});
    const Outcome single1 = run("single1", gif1), single4 = run("single4", gif4);
    expect_same(single1, single4);
    EXPECT_EQ(tram::test::identify((root / "single4" / "all.gif").string(), "%n\n").substr(0, 1), "3");
}

TEST_F(ParallelCli, BadJobsValuesAreRefusedWithExitStatus2) {
    picture("a.png", "gradient:red-blue");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--jobs", "x"},
                                                 {"--jobs", "-1"},
                                                 {"--jobs", "65"},
                                                 {"--jobs", ""},
                                                 {"--set", "Tramorine/jobs=100"}}) {
        std::vector<std::string> line{kBatch, "--to", "JPG", "--out", (root / "out").string()};
        line.insert(line.end(), args.begin(), args.end());
        line.push_back(in("a.png"));
        ProgramRun r = run_program(line);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("from 0 (one file per processor core) to 64"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(root / "out" / "a.jpg"));
    }
}

}  // namespace
