// Benchmarks of the parallel batch, one per mode, each judged by ratios so that a 2-core
// machine judges as fairly as a big one:
//   bench_parallel photos  200 PNG 640x480 -> JPEG q85: tramorine-batch on all cores, with
//                          --jobs 1, `parallel -jN gm convert` and mogrify. Goals: all
//                          cores at most 0.5 x parallel gm convert; speed-up over --jobs 1
//                          at least 0.7 x cores (at least 1.7 on 2 cores). For reference,
//                          the machine's own speed-up: one mogrify process per core, each
//                          on its share, against one mogrify over all the files.
//   bench_parallel mp3     50 WAV of 30 s -> MP3 128 kbit/s: all cores at most 1.0 x
//                          `parallel -jN lame`.
//   bench_parallel huge    20 JPEG 6000x4000 -> PNG: peak resident memory of the process
//                          tree under 4 GB; the speed-up over --jobs 1 is printed beside it.
//                          A 300-megapixel JPEG (21220x14150) -> PNG, -> TIFF and -> GIF
//                          (a palette of its colours: two passes over the bands) beside
//                          `vips copy` of the same: written, the peak of the process tree
//                          under 4 GB, time at most 1.5 x vips. The PNG is written as vips
//                          writes it (zlib level 6, no row filter, not interlaced: quality
//                          60, interlace off), so that both do the same work.
// Options: --passes P --warmups W (the harness), --files N.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"

namespace fs = std::filesystem;
using namespace tram::bench;

extern char** environ;

namespace {

std::vector<std::string> batch(const fs::path& in, const fs::path& out, const char* to, int jobs = -1) {
    std::vector<std::string> argv{TM_BATCH_PROGRAM, "--quiet", "--to", to, "--out", out.string()};
    if (jobs >= 0) argv.insert(argv.end(), {"--jobs", std::to_string(jobs)});
    argv.push_back(in.string());
    return argv;
}

// `parallel -jN PROGRAM ARGS... ::: sources`, where {} and {/.} are parallel's own.
std::vector<std::string> gnu_parallel(int cores, std::vector<std::string> command,
                                      const std::vector<std::string>& sources) {
    std::vector<std::string> argv{"parallel", "--will-cite", "-j" + std::to_string(cores)};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(":::");
    argv.insert(argv.end(), sources.begin(), sources.end());
    return argv;
}

// Programs started at once, each with one thread of the imaging library: the wall time
// until the last has ended; negative when one could not start or did not exit 0.
double timed_together(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::string> env{"MAGICK_THREAD_LIMIT=1", "OMP_NUM_THREADS=1"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MAGICK_THREAD_LIMIT=", 20) != 0 && std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    bool good = true;
    for (const auto& command : commands) {
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            good = false;
        else
            pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        good = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && good;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return good ? seconds : -1.0;
}

// Seed pictures made by ImageMagick, copied to files names.
std::vector<std::string> make_pictures(const fs::path& dir, int files, int distinct, const std::string& size,
                                       const std::string& ext) {
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        const fs::path path = dir / ("p" + std::to_string(i) + ext);
        if (i < distinct) {
            if (timed_program({"convert", "-seed", std::to_string(i + 1), "-size", size, "plasma:", path.string()}) < 0)
                return {};
        } else {
            fs::copy_file(dir / ("p" + std::to_string(i % distinct) + ext), path);
        }
        paths.push_back(path.string());
    }
    return paths;
}

int photos(Bench& bench, const fs::path& root, int files) {
    const int cores = usable_cores();
    const fs::path in = root / "in", all = root / "all", one = root / "one", gm = root / "gm", mog = root / "mogrify";
    fs::create_directories(in);
    std::printf("making %d PNG pictures of 640x480...\n", files);
    const std::vector<std::string> sources = make_pictures(in, files, 20, "640x480", ".png");
    if (sources.empty()) return kNoVerdict;
    auto q85 = [](std::vector<std::string> argv) {
        argv.insert(argv.begin() + 1, {"--set", "JPEG/quality=85"});
        return argv;
    };
    const auto allArgs = q85(batch(in, all, "JPG")), oneArgs = q85(batch(in, one, "JPG", 1));
    bench.add(
        "tramorine-batch", [&] { return timed_program(allArgs); }, [&] { empty_folder(all); });
    bench.add(
        "--jobs 1", [&] { return timed_program(oneArgs); }, [&] { empty_folder(one); });
    const bool peers = have_program("parallel") && have_program("gm");
    if (peers)
        bench.add(
            "parallel gm convert",
            [&] {
                return timed_program(gnu_parallel(
                    cores, {"gm", "convert", "{}", "-quality", "85", (gm / "{/.}.jpg").string()}, sources));
            },
            [&] { empty_folder(gm); });
    else
        std::printf("parallel gm convert: skipped (GNU parallel or GraphicsMagick missing)\n");
    std::vector<std::string> mogrify{"mogrify", "-quality", "85", "-format", "jpg", "-path", mog.string()};
    // The machine's own ceiling: as many mogrify processes as cores at once, each on its
    // share of the files, against one over them all (no batch, no start-up per file).
    std::vector<std::vector<std::string>> shares(static_cast<size_t>(cores), mogrify);
    for (size_t i = 0; i < sources.size(); ++i) shares[i % shares.size()].push_back(sources[i]);
    std::erase_if(shares, [&](const auto& share) { return share.size() == mogrify.size(); });
    mogrify.insert(mogrify.end(), sources.begin(), sources.end());
    bench.add(
        "mogrify", [&] { return timed_program(mogrify); }, [&] { empty_folder(mog); });
    const std::string mogrifyAll = "mogrify x " + std::to_string(shares.size());
    bench.add(
        "mogrify x 1", [&] { return timed_together({mogrify}); }, [&] { empty_folder(mog); });
    bench.add(
        mogrifyAll, [&] { return timed_together(shares); }, [&] { empty_folder(mog); });
    if (!bench.measure()) return bench.exit_code();
    if (count_files(all) != files || count_files(one) != files) bench.fail("tramorine-batch did not write every file");
    if (peers) bench.ratio_at_most("tramorine-batch", "parallel gm convert", 0.5);
    const double speedup = cores <= 2 ? 1.7 : 0.7 * cores;
    bench.ratio_at_least("--jobs 1", "tramorine-batch", speedup,
                         "speed-up over --jobs 1 on " + std::to_string(cores) + " cores");
    const double ceiling = bench.median("mogrify x 1") / bench.median(mogrifyAll);
    std::printf(
        "the machine's own speed-up (mogrify x 1 / %s, one thread each): %.2f on %d cores; tramorine-batch's speed-up "
        "is %.0f%% of it\n",
        mogrifyAll.c_str(), ceiling, cores,
        100.0 * bench.median("--jobs 1") / bench.median("tramorine-batch") / ceiling);
    bench.ratio_at_most("tramorine-batch", "mogrify", 1.0, "for reference");
    return bench.exit_code();
}

int mp3(Bench& bench, const fs::path& root, int files) {
    const int cores = usable_cores();
    if (!have_program("parallel") || !have_program("lame")) {
        std::printf("skipped: GNU parallel or lame missing\n");
        return kNoVerdict;
    }
    const fs::path in = root / "in", ours = root / "ours", lame = root / "lame";
    fs::create_directories(in);
    std::printf("making %d WAV files of 30 s...\n", files);
    std::vector<std::string> sources;
    for (int i = 0; i < files; ++i) {
        const fs::path wav = in / ("s" + std::to_string(i) + ".wav");
        if (timed_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth", "30", "sine",
                           std::to_string(220 + 10 * i), "sine", std::to_string(330 + 10 * i)}) < 0)
            return kNoVerdict;
        sources.push_back(wav.string());
    }
    // 128 kbit/s, as lame gets it.
    auto ourRun = batch(in, ours, "MP3");
    ourRun.insert(ourRun.begin() + 1, {"--set", "MP3/disable_vbr=1"});
    bench.add(
        "tramorine-batch", [&] { return timed_program(ourRun); }, [&] { empty_folder(ours); });
    bench.add(
        "parallel lame",
        [&] {
            return timed_program(
                gnu_parallel(cores, {"lame", "--quiet", "-b", "128", "{}", (lame / "{/.}.mp3").string()}, sources));
        },
        [&] { empty_folder(lame); });
    if (!bench.measure()) return bench.exit_code();
    if (count_files(ours) != files) bench.fail("tramorine-batch did not write every file");
    bench.ratio_at_most("tramorine-batch", "parallel lame", 1.0);
    return bench.exit_code();
}

int huge(Bench& bench, const fs::path& root, int files) {
    const int cores = usable_cores();
    const fs::path in = root / "in", all = root / "all", one = root / "one";
    fs::create_directories(in);
    std::printf("making %d JPEG photos of 6000x4000...\n", files);
    if (make_pictures(in, files, 2, "6000x4000", ".jpg").empty()) return kNoVerdict;
    long long peakKiB = 0;
    bench.add(
        "tramorine-batch",
        [&] {
            ProgramFigures f = run_program(batch(in, all, "PNG"), 3600, true);
            peakKiB = std::max(peakKiB, f.peakTreeKiB);
            return f.status == 0 ? f.seconds : -1.0;
        },
        [&] { empty_folder(all); });
    bench.add(
        "--jobs 1", [&] { return timed_program(batch(in, one, "PNG", 1)); }, [&] { empty_folder(one); });
    // One panorama of 300 megapixels, band by band, against vips.
    const fs::path pano = root / "pano", panoOut = root / "pano-out", vipsOut = root / "vips-out";
    fs::create_directories(pano);
    const bool vips = have_program("vips");
    constexpr int kPanoCount = 3;
    long long panoPeakKiB[kPanoCount] = {0, 0, 0}, vipsPeakKiB[kPanoCount] = {0, 0, 0};
    const char* kPanoTargets[kPanoCount] = {"PNG", "TIF", "GIF"};
    const char* kVipsSuffix[kPanoCount] = {".png", ".tif", ".gif"};
    if (vips) {
        std::printf("making a JPEG panorama of 21220x14150 (300 megapixels)...\n");
        const std::string seed = (pano / "seed.png").string(), jpeg = (pano / "pano.jpg").string();
        if (timed_program({"convert", "-seed", "3", "-size", "2122x1415", "plasma:", "+noise", "Gaussian", "-attenuate",
                           "0.3", seed}) < 0 ||
            timed_program({"vips", "resize", seed, jpeg + "[Q=90]", "10"}) < 0)
            return kNoVerdict;
        fs::remove(seed);
        for (int t = 0; t < kPanoCount; ++t) {
            std::vector<std::string> ours = batch(pano, panoOut / kPanoTargets[t], kPanoTargets[t]);
            if (t == 0) ours.insert(ours.begin() + 1, {"--set", "PNG/interlace=0", "--set", "PNG/quality=60"});
            bench.add(
                std::string("300 MP -> ") + kPanoTargets[t],
                [&, ours, t] {
                    ProgramFigures f = run_program(ours, 3600, true);
                    panoPeakKiB[t] = std::max(panoPeakKiB[t], f.peakTreeKiB);
                    return f.status == 0 ? f.seconds : -1.0;
                },
                [&, t] { empty_folder(panoOut / kPanoTargets[t]); });
            const std::vector<std::string> theirs{
                "vips", "copy", jpeg, (vipsOut / kPanoTargets[t] / (std::string("pano") + kVipsSuffix[t])).string()};
            bench.add(
                std::string("vips copy -> ") + kPanoTargets[t],
                [&, theirs, t] {
                    ProgramFigures f = run_program(theirs, 3600, true);
                    vipsPeakKiB[t] = std::max(vipsPeakKiB[t], f.peakTreeKiB);
                    return f.status == 0 ? f.seconds : -1.0;
                },
                [&, t] { empty_folder(vipsOut / kPanoTargets[t]); });
        }
    } else {
        std::printf("300 MP -> PNG, TIFF and GIF: skipped (vips, package libvips-tools, missing)\n");
    }
    if (!bench.measure()) return bench.exit_code();
    if (count_files(all) != files) bench.fail("tramorine-batch did not write every file");
    if (vips) {
        // The last pass's targets are still there (each contender empties its own folder
        // before it runs). pngcheck inflates the whole PNG and checks every chunk; tiffinfo
        // reads the TIFF's directory (ImageMagick cannot, past the policy's 16000 pixels).
        // vips avg decodes the whole GIF.
        const std::vector<std::vector<std::string>> checks{{"pngcheck", "-q", (panoOut / "PNG/pano.png").string()},
                                                           {"tiffinfo", (panoOut / "TIF/pano.tif").string()},
                                                           {"vips", "avg", (panoOut / "GIF/pano.gif").string()}};
        for (const auto& check : checks)
            if (!have_program(check[0]) || run_program(check, 600, false).status != 0)
                bench.fail("tramorine-batch did not write " + check.back() + " (or " + check[0] + " is missing)");
        for (int t = 0; t < kPanoCount; ++t) {
            const std::string ours = std::string("300 MP -> ") + kPanoTargets[t],
                              theirs = std::string("vips copy -> ") + kPanoTargets[t];
            bench.ratio_at_most(ours, theirs, 1.5);
            std::printf("peak resident memory, %s: %.2f GB; vips copy: %.2f GB (for reference)\n", ours.c_str(),
                        double(panoPeakKiB[t]) / (1024.0 * 1024.0), double(vipsPeakKiB[t]) / (1024.0 * 1024.0));
            bench.at_most("peak resident memory of the process tree, " + ours,
                          double(panoPeakKiB[t]) / (1024.0 * 1024.0), 4.0, "GB");
        }
    }
    // No goal for the speed-up here: the memory bound decides how many such pictures are
    // converted at once (about six within the budget of 2.5 GiB), not the cores.
    std::printf("speed-up over --jobs 1: %.2f on %d cores (for reference, bounded by memory)\n",
                bench.median("--jobs 1") / bench.median("tramorine-batch"), cores);
    bench.at_most("peak resident memory of the process tree", double(peakKiB) / (1024.0 * 1024.0), 4.0, "GB");
    return bench.exit_code();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "photos" && mode != "mp3" && mode != "huge") {
        std::fprintf(stderr, "usage: bench_parallel photos|mp3|huge [--files N] [--passes P] [--warmups W]\n");
        return kNoVerdict;
    }
    Bench bench("bench_parallel " + mode, argc - 1, argv + 1, mode == "photos" ? 5 : 3);
    int files = mode == "photos" ? 200 : mode == "mp3" ? 50 : 20;
    for (std::size_t i = 0; i < bench.rest().size(); ++i) {
        if (bench.rest()[i] == "--files" && i + 1 < bench.rest().size()) {
            files = std::max(1, std::atoi(bench.rest()[++i].c_str()));
        } else {
            std::fprintf(stderr, "bench_parallel: unknown option %s\n", bench.rest()[i].c_str());
            return kNoVerdict;
        }
    }
    const std::string base = make_work_folder("bench-parallel");
    if (base.empty()) return kNoVerdict;
    const fs::path root(base);
    // A fresh configuration: the first values, JPEG quality 85 for the photos.
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    int rc = mode == "photos" ? photos(bench, root, files)
             : mode == "mp3"  ? mp3(bench, root, files)
                              : huge(bench, root, files);
    fs::remove_all(root);
    return rc;
}
