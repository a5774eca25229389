// Benchmark: encode N WAV files of S seconds (44.1 kHz stereo sweeps written by SoX) to
// MP3 at 128 kbit/s with the lame program (one process per file) and with tramorine-batch
// (one run for all files) or, with --direct or where that program is not built, with
// Tmmp3 operation 1 in this process. Goal: the converter within 5% of lame.
//   bench_mp3 [--files N] [--seconds S] [--direct] [--passes P] [--warmups W]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"
#include "tmmp3/tmmp3.h"

namespace fs = std::filesystem;
using namespace tram::bench;

namespace {

constexpr double kGoal = 1.05;

bool make_sources(const fs::path& dir, int files, int seconds, std::vector<fs::path>& out) {
    for (int i = 0; i < files; ++i) {
        fs::path wav = dir / ("sweep" + std::to_string(i) + ".wav");
        std::string sweep = std::to_string(100 + 10 * i) + "-" + std::to_string(4000 + 50 * i);
        if (timed_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth",
                           std::to_string(seconds), "sine", sweep, "gain", "-3"}) < 0)
            return false;
        out.push_back(wav);
    }
    return true;
}

fs::path mp3_for(const fs::path& out, const fs::path& wav) { return out / (wav.stem().string() + ".mp3"); }

bool all_written(const std::vector<fs::path>& sources, const fs::path& out) {
    for (const auto& wav : sources)
        if (!fs::exists(mp3_for(out, wav))) return false;
    return true;
}

double time_lame(const std::vector<fs::path>& sources, const fs::path& out) {
    return timed([&] {
        for (const auto& wav : sources)
            if (timed_program({"lame", "--quiet", "-b", "128", wav.string(), mp3_for(out, wav).string()}, 600) < 0)
                return false;
        return true;
    });
}

double time_direct(const std::vector<fs::path>& sources, const fs::path& out) {
    return timed([&] {
        for (const auto& wav : sources) {
            tram::ArgVector args{"Tramorine", "-S", "-b", "128", "-s", "44.1", wav.string(),
                                 mp3_for(out, wav).string()};
            if (tmmp3::op1(nullptr, nullptr, args.count(), args.argv()) != 1) return false;
        }
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_mp3: WAV -> MP3 128 kbit/s, the converter against the lame program", argc, argv, 3);
    int files = 50, seconds = 30;
    bool direct = false;
    const auto& rest = bench.rest();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--files" && i + 1 < rest.size()) files = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--seconds" && i + 1 < rest.size()) seconds = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--direct") direct = true;
        else {
            std::fprintf(stderr, "usage: bench_mp3 [--files N] [--seconds S] [--direct] [--passes P] [--warmups W]\n");
            return kNoVerdict;
        }
    }
    if (files < 1 || seconds < 1) return kNoVerdict;
    const fs::path dir = fs::temp_directory_path() / ("bench-mp3-" + std::to_string(::getpid()));
    const fs::path lameOut = dir / "lame", oursOut = dir / "tramorine";
    fs::create_directories(dir);
    std::vector<fs::path> sources;
    std::printf("making %d WAV files of %d s...\n", files, seconds);
    if (!make_sources(dir, files, seconds, sources)) {
        std::fprintf(stderr, "sox could not write the sources\n");
        fs::remove_all(dir);
        return kNoVerdict;
    }
    // A fresh installation has no MP3 values: the encoder's own 128 kbit/s and the
    // source's rate, the settings lame gets here too.
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

    std::string ours = "Tmmp3 operation 1";
    std::function<double()> runOurs = [&] { return time_direct(sources, oursOut); };
#ifdef TM_BATCH_PROGRAM
    if (!direct) {
        ours = "tramorine-batch";
        std::vector<std::string> args = {TM_BATCH_PROGRAM, "--quiet", "--yes", "--to", "MP3", "--out",
                                         oursOut.string(), "--on-exists", "overwrite"};
        for (const auto& wav : sources) args.push_back(wav.string());
        runOurs = [&sources, &oursOut, args] {
            const double t = timed_program(args);
            return t >= 0 && all_written(sources, oursOut) ? t : -1;
        };
    }
#else
    (void)direct;
#endif
    std::printf("converter: %s (%s)\n", ours.c_str(),
                ours == "tramorine-batch" ? "one run for all files" : "in this process, one call per file");
    bench.add("lame", [&] { return time_lame(sources, lameOut); }, [&] { empty_folder(lameOut); });
    bench.add(ours, runOurs, [&] { empty_folder(oursOut); });
    if (bench.measure()) bench.ratio_at_most(ours, "lame", kGoal, std::to_string(files) + " lame processes");
    fs::remove_all(dir);
    return bench.exit_code();
}
