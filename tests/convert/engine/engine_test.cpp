// The batch engine with real worker processes: crashes, Escape, work folders, memory
// bounds and the order of outcomes when files are converted at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/format_lists.h"
#include "common/big_picture.h"
#include "convert/batch/driver.h"
#include "convert/engine/fork_server.h"
#include "convert/engine/picture_size.h"
#include "convert/engine/pool.h"
#include "convert/engine/work_files.h"
#include "scripted_host.h"
#include "test_routes.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace tram;
using tram::test::ScriptedHost;

namespace {

constexpr int kJpgRow = 24;

class Engine : public test::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        fs::create_directories(root / "in");
        out = at("out");
        fs::create_directories(out);
        host.list.kind = TargetKind::Image;
        host.list.index = kJpgRow;
        host.list.itemText = target_list_items(TargetKind::Image).at(kJpgRow);
        settings.jpeg.quality = 85;
    }

    // A 64x48 PNG made by ImageMagick, selected.
    std::string picture(const std::string& name) {
        const std::string path = at("in/" + name + ".png");
        EXPECT_EQ(test::run_program({"convert", "-size", "64x48", "gradient:red-blue", path}).status, 0);
        state.selection.paths.push_back(path);
        return path;
    }
    std::string target(const std::string& name) const { return out + "/" + name + ".jpg"; }

    BatchResult run(int jobs) {
        EngineConfig config;
        config.jobs = jobs;
        config.workerProgram = TM_TEST_WORKER;
        return convert_batch(state, settings, host, "", out, test::engine_test_routes(), config);
    }

    // Work folders of batches still lying in the temporary folder.
    static std::vector<std::string> work_folders() {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(system_temp_folder()))
            if (e.path().filename().string().rfind("tramorine-", 0) == 0) left.push_back(e.path().string());
        return left;
    }

    std::string out;
    BatchState state;
    Settings settings;
    ScriptedHost host;
};

TEST_F(Engine, ACrashInAWorkerIsOneFileNotWrittenAndTheBatchGoesOn) {
    for (const char* name : {"a", "crash", "b", "c", "d"}) picture(name);
    BatchResult r = run(3);
    ASSERT_EQ(r.files.size(), 5u);
    // Outcomes in selection order, whatever order the workers finished in.
    std::vector<std::string> sources;
    for (const auto& f : host.done) sources.push_back(fs::path(f.source).stem().string());
    EXPECT_EQ(sources, (std::vector<std::string>{"a", "crash", "b", "c", "d"}));
    EXPECT_EQ(r.files[1].status, FileStatus::NotWritten);
    EXPECT_NE(r.files[1].reason.find("stopped unexpectedly"), std::string::npos) << r.files[1].reason;
    EXPECT_FALSE(fs::exists(target("crash"))) << "the half-written target stays";
    for (const char* name : {"a", "b", "c", "d"}) EXPECT_EQ(test::identify(target(name), "%m %wx%h"), "JPEG 64x48");
    ASSERT_EQ(host.summaries.size(), 1u);
    ASSERT_EQ(host.summaries[0].size(), 1u);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(work_folders().empty());
}

// Routes that run alone (here the single target, which takes the whole selection) run in
// a worker too: a crash there fails that file, the batch reports it and ends as usual.
TEST_F(Engine, ACrashInASingleTargetIsOneFileNotWrittenAndLeavesNothing) {
    for (const char* name : {"crash", "a", "b"}) picture(name);
    const auto items = target_list_items(TargetKind::Image);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].rfind("GIF", 0) == 0) host.list.index = static_cast<int>(i);
    host.list.itemText = items.at(static_cast<size_t>(host.list.index));
    state.singleTarget = true;
    EngineConfig config;
    config.jobs = 4;
    config.workerProgram = TM_TEST_WORKER;
    BatchResult r = convert_batch(state, settings, host, "all", out, test::engine_test_routes(), config);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::NotWritten);
    EXPECT_NE(r.files[0].reason.find("stopped unexpectedly"), std::string::npos) << r.files[0].reason;
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(r.result, 1);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "left in the target folder: " << left.front();
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(Engine, EscapeStopsHandingOutFilesAndLeavesNoPartialTarget) {
    for (int i = 0; i < 12; ++i) picture("slow" + std::to_string(i));
    const std::vector<std::string> selected = state.selection.paths;
    host.keys = {KeyPress::None, KeyPress::None, KeyPress::None, KeyPress::Escape};
    BatchResult r = run(2);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.endedEarly);
    EXPECT_EQ(state.selection.paths, selected) << "a stopped batch keeps the selection";
    EXPECT_EQ(host.closed, 1);
    // The files handed out before the key finished and are whole, or (on a loaded machine,
    // past the grace period) were stopped and left nothing; no other was begun.
    ASSERT_GE(r.files.size(), 1u);
    ASSERT_LT(r.files.size(), 12u);
    size_t whole = 0;
    for (size_t i = 0; i < r.files.size(); ++i) {
        if (r.files[i].status == FileStatus::Written) {
            EXPECT_EQ(test::identify(r.files[i].target, "%m %wx%h"), "JPEG 64x48");
            ++whole;
        } else {
            EXPECT_EQ(r.files[i].status, FileStatus::NotWritten);
            EXPECT_EQ(r.files[i].reason, "the batch was stopped while it was converted");
            EXPECT_FALSE(fs::exists(r.files[i].target));
        }
    }
    size_t written = 0;
    for (const auto& e : fs::directory_iterator(out)) written += e.is_regular_file();
    EXPECT_EQ(written, whole);
    EXPECT_TRUE(work_folders().empty());
}

// Hidden temporary targets left in the target folder.
std::vector<std::string> hidden_in(const std::string& folder) {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".tramorine-", 0) == 0) left.push_back(e.path().string());
    return left;
}

// The child a "hang" source started is gone (killed with its worker's process group).
bool child_gone(const std::string& source) {
    std::ifstream in(source + ".child");
    pid_t pid = 0;
    in >> pid;
    if (pid <= 0) return false;
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, name, state;
        if (!(stat >> pidText >> name >> state) || state == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A file whose worker falls silent past the limit (the route's step limit and a margin) is
// stopped with what it started, leaves nothing, and the next file converts in a fresh worker.
TEST_F(Engine, AFileThatHangsIsStoppedAtTheLimitAndTheBatchGoesOn) {
    ::setenv("TRAMORINE_STEP_SECONDS", "1", 1);
    for (const char* name : {"a", "hang", "b"}) picture(name);
    const auto began = std::chrono::steady_clock::now();
    BatchResult r = run(1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ::unsetenv("TRAMORINE_STEP_SECONDS");
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[1].status, FileStatus::NotWritten);
    EXPECT_EQ(r.files[1].reason, "the conversion reported nothing for 3 seconds and was stopped");
    EXPECT_GE(seconds, 3.0);
    EXPECT_LT(seconds, 20.0);
    EXPECT_FALSE(fs::exists(target("hang")));
    EXPECT_TRUE(hidden_in(out).empty());
    EXPECT_TRUE(child_gone(at("in/hang.png")));
    for (const char* name : {"a", "b"}) EXPECT_EQ(test::identify(target(name), "%m %wx%h"), "JPEG 64x48");
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_TRUE(work_folders().empty());
}

// Escape while a file hangs: the batch stops within a second, and the file leaves nothing.
TEST_F(Engine, EscapeStopsAFileThatHangsWithinASecond) {
    for (const char* name : {"hang", "b"}) picture(name);
    host.keys = {KeyPress::None, KeyPress::Escape};
    const auto began = std::chrono::steady_clock::now();
    BatchResult r = run(2);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(r.result, 0);
    EXPECT_LT(seconds, 1.5);
    ASSERT_GE(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, FileStatus::NotWritten);
    EXPECT_EQ(r.files[0].reason, "the batch was stopped while it was converted");
    EXPECT_FALSE(fs::exists(target("hang")));
    EXPECT_TRUE(hidden_in(out).empty());
    EXPECT_TRUE(child_gone(at("in/hang.png")));
    EXPECT_TRUE(work_folders().empty());
}

// Several workers and one give the same files, bytes and outcomes.
TEST_F(Engine, FourWorkersWriteWhatOneWrites) {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) picture(name);
    const std::vector<std::string> selected = state.selection.paths;
    std::vector<std::string> bytes[2];
    std::vector<FileOutcome> outcomes[2];
    for (int pass = 0; pass < 2; ++pass) {
        state = BatchState{};
        state.selection.paths = selected;
        fs::remove_all(out);
        fs::create_directories(out);
        BatchResult r = run(pass == 0 ? 1 : 4);
        outcomes[pass] = r.files;
        for (const auto& f : r.files) {
            std::ifstream in(f.target, std::ios::binary);
            bytes[pass].emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ASSERT_EQ(outcomes[0].size(), 6u);
    ASSERT_EQ(outcomes[1].size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(outcomes[0][i].source, outcomes[1][i].source);
        EXPECT_EQ(outcomes[0][i].target, outcomes[1][i].target);
        EXPECT_EQ(outcomes[0][i].status, outcomes[1][i].status);
        EXPECT_FALSE(bytes[0][i].empty());
        EXPECT_EQ(bytes[0][i], bytes[1][i]) << outcomes[0][i].target;
    }
}

// A host that made its fork server at start takes every worker from it, none from the
// program (here one that could not convert anything): each worker gets the pool's
// environment and the batch's folder, and a crash is still one file. Later tests of this
// program take their workers from the same server.
TEST_F(Engine, WorkersComeFromTheServerTheHostMadeAtStart) {
    engine::prestart_fork_server(test::engine_test_routes());
    ASSERT_GE(engine::prestarted_fork_server(test::engine_test_routes()), 0);
    EXPECT_EQ(engine::prestarted_fork_server(default_routes()), -1) << "a server serves the routes it was made for";
    for (const char* name : {"a", "env", "crash", "b", "c"}) picture(name);
    EngineConfig config;
    config.jobs = 3;
    config.workerProgram = "/bin/false";
    BatchResult r = convert_batch(state, settings, host, "", out, test::engine_test_routes(), config);
    ASSERT_EQ(r.files.size(), 5u);
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(test::identify(target(name), "%m %w %h"), "JPEG 64 48") << name;
    EXPECT_EQ(r.files[2].status, FileStatus::NotWritten);
    EXPECT_FALSE(fs::exists(target("crash")));
    std::ifstream env(at("in/env.png.env"));
    std::string threads, folder;
    env >> threads >> folder;
    EXPECT_EQ(threads, std::to_string(std::max(1, engine::usable_cores() / 3)));
    EXPECT_EQ(folder, fs::current_path().string());
    EXPECT_TRUE(work_folders().empty());
}

TEST(PictureSize, PixelCountFromTheHeaderAlone) {
    const std::string dir = fs::path(system_temp_folder()).string();
    struct Case {
        const char* name;
        const char* drawing;
        uint64_t pixels;
    };
    const Case cases[] = {
        {"p.png", "xc:red[300x200!]", 60000}, {"p.jpg", "xc:red[300x200!]", 60000}, {"p.gif", "xc:red[30x20!]", 600},
        {"p.bmp", "xc:red[30x20!]", 600},     {"p.ppm", "xc:red[31x7!]", 217},      {"p.tif", "xc:red[30x20!]", 600},
        {"p.tiff", "xc:red[17x5!]", 85},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        // The second TIFF big-endian, its size in other fields.
        const bool motorola = std::string(c.name) == "p.tiff";
        ASSERT_EQ(test::run_program(motorola ? std::vector<std::string>{"convert", c.drawing, "-endian", "MSB", path}
                                             : std::vector<std::string>{"convert", c.drawing, path})
                      .status,
                  0);
        EXPECT_EQ(engine::picture_pixels(path), std::optional<uint64_t>(c.pixels)) << c.name;
    }
    // A JPEG with EXIF and other segments before its frame header.
    const std::string exif = dir + "/exif.jpg";
    ASSERT_EQ(test::run_program({"convert", "xc:red[40x30!]", "-set", "comment", "hello", exif}).status, 0);
    EXPECT_EQ(engine::picture_pixels(exif), std::optional<uint64_t>(1200));
    std::ofstream(dir + "/text.txt") << "not a picture";
    EXPECT_FALSE(engine::picture_pixels(dir + "/text.txt"));
    std::ofstream(dir + "/cut.png", std::ios::binary) << "\x89PNG\r\n";
    EXPECT_FALSE(engine::picture_pixels(dir + "/cut.png"));
}

// A huge picture to a band target counts a few bands; through the library, its whole
// pixel cache; a progressive JPEG's decoder keeps its coefficients either way.
TEST(PictureSize, HugePicturesCountTheMemoryOfTheirPath) {
    const std::string dir = fs::path(system_temp_folder()).string();
    const std::string png = dir + "/huge.png", progressive = dir + "/huge.jpg";
    ASSERT_EQ(test::run_program({"vips", "black", png, "6000", "6000"}).status, 0) << "vips (libvips-tools)";
    ASSERT_EQ(test::run_program({"vips", "copy", png, progressive + "[interlace]"}).status, 0);
    constexpr uint64_t pixels = 6000ull * 6000;
    EXPECT_EQ(engine::conversion_memory(png, true), kStripMemory);
    EXPECT_EQ(engine::conversion_memory(png, false), pixels * 16);
    EXPECT_EQ(engine::conversion_memory(progressive, true), kStripMemory + pixels * 6);
    std::filesystem::remove(png);
    std::filesystem::remove(progressive);
}

}  // namespace
