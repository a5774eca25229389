// bench_resize: JPEG photographs of 24 megapixels (6000x4000) fitted into 1920x1920 and
// written as JPEG quality 85, every core busy:
//   tramorine-batch --resize 1920x1920 --set JPEG/quality=85 (one run over the folder),
//   parallel -jN vipsthumbnail -s 1920 -o %s.jpg[Q=85],
//   parallel -jN gm convert -resize 1920x1920 -quality 85.
// Goals: time at most 1.0 x vipsthumbnail; the PSNR of our outputs against a Lanczos
// reference made from the full-size picture (ImageMagick's convert -filter Lanczos -resize)
// at most 0.5 dB below vipsthumbnail's.
// Options: --passes P --warmups W (the harness), --files N (default 200), --size WxH of
// the sources (default 6000x4000). The files are copies of one generated photograph-like
// picture (a plasma with noise), so that generating them takes seconds, not minutes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"

namespace fs = std::filesystem;
using namespace tram::bench;

namespace {

std::vector<std::string> gnu_parallel(int cores, std::vector<std::string> command,
                                      const std::vector<std::string>& sources) {
    std::vector<std::string> argv{"parallel", "--will-cite", "-j" + std::to_string(cores)};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(":::");
    argv.insert(argv.end(), sources.begin(), sources.end());
    return argv;
}

// PSNR of picture against reference (dB), as ImageMagick's compare measures it; negative
// when it cannot.
double psnr(const std::string& picture, const std::string& reference) {
    ProgramFigures f = run_program({"compare", "-metric", "PSNR", picture, reference, "null:"}, 600);
    // compare prints the figure on standard error and exits 1 when the pictures differ.
    if (f.status < 0 || f.status > 1) return -1;
    return std::atof(f.err.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_resize: JPEG photographs -> fit 1920x1920 -> JPEG q85 on every core", argc, argv, 3, 1);
    int files = 200;
    std::string size = "6000x4000";
    const auto& rest = bench.rest();
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
        if (rest[i] == "--files")
            files = std::max(1, std::atoi(rest[i + 1].c_str()));
        else if (rest[i] == "--size")
            size = rest[i + 1];
    }
    for (const char* program : {"vipsthumbnail", "gm", "parallel", "convert", "compare"})
        if (!have_program(program)) {
            bench.fail(std::string(program) + " is not installed");
            return bench.exit_code();
        }
    const int cores = usable_cores();
    const fs::path work = make_work_folder("bench-resize");
    const fs::path in = work / "in", ours = work / "tramorine", vips = work / "vips", gm = work / "gm";
    fs::create_directories(in);
    std::printf("sources: %d JPEG of %s (quality 92, copies of one photograph-like picture), %d cores\n", files,
                size.c_str(), cores);
    const fs::path master = work / "master.jpg";
    if (run_program({"convert", "-size", size, "-seed", "7", "plasma:fractal", "-attenuate", "0.4", "+noise",
                     "Gaussian", "-quality", "92", master.string()},
                    600)
            .status != 0) {
        bench.fail("the source picture cannot be made");
        return bench.exit_code();
    }
    std::vector<std::string> sources;
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%03d.jpg", i);
        fs::copy_file(master, in / name);
        sources.push_back((in / name).string());
    }
    const std::vector<std::string> tramorine{TM_BATCH_PROGRAM,  "--quiet",     "--to",      "JPG",      "--set",
                                             "JPEG/quality=85", "--on-exists", "overwrite", "--resize", "1920x1920",
                                             "--out",           ours.string(), in.string()};
    const std::vector<std::string> thumbnail =
        gnu_parallel(cores, {"vipsthumbnail", "-s", "1920", "-o", (vips / "%s.jpg[Q=85]").string(), "{}"}, sources);
    const std::vector<std::string> gmConvert = gnu_parallel(
        cores, {"gm", "convert", "{}", "-resize", "1920x1920", "-quality", "85", (gm / "{/.}.jpg").string()}, sources);
    std::printf("tramorine-batch: --to JPG --set JPEG/quality=85 --resize 1920x1920 (all cores)\n");
    std::printf("peer: parallel -j%d vipsthumbnail -s 1920 -o %%s.jpg[Q=85] {}\n", cores);
    std::printf("peer: parallel -j%d gm convert {} -resize 1920x1920 -quality 85 {/.}.jpg\n", cores);
    bench.add(
        "tramorine-batch", [&] { return timed_program(tramorine); }, [&] { empty_folder(ours); });
    bench.add(
        "parallel vipsthumbnail", [&] { return timed_program(thumbnail); }, [&] { empty_folder(vips); });
    bench.add(
        "parallel gm convert", [&] { return timed_program(gmConvert); }, [&] { empty_folder(gm); });
    if (!bench.measure()) return bench.exit_code();
    if (count_files(ours) != files || count_files(vips) != files || count_files(gm) != files) {
        bench.fail("a contender did not write every file");
        return bench.exit_code();
    }
    bench.ratio_at_most("tramorine-batch", "parallel vipsthumbnail", 1.0);
    bench.ratio_at_most("tramorine-batch", "parallel gm convert", 1.0, "for reference");

    const std::string reference = (work / "reference.png").string();
    if (run_program({"convert", master.string(), "-filter", "Lanczos", "-resize", "1920x1920", reference}, 600)
            .status != 0) {
        bench.fail("the Lanczos reference cannot be made");
        return bench.exit_code();
    }
    const double ourPsnr = psnr((ours / "photo000.jpg").string(), reference);
    const double vipsPsnr = psnr((vips / "photo000.jpg").string(), reference);
    const double gmPsnr = psnr((gm / "photo000.jpg").string(), reference);
    std::printf(
        "PSNR against the Lanczos reference: tramorine-batch %.2f dB, vipsthumbnail %.2f dB, gm convert %.2f dB\n",
        ourPsnr, vipsPsnr, gmPsnr);
    if (ourPsnr < 0 || vipsPsnr < 0) {
        bench.fail("compare cannot measure the outputs");
        return bench.exit_code();
    }
    bench.at_most("PSNR below vipsthumbnail's", vipsPsnr - ourPsnr, 0.5, "dB");
    fs::remove_all(work);
    return bench.exit_code();
}
