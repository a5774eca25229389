// Benchmark: encode N WAV files of S seconds (44.1 kHz stereo sweeps written by SoX) to
// MP3 at 128 kbit/s, once with the lame program (one process per file) and once with
// tramorine-batch (one run for all files) or, where that program is not built, with
// Tmmp3 operation 1 in this process. Goal: the converter within 5% of lame.
//   bench_mp3 [--files N] [--seconds S] [--direct]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tmmp3/tmmp3.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using soundtest::run_program;

namespace {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool make_sources(const fs::path& dir, int files, int seconds, std::vector<fs::path>& out) {
    for (int i = 0; i < files; ++i) {
        fs::path wav = dir / ("sweep" + std::to_string(i) + ".wav");
        std::string sweep = std::to_string(100 + 10 * i) + "-" + std::to_string(4000 + 50 * i);
        if (run_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth",
                      std::to_string(seconds), "sine", sweep, "gain", "-3"}).status != 0)
            return false;
        out.push_back(wav);
    }
    return true;
}

double time_lame(const std::vector<fs::path>& sources, const fs::path& out) {
    auto start = Clock::now();
    for (const auto& wav : sources)
        if (run_program({"lame", "--quiet", "-b", "128", wav.string(), (out / (wav.stem().string() + ".mp3")).string()},
                     600).status != 0)
            return -1;
    return seconds_since(start);
}

double time_direct(const std::vector<fs::path>& sources, const fs::path& out) {
    auto start = Clock::now();
    for (const auto& wav : sources) {
        tram::ArgVector args{"Tramorine", "-S", "-b", "128", "-s", "44.1", wav.string(),
                             (out / (wav.stem().string() + ".mp3")).string()};
        if (tmmp3::op1(nullptr, nullptr, args.count(), args.argv()) != 1) return -1;
    }
    return seconds_since(start);
}

#ifdef TM_BATCH_PROGRAM
double time_batch(const std::vector<fs::path>& sources, const fs::path& out) {
    // A fresh installation has no MP3 values: the encoder's own 128 kbit/s, the source's
    // rate. Those are the settings lame gets here too.
    std::vector<std::string> args = {TM_BATCH_PROGRAM, "--quiet", "--yes", "--to", "MP3", "--out", out.string(),
                                     "--on-exists", "overwrite"};
    for (const auto& wav : sources) args.push_back(wav.string());
    auto start = Clock::now();
    if (run_program(args, 3600).status != 0) return -1;
    double t = seconds_since(start);
    for (const auto& wav : sources)
        if (!fs::exists(out / (wav.stem().string() + ".mp3"))) return -1;
    return t;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    int files = 50, seconds = 30;
    bool direct = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--files" && i + 1 < argc) files = std::atoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else if (a == "--direct") direct = true;
        else {
            std::fprintf(stderr, "usage: bench_mp3 [--files N] [--seconds S] [--direct]\n");
            return 2;
        }
    }
    fs::path dir = fs::temp_directory_path() / ("bench-mp3-" + std::to_string(::getpid()));
    fs::create_directories(dir / "lame");
    fs::create_directories(dir / "tramorine");
    std::vector<fs::path> sources;
    std::printf("making %d WAV files of %d s...\n", files, seconds);
    if (!make_sources(dir, files, seconds, sources)) {
        std::fprintf(stderr, "sox could not write the sources\n");
        return 1;
    }
    double lame = time_lame(sources, dir / "lame");
    double ours = -1;
    const char* how = "Tmmp3 operation 1 in process (tramorine-batch not built)";
#ifdef TM_BATCH_PROGRAM
    if (!direct) {
        ours = time_batch(sources, dir / "tramorine");
        how = "tramorine-batch, one run";
        if (ours < 0) {
            std::printf("tramorine-batch failed; measuring Tmmp3 operation 1 instead\n");
            how = "Tmmp3 operation 1 in process (tramorine-batch failed)";
        }
    }
#endif
    if (ours < 0) ours = time_direct(sources, dir / "tramorine");
    fs::remove_all(dir);
    if (lame < 0 || ours < 0) {
        std::fprintf(stderr, "an encoder failed (lame %.2f s, converter %.2f s)\n", lame, ours);
        return 1;
    }
    double ratio = ours / lame;
    std::printf("lame program:  %8.2f s  (%d processes)\n", lame, files);
    std::printf("converter:     %8.2f s  (%s)\n", ours, how);
    std::printf("ratio:         %8.3f  (goal <= 1.05): %s\n", ratio, ratio <= 1.05 ? "met" : "NOT met");
    return 0;
}
