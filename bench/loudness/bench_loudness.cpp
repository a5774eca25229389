// Benchmark: normalise N WAV files of S seconds (44.1 kHz stereo, 16 bits, noise at
// levels 20 dB apart, written by SoX) to -16 LUFS under -1 dBTP on all cores:
// tramorine-batch (one run for all files) against `parallel ffmpeg -af loudnorm` (the
// filter's one pass, one process per file, as many at once as there are cores). Both
// write 44.1 kHz WAV; every result must measure within 0.5 LU of the target with FFmpeg's
// own meter. Goal: the converter at most 1.0 x the time of the peer.
//   bench_loudness [--files N] [--seconds S] [--passes P] [--warmups W]
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"

namespace fs = std::filesystem;
using namespace tram::bench;

namespace {

constexpr double kGoal = 1.0;
constexpr double kTarget = -16.0;

bool make_sources(const fs::path& dir, int files, int seconds, std::vector<fs::path>& out) {
    for (int i = 0; i < files; ++i) {
        fs::path wav = dir / ("take" + std::to_string(i) + ".wav");
        // Levels from -35 to -15 dBFS, with a slow swell so that the gating has work.
        const std::string gain = std::to_string(-35 + (i * 20) / std::max(1, files - 1));
        if (timed_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth",
                           std::to_string(seconds), "pinknoise", "tremolo", "0.2", "40", "gain", gain}) < 0)
            return false;
        out.push_back(wav);
    }
    return true;
}

// FFmpeg's integrated loudness of a file; NaN when it cannot say.
double lufs_of(const fs::path& file) {
    ProgramFigures r =
        run_program({"ffmpeg", "-hide_banner", "-nostats", "-i", file.string(), "-af", "ebur128", "-f", "null", "-"});
    std::smatch hit;
    const size_t at = r.err.rfind("Summary:");
    if (at == std::string::npos) return NAN;
    const std::string tail = r.err.substr(at);
    return std::regex_search(tail, hit, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)")) ? std::stod(hit[1]) : NAN;
}

bool all_on_target(const std::vector<fs::path>& sources, const fs::path& out, std::string& why) {
    for (const auto& wav : sources) {
        const double lufs = lufs_of(out / wav.filename());
        if (!(std::fabs(lufs - kTarget) <= 0.5)) {
            why = (out / wav.filename()).string() + " measures " + std::to_string(lufs) + " LUFS";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_loudness: WAV -> WAV at -16 LUFS, the converter against parallel ffmpeg -af loudnorm", argc,
                argv, 3);
    int files = 50, seconds = 180;
    const auto& rest = bench.rest();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--files" && i + 1 < rest.size())
            files = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--seconds" && i + 1 < rest.size())
            seconds = std::atoi(rest[++i].c_str());
        else {
            std::fprintf(stderr, "usage: bench_loudness [--files N] [--seconds S] [--passes P] [--warmups W]\n");
            return kNoVerdict;
        }
    }
    if (files < 1 || seconds < 1) return kNoVerdict;
#ifndef TM_BATCH_PROGRAM
    std::fprintf(stderr, "tramorine-batch is not built\n");
    return kNoVerdict;
#else
    for (const char* tool : {"sox", "ffmpeg", "parallel"})
        if (!have_program(tool)) {
            std::fprintf(stderr, "%s is not installed\n", tool);
            return kNoVerdict;
        }
    const fs::path dir = make_work_folder("bench-loudness");
    if (dir.empty()) return kNoVerdict;
    const fs::path peerOut = dir / "ffmpeg", oursOut = dir / "tramorine";
    std::vector<fs::path> sources;
    std::printf("making %d WAV files of %d s...\n", files, seconds);
    if (!make_sources(dir, files, seconds, sources)) {
        std::fprintf(stderr, "sox could not write the sources\n");
        fs::remove_all(dir);
        return kNoVerdict;
    }
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const std::string cores = std::to_string(usable_cores());

    std::vector<std::string> peer = {"parallel",
                                     "--will-cite",
                                     "--jobs",
                                     cores,
                                     "ffmpeg",
                                     "-nostdin",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-i",
                                     "{}",
                                     "-af",
                                     "loudnorm=I=-16:TP=-1",
                                     "-ar",
                                     "44100",
                                     peerOut.string() + "/{/}",
                                     ":::"};
    std::vector<std::string> ours = {
        TM_BATCH_PROGRAM, "--quiet",   "--yes",  "--to", "WAV",        "--out", oursOut.string(),
        "--on-exists",    "overwrite", "--jobs", "0",    "--loudness", "-16"};
    for (const auto& wav : sources) {
        peer.push_back(wav.string());
        ours.push_back(wav.string());
    }
    bench.add(
        "parallel ffmpeg loudnorm", [&] { return timed_program(peer); }, [&] { empty_folder(peerOut); });
    bench.add(
        "tramorine-batch", [&] { return timed_program(ours); }, [&] { empty_folder(oursOut); });
    if (bench.measure()) {
        std::string why;
        if (!all_on_target(sources, oursOut, why))
            bench.fail("tramorine-batch: " + why);
        else if (!all_on_target(sources, peerOut, why))
            std::printf("note: the peer misses the target: %s\n", why.c_str());
        bench.ratio_at_most("tramorine-batch", "parallel ffmpeg loudnorm", kGoal,
                            std::to_string(files) + " files of " + std::to_string(seconds) + " s");
    }
    fs::remove_all(dir);
    return bench.exit_code();
#endif
}
