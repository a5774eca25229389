// Benchmark: N PNG pictures of 256x256 (plasma fractals made by ImageMagick, a few distinct
// ones copied to N) converted to JPEG at quality 75 by tramorine-batch and by ImageMagick's
// own `mogrify -format jpg`, each in one run, both on one core with one thread. Goal:
// tramorine-batch within 10% of mogrify. Each round writes into a new empty folder and the
// folders go only at the end: on a file system without a journal, files deleted in the last
// minutes make every new file's inode slower to find once files are flushed as they are
// written (tramorine-batch flushes each target), so emptying the folder between rounds would
// slow down the later rounds of one contender by what the benchmark itself deleted.
//   bench_batch [--files N] [--passes P] [--warmups W]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"

namespace fs = std::filesystem;
using namespace tram::bench;

namespace {

constexpr int kDistinct = 10;
constexpr double kGoal = 1.10;

std::vector<std::string> on_one_core(std::vector<std::string> argv) {
    if (fs::exists("/usr/bin/taskset")) argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", "0"});
    return argv;
}

int count_files(const fs::path& dir, const char* ext) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ext;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_batch: PNG 256x256 -> JPEG q75, tramorine-batch against mogrify, both on one core", argc, argv);
    int files = 500;
    for (std::size_t i = 0; i < bench.rest().size(); ++i) {
        if (bench.rest()[i] == "--files" && i + 1 < bench.rest().size()) {
            files = std::atoi(bench.rest()[++i].c_str());
        } else {
            std::fprintf(stderr, "usage: bench_batch [--files N] [--passes P] [--warmups W]\n");
            return kNoVerdict;
        }
    }
    if (files < 1) files = 1;

    const std::string base = make_work_folder("bench-batch");
    if (base.empty()) return kNoVerdict;
    const fs::path root(base), seeds = root / "seeds", ours = root / "ours", theirs = root / "theirs",
                               outs = root / "out";
    for (const auto& d : {seeds, ours, theirs, outs}) fs::create_directories(d);

    // A fresh configuration: tramorine-batch runs on the first values (JPEG quality 75).
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("OMP_NUM_THREADS", "1", 1);
    ::setenv("MAGICK_THREAD_LIMIT", "1", 1);

    std::printf("making %d PNG files of 256x256...\n", files);
    for (int s = 0; s < kDistinct && s < files; ++s) {
        if (timed_program({"convert", "-seed", std::to_string(s + 1), "-size", "256x256",
                           "plasma:", (seeds / ("seed" + std::to_string(s) + ".png")).string()}) < 0) {
            fs::remove_all(root);
            return kNoVerdict;
        }
    }
    std::vector<std::string> theirSources;
    for (int i = 0; i < files; ++i) {
        const fs::path seed = seeds / ("seed" + std::to_string(i % kDistinct) + ".png");
        const std::string name = "p" + std::to_string(i) + ".png";
        fs::copy_file(seed, ours / name);
        fs::copy_file(seed, theirs / name);
        theirSources.push_back((theirs / name).string());
    }

    // Each round writes into a new empty folder, so neither side meets existing targets.
    int rounds = 0;
    fs::path oursOut, theirsOut;
    auto newFolder = [&](fs::path* out) {
        *out = outs / std::to_string(++rounds);
        fs::create_directories(*out);
    };
    bench.add(
        "mogrify",
        [&] {
            auto args = on_one_core({"mogrify", "-quality", "75", "-format", "jpg", "-path", theirsOut.string()});
            args.insert(args.end(), theirSources.begin(), theirSources.end());
            return timed_program(args);
        },
        [&] { newFolder(&theirsOut); });
    bench.add(
        "tramorine-batch",
        [&] {
            return timed_program(
                on_one_core({TM_BATCH_PROGRAM, "--quiet", "--to", "JPG", "--out", oursOut.string(), ours.string()}));
        },
        [&] { newFolder(&oursOut); });
    if (bench.measure()) {
        const int oursWritten = count_files(oursOut, ".jpg"), theirsWritten = count_files(theirsOut, ".jpg");
        std::printf("files: %d (tramorine-batch wrote %d, mogrify %d in the last pass)\n", files, oursWritten,
                    theirsWritten);
        if (oursWritten != files || theirsWritten != files)
            bench.fail("not every file was written");
        else
            bench.ratio_at_most("tramorine-batch", "mogrify", kGoal);
    }
    fs::remove_all(root);
    return bench.exit_code();
}
