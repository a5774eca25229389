// Benchmark: one film of S seconds at 59.94 frames a second, 640 x 480 MPEG-4 Part 2 with
// B-frames under the XviD FourCC and a PCM soundtrack, to one PNG picture a frame:
// tramorine-batch --to PNG against ffmpeg writing every decoded frame (-fps_mode
// passthrough). Both must write as many frames as ffprobe decodes. The film's own length
// is the goal: the frames are written in at most 2 x the time the film plays (a film is
// one file, so its frames are converted one after the other).
//   bench_film [--seconds S] [--passes P] [--warmups W]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"

namespace fs = std::filesystem;
using namespace tram::bench;

namespace {

constexpr double kPlayingTimes = 2.0;

int decoded_frames(const fs::path& film) {
    const fs::path out = film.parent_path() / "count.txt";
    const ProgramFigures r = run_program({"sh", "-c",
                                          "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                          "stream=nb_read_frames -of csv=p=0 \"$0\" > \"$1\"",
                                          film.string(), out.string()});
    if (r.status != 0) return -1;
    std::FILE* f = std::fopen(out.c_str(), "r");
    int n = -1;
    if (f) {
        if (std::fscanf(f, "%d", &n) != 1) n = -1;
        std::fclose(f);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_film: a camera AVI (MPEG-4, 59.94 frames a second, 640 x 480) -> PNG frames", argc, argv, 3);
    int seconds = 31;
    const auto& rest = bench.rest();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--seconds" && i + 1 < rest.size()) {
            seconds = std::atoi(rest[++i].c_str());
        } else {
            std::fprintf(stderr, "usage: bench_film [--seconds S] [--passes P] [--warmups W]\n");
            return kNoVerdict;
        }
    }
#ifndef TM_BATCH_PROGRAM
    std::fprintf(stderr, "tramorine-batch is not built\n");
    return kNoVerdict;
#else
    if (seconds < 1) return kNoVerdict;
    for (const char* tool : {"ffmpeg", "ffprobe"})
        if (!have_program(tool)) {
            std::fprintf(stderr, "%s is not installed (tools/setup.sh installs it)\n", tool);
            return kNoVerdict;
        }
    const fs::path dir = make_work_folder("bench-film");
    if (dir.empty()) return kNoVerdict;
    const fs::path film = dir / "camera.avi", ours = dir / "ours", theirs = dir / "ffmpeg";
    const std::string length = std::to_string(seconds);
    std::printf("making a film of %d s...\n", seconds);
    if (timed_program({"ffmpeg",
                       "-nostdin",
                       "-v",
                       "error",
                       "-y",
                       "-f",
                       "lavfi",
                       "-i",
                       "testsrc2=size=640x480:rate=60000/1001:duration=" + length,
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=440:sample_rate=44100:duration=" + length,
                       "-c:v",
                       "mpeg4",
                       "-bf",
                       "1",
                       "-g",
                       "60",
                       "-q:v",
                       "4",
                       "-vtag",
                       "XVID",
                       "-c:a",
                       "pcm_s16le",
                       film.string()}) < 0) {
        fs::remove_all(dir);
        return kNoVerdict;
    }
    const int frames = decoded_frames(film);
    std::printf("%d frames\n", frames);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);  // a fresh installation's settings
    const std::vector<std::string> batch = {TM_BATCH_PROGRAM, "--quiet", "--yes",       "--to",      "PNG",
                                            "--out",          ours,      "--on-exists", "overwrite", film.string()};
    const std::vector<std::string> peer = {
        "ffmpeg", "-nostdin",    "-v",        "error",       "-y",
        "-i",     film.string(), "-fps_mode", "passthrough", (theirs / "%04d.png").string()};
    auto all_frames = [frames](const fs::path& out, double t) { return count_files(out) == frames ? t : -1; };
    bench.add(
        "ffmpeg", [&] { return all_frames(theirs, timed_program(peer)); }, [&] { empty_folder(theirs); });
    bench.add(
        "tramorine-batch", [&] { return all_frames(ours, timed_program(batch)); }, [&] { empty_folder(ours); });
    if (frames > 0 && bench.measure()) {
        bench.ratio_at_most("tramorine-batch", "ffmpeg", 1.0, "for reference");
        bench.at_most("tramorine-batch / the film's length", bench.median("tramorine-batch") / seconds, kPlayingTimes,
                      "x");
    } else if (frames <= 0) {
        bench.fail("ffprobe decodes no frame of the film");
    }
    fs::remove_all(dir);
    return bench.exit_code();
#endif
}
