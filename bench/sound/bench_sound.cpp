// Benchmark: N WAV files of S seconds (44.1 kHz stereo, 16-bit, noise under a sweep so
// that the encoders have work to do) to FLAC at level 5 and to Opus at 128 kbit/s VBR, on
// every usable core: GNU parallel running flac / opusenc once per file, against
// tramorine-batch --to FLAC / --to OPUS (one run for all files), or, with --direct or where
// that program cannot write the format, Tmsound operation 5 in one forked process per core.
// Goals: the converter at most 1.0 x each peer's time, its files within 5 % of the peer's
// total size.
//   bench_sound [--files N] [--seconds S] [--direct] [--passes P] [--warmups W]
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"
#include "tmsound/tmsound.h"

namespace fs = std::filesystem;
using namespace tram::bench;

namespace {

constexpr double kTimeGoal = 1.0, kSizeGoal = 0.05;

bool make_sources(const fs::path& dir, int files, int seconds, std::vector<fs::path>& out) {
    for (int i = 0; i < files; ++i) {
        fs::path wav = dir / ("take" + std::to_string(i) + ".wav");
        const std::string sweep = std::to_string(100 + 10 * i) + "-" + std::to_string(4000 + 50 * i);
        if (timed_program({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth",
                           std::to_string(seconds), "sine", sweep, "pinknoise", "mix", "gain", "-6"}) < 0)
            return false;
        out.push_back(wav);
    }
    return true;
}

std::uintmax_t folder_bytes(const fs::path& dir) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

// One forked process per core, each taking the next file not yet taken, as parallel does.
bool encode_forked(const std::vector<fs::path>& sources, const fs::path& out, const char* ext, int cores) {
    void* shared = ::mmap(nullptr, sizeof(size_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    size_t* next = static_cast<size_t*>(shared);
    *next = 0;
    std::vector<pid_t> children;
    for (int k = 0; k < cores; ++k) {
        const pid_t pid = ::fork();
        if (pid < 0) break;
        if (pid == 0) {
            tmsound::EncodeOptions options;  // FLAC level 5, Opus 128 kbit/s VBR
            for (size_t i; (i = __atomic_fetch_add(next, 1, __ATOMIC_RELAXED)) < sources.size();) {
                const fs::path target = out / (sources[i].stem().string() + "." + ext);
                const tmsound::SoundResult r = tmsound::encode_sound(sources[i].string(), target.string(), options);
                if (!r.ok) {
                    std::fprintf(stderr, "%s: %s\n", sources[i].c_str(), r.error.c_str());
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    ::munmap(shared, sizeof(size_t));
    return ok && children.size() == size_t(cores);
}

struct Format {
    const char* ext;                    // of the targets
    const char* to;                     // tramorine-batch's --to
    const char* peer;                   // its name in the table
    std::vector<std::string> peerArgs;  // after "parallel -j N", with {} and {/.} as parallel reads them
};

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_sound: WAV -> FLAC -5 and -> Opus 128 kbit/s VBR, the converter against parallel flac / opusenc",
                argc, argv, 3);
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
            std::fprintf(stderr,
                         "usage: bench_sound [--files N] [--seconds S] [--direct] [--passes P] [--warmups W]\n");
            return kNoVerdict;
        }
    }
    if (files < 1 || seconds < 1) return kNoVerdict;
    for (const char* tool : {"sox", "parallel", "flac", "opusenc"})
        if (!have_program(tool)) {
            std::fprintf(stderr, "%s is not installed (tools/setup.sh installs it)\n", tool);
            return kNoVerdict;
        }
    const int cores = usable_cores();
    const fs::path dir = make_work_folder("bench-sound");
    if (dir.empty()) return kNoVerdict;
    std::vector<fs::path> sources;
    std::printf("making %d WAV files of %d s...\n", files, seconds);
    if (!make_sources(dir, files, seconds, sources)) {
        std::fprintf(stderr, "sox could not write the sources\n");
        fs::remove_all(dir);
        return kNoVerdict;
    }
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);  // a fresh installation's settings

    const std::vector<Format> formats = {
        {"flac", "FLAC", "parallel flac", {"flac", "--silent", "-5", "-f", "-o"}},
        {"opus", "OPUS", "parallel opusenc", {"opusenc", "--quiet", "--bitrate", "128", "--vbr"}},
    };
    struct Pair {
        std::string ours, peer;
        fs::path oursOut, peerOut;
    };
    std::vector<Pair> pairs;
    for (const Format& f : formats) {
        const fs::path peerOut = dir / (std::string("peer-") + f.ext), oursOut = dir / (std::string("ours-") + f.ext);
        fs::create_directories(peerOut);
        fs::create_directories(oursOut);
        std::vector<std::string> peer = {"parallel", "--will-cite", "-j", std::to_string(cores)};
        peer.insert(peer.end(), f.peerArgs.begin(), f.peerArgs.end());
        // flac takes "-o target source", opusenc "source target".
        if (std::string(f.ext) == "flac")
            peer.insert(peer.end(), {(peerOut / ("{/.}." + std::string(f.ext))).string(), "{}"});
        else
            peer.insert(peer.end(), {"{}", (peerOut / ("{/.}." + std::string(f.ext))).string()});
        peer.push_back(":::");
        for (const auto& wav : sources) peer.push_back(wav.string());

        std::string oursName = std::string("Tmsound 5 ") + f.to + ", " + std::to_string(cores) + " processes";
        std::function<double()> ours = [&sources, oursOut, ext = f.ext, cores] {
            return timed([&] { return encode_forked(sources, oursOut, ext, cores); });
        };
#ifdef TM_BATCH_PROGRAM
        std::vector<std::string> batch = {TM_BATCH_PROGRAM, "--quiet",     "--yes",     "--to",   f.to, "--out",
                                          oursOut.string(), "--on-exists", "overwrite", "--jobs", "0"};
        // The batch program where it writes the format (a trial of one file).
        const bool batchWrites = !direct && [&] {
            std::vector<std::string> trial = batch;
            trial.push_back(sources[0].string());
            const bool ok = run_program(trial).status == 0 && count_files(oursOut) == 1;
            empty_folder(oursOut);
            return ok;
        }();
        if (batchWrites) {
            for (const auto& wav : sources) batch.push_back(wav.string());
            oursName = std::string("tramorine-batch --to ") + f.to;
            ours = [batch, oursOut, files] {
                const double t = timed_program(batch);
                return t >= 0 && count_files(oursOut) == files ? t : -1;
            };
        }
#else
        (void)direct;
#endif
        std::printf("%s: %s against %s\n", f.ext, oursName.c_str(), f.peer);
        bench.add(
            f.peer, [peer] { return timed_program(peer); }, [peerOut] { empty_folder(peerOut); });
        bench.add(oursName, ours, [oursOut] { empty_folder(oursOut); });
        pairs.push_back({oursName, f.peer, oursOut, peerOut});
    }
    if (bench.measure()) {
        for (const Pair& p : pairs) {
            bench.ratio_at_most(p.ours, p.peer, kTimeGoal,
                                std::to_string(files) + " files on " + std::to_string(cores) + " cores");
            const double ours = double(folder_bytes(p.oursOut)), peer = double(folder_bytes(p.peerOut));
            const double off = peer > 0 ? ours / peer - 1 : 1;
            std::printf("%s: %.0f bytes, %s: %.0f bytes (%+.1f %%)\n", p.ours.c_str(), ours, p.peer.c_str(), peer,
                        off * 100);
            bench.at_most(p.ours + " size off " + p.peer + "'s", std::abs(off) * 100, kSizeGoal * 100, "%");
        }
    }
    fs::remove_all(dir);
    return bench.exit_code();
}
