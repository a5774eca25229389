// Benchmark: encode N WAV files of S seconds (44.1 kHz stereo sweeps written by SoX) to
// MP3 at 128 kbit/s with the lame program (one process per file, one after another) and
// with tramorine-batch (one run for all files): converting one file at a time (--jobs 1,
// like with like) and on all cores. With --direct, or where that program is not built,
// Tmmp3 operation 1 in this process instead. Both sides use the encoder's defaults, and
// the MP3 files must hold the same frames as lame's (only the first, the Info tag with
// lame's ReplayGain figures, may differ). Goal: the converter within 5% of lame.
//   bench_mp3 [--files N] [--seconds S] [--direct] [--passes P] [--warmups W]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether two MPEG-1 layer III files at 128 kbit/s and 44.1 kHz hold the same frames after
// the first (the Info tag frame: 417 bytes, 418 with the padding bit).
bool same_frames(const fs::path& a, const fs::path& b) {
    const std::string x = bytes_of(a), y = bytes_of(b);
    if (x.size() != y.size() || x.size() < 4) return false;
    const size_t first = 417 + ((static_cast<unsigned char>(x[2]) >> 1) & 1);
    return x.size() > first && x.compare(first, std::string::npos, y, first, std::string::npos) == 0;
}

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
            tmmp3::Mp3Request request;
            request.source = wav.string();
            request.target = mp3_for(out, wav).string();
            request.outRateKhz = 44.1;
            if (!tmmp3::encode(request)) return false;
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
        if (rest[i] == "--files" && i + 1 < rest.size())
            files = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--seconds" && i + 1 < rest.size())
            seconds = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--direct")
            direct = true;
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

    // Each contender: its name, how it runs, and its output folder.
    struct Ours {
        std::string name;
        std::function<double()> run;
        fs::path out;
    };
    std::vector<Ours> ours;
#ifdef TM_BATCH_PROGRAM
    if (!direct) {
        for (const char* jobs : {"1", "0"}) {
            const fs::path out = oursOut / jobs;
            std::vector<std::string> args = {TM_BATCH_PROGRAM, "--quiet",     "--yes",     "--to",   "MP3", "--out",
                                             out.string(),     "--on-exists", "overwrite", "--jobs", jobs};
            for (const auto& wav : sources) args.push_back(wav.string());
            ours.push_back({std::string("tramorine-batch ") + (jobs[0] == '1' ? "--jobs 1" : "all cores"),
                            [&sources, out, args] {
                                const double t = timed_program(args);
                                return t >= 0 && all_written(sources, out) ? t : -1;
                            },
                            out});
        }
    }
#else
    (void)direct;
#endif
    if (ours.empty()) ours.push_back({"Tmmp3 operation 1", [&] { return time_direct(sources, oursOut); }, oursOut});
    std::printf("converter: %s\n", ours.size() > 1 ? "tramorine-batch, one run for all files"
                                                   : "Tmmp3 operation 1 in this process, one call per file");
    bench.add(
        "lame", [&] { return time_lame(sources, lameOut); }, [&] { empty_folder(lameOut); });
    for (const Ours& o : ours) bench.add(o.name, o.run, [out = o.out] { empty_folder(out); });
    if (bench.measure()) {
        for (const Ours& o : ours)
            for (const auto& wav : sources)
                if (!same_frames(mp3_for(o.out, wav), mp3_for(lameOut, wav))) {
                    bench.fail(o.name + " wrote other MP3 frames than lame for " + wav.filename().string());
                    break;
                }
        for (const Ours& o : ours)
            bench.ratio_at_most(o.name, "lame", kGoal, std::to_string(files) + " lame processes");
    }
    fs::remove_all(dir);
    return bench.exit_code();
}
