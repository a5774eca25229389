// Benchmark: N JPEG pictures of 3000x2000 (plasma fractals, a few distinct ones copied to N;
// about 850K each at quality 75) to JPEG on every core, by tramorine-batch without a size
// target and with --max-size 300K, beside ImageMagick's convert with -define
// jpeg:extent=300KB under GNU parallel, the size target of a peer. Goal: the size target
// costs at most 2.5 x the conversion without it. Every target of the last pass is checked
// to be at most 300000 bytes.
//   bench_size_target [--files N] [--passes P] [--warmups W]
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

constexpr int kDistinct = 8;
constexpr double kGoal = 2.5;
constexpr long long kTarget = 300000;

// How many .jpg files of the folder exceed the target, and how many there are.
std::pair<int, int> over_target(const fs::path& dir) {
    int over = 0, all = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".jpg") continue;
        ++all;
        over += static_cast<long long>(e.file_size()) > kTarget;
    }
    return {over, all};
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_size_target: JPEG 3000x2000 -> JPEG, without and with a size target of 300K, all cores", argc,
                argv, 3, 1);
    int files = 200;
    for (std::size_t i = 0; i < bench.rest().size(); ++i) {
        if (bench.rest()[i] == "--files" && i + 1 < bench.rest().size()) {
            files = std::atoi(bench.rest()[++i].c_str());
        } else {
            std::fprintf(stderr, "usage: bench_size_target [--files N] [--passes P] [--warmups W]\n");
            return kNoVerdict;
        }
    }
    if (files < 1) files = 1;
    const std::string base = make_work_folder("bench-size-target");
    if (base.empty()) return kNoVerdict;
    const fs::path root(base), seeds = root / "seeds", in = root / "in", outs = root / "out";
    for (const auto& d : {seeds, in, outs}) fs::create_directories(d);
    // A fresh configuration: the first values (JPEG quality 75).
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

    std::printf("making %d JPEG files of 3000x2000...\n", files);
    for (int s = 0; s < kDistinct && s < files; ++s)
        if (timed_program({"convert", "-seed", std::to_string(s + 1), "-size", "3000x2000", "plasma:fractal",
                           "-quality", "92", (seeds / ("seed" + std::to_string(s) + ".jpg")).string()}) < 0) {
            fs::remove_all(root);
            return kNoVerdict;
        }
    std::vector<std::string> sources;
    for (int i = 0; i < files; ++i) {
        const fs::path name = in / ("p" + std::to_string(i) + ".jpg");
        fs::copy_file(seeds / ("seed" + std::to_string(i % kDistinct) + ".jpg"), name);
        sources.push_back(name.string());
    }

    int rounds = 0;
    fs::path plainOut, sizedOut, peerOut;
    auto fresh = [&](fs::path* out) {
        *out = outs / std::to_string(++rounds);
        fs::create_directories(*out);
    };
    bench.add(
        "tramorine-batch",
        [&] {
            return timed_program({TM_BATCH_PROGRAM, "--quiet", "--to", "JPG", "--out", plainOut.string(), in.string()});
        },
        [&] { fresh(&plainOut); });
    bench.add(
        "tramorine-batch --max-size 300K",
        [&] {
            return timed_program({TM_BATCH_PROGRAM, "--quiet", "--to", "JPG", "--max-size", "300K", "--out",
                                  sizedOut.string(), in.string()});
        },
        [&] { fresh(&sizedOut); });
    const bool peer = have_program("parallel");
    if (peer)
        bench.add(
            "parallel convert -define jpeg:extent=300KB",
            [&] {
                std::vector<std::string> args = {"parallel",
                                                 "--will-cite",
                                                 "-j",
                                                 std::to_string(usable_cores()),
                                                 "convert",
                                                 "{}",
                                                 "-define",
                                                 "jpeg:extent=300KB",
                                                 peerOut.string() + "/{/}",
                                                 ":::"};
                args.insert(args.end(), sources.begin(), sources.end());
                return timed_program(args);
            },
            [&] { fresh(&peerOut); });
    if (bench.measure()) {
        const auto [over, written] = over_target(sizedOut);
        const int plain = count_files(plainOut);
        std::printf("files: %d (without the target %d written; with it %d written, %d over 300000 bytes)\n", files,
                    plain, written, over);
        if (peer) {
            const auto [peerOver, peerWritten] = over_target(peerOut);
            std::printf(
                "peer: %d written, %d over 300000 bytes; its size target costs %.2f x our conversion "
                "without one\n",
                peerWritten, peerOver,
                bench.median("parallel convert -define jpeg:extent=300KB") / bench.median("tramorine-batch"));
        }
        if (plain != files || written != files || over != 0)
            bench.fail("not every file was written within the size target");
        else
            bench.ratio_at_most("tramorine-batch --max-size 300K", "tramorine-batch", kGoal);
    }
    fs::remove_all(root);
    return bench.exit_code();
}
