// Benchmark: N PNG pictures of 256x256 (plasma fractals made by ImageMagick, a few distinct
// ones copied to N) converted to JPEG at quality 75 once by tramorine-batch and once by
// ImageMagick's own `mogrify -format jpg`, each in one run, both on one core with one
// thread. Goal: tramorine-batch within 10% of mogrify.
//   bench_batch [--files N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tram::test::run_program;

namespace {

constexpr int kDistinct = 10;
constexpr double kGoal = 1.10;

std::vector<std::string> on_one_core(std::vector<std::string> argv) {
    if (fs::exists("/usr/bin/taskset")) argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", "0"});
    return argv;
}

double timed(const std::vector<std::string>& argv) {
    auto start = Clock::now();
    auto r = run_program(on_one_core(argv), 3600);
    if (r.status != 0) {
        std::fprintf(stderr, "bench_batch: %s failed (%d):\n%s\n", argv[0].c_str(), r.status, r.err.c_str());
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int count_files(const fs::path& dir, const char* ext) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ext;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 500;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--files") == 0) files = std::atoi(argv[i + 1]);
    if (files < 1) files = 1;

    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-batch-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
    const fs::path root(base), seeds = root / "seeds", ours = root / "ours", theirs = root / "theirs",
                   oursOut = root / "ours-out", theirsOut = root / "theirs-out";
    for (const auto& d : {seeds, ours, theirs, oursOut, theirsOut}) fs::create_directories(d);

    // A fresh configuration: tramorine-batch runs on the first values (JPEG quality 75).
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("OMP_NUM_THREADS", "1", 1);
    ::setenv("MAGICK_THREAD_LIMIT", "1", 1);

    std::printf("making %d PNG files of 256x256...\n", files);
    for (int s = 0; s < kDistinct && s < files; ++s) {
        auto r = run_program({"convert", "-seed", std::to_string(s + 1), "-size", "256x256", "plasma:",
                              (seeds / ("seed" + std::to_string(s) + ".png")).string()});
        if (r.status != 0) {
            std::fprintf(stderr, "bench_batch: convert failed: %s\n", r.err.c_str());
            return 1;
        }
    }
    std::vector<std::string> ourSources, theirSources;
    for (int i = 0; i < files; ++i) {
        const fs::path seed = seeds / ("seed" + std::to_string(i % kDistinct) + ".png");
        const std::string name = "p" + std::to_string(i) + ".png";
        fs::copy_file(seed, ours / name);
        fs::copy_file(seed, theirs / name);
        theirSources.push_back((theirs / name).string());
    }

    std::vector<std::string> batchArgs = {TM_BATCH_PROGRAM, "--quiet", "--to", "JPG", "--out",
                                          oursOut.string(), ours.string()};
    std::vector<std::string> mogrifyArgs = {"mogrify", "-quality", "75", "-format", "jpg", "-path",
                                            theirsOut.string()};
    mogrifyArgs.insert(mogrifyArgs.end(), theirSources.begin(), theirSources.end());

    const double mogrify = timed(mogrifyArgs);
    const double batch = timed(batchArgs);
    const int oursWritten = count_files(oursOut, ".jpg"), theirsWritten = count_files(theirsOut, ".jpg");
    fs::remove_all(root);
    if (mogrify <= 0 || batch <= 0) return 1;

    const double ratio = batch / mogrify;
    std::printf("files: %d (tramorine-batch wrote %d, mogrify %d)\n", files, oursWritten, theirsWritten);
    std::printf("mogrify -format jpg: %.3f s\n", mogrify);
    std::printf("tramorine-batch:     %.3f s\n", batch);
    std::printf("ratio: %.3f (goal: at most %.2f) %s\n", ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
    return oursWritten == files && theirsWritten == files ? 0 : 1;
}
