// Photos to today's formats, every core busy on both sides:
//   bench_pictures webp   JPEG 4000x3000 -> WebP quality 80 (effort 4): tramorine-batch
//                         against `parallel -jN cwebp -q 80`.
//   bench_pictures avif   JPEG 4000x3000 -> AVIF quality 60, speed 6: tramorine-batch
//                         against `parallel -jN avifenc -s 6 -j 1 --min Q --max Q`, Q the
//                         quantizer that quality 60 means (25 of 63).
// Goals: time at most 1.0 x the peer's; the summed output size within 5 % of the peer's.
// The photos are 4:2:0 JPEGs (as cameras write them) with detail and noise, a few distinct
// ones copied to the file count. Options: --passes P --warmups W (the harness), --files N
// (default 40: the machine is shared). The batch's memory budget (2.5 GiB) lets about 15 of
// these photos convert at once to WebP (counted at their samples and the encoder's share)
// and 13 to AVIF (16 bytes a pixel), whose encodes use two threads each; the peers run one
// per core.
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

std::vector<std::string> make_photos(const fs::path& dir, int files, int distinct) {
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        const fs::path path = dir / ("photo" + std::to_string(i) + ".jpg");
        if (i < distinct) {
            if (timed_program({"convert", "-seed", std::to_string(i + 1), "-size", "4000x3000", "plasma:fractal",
                               "-attenuate", "0.3", "+noise", "Gaussian", "-sampling-factor", "2x2", "-quality", "90",
                               path.string()}) < 0)
                return {};
        } else {
            fs::copy_file(dir / ("photo" + std::to_string(i % distinct) + ".jpg"), path);
        }
        paths.push_back(path.string());
    }
    return paths;
}

std::uintmax_t total_size(const fs::path& dir) {
    std::uintmax_t sum = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) sum += e.file_size();
    return sum;
}

struct Run {
    const char* to;                     // tramorine-batch's --to
    std::vector<std::string> settings;  // its --set values
    const char* peer;
    std::vector<std::string> peerCommand;  // {} the source, OUT the output folder
    const char* ext;
};

int run(Bench& bench, const fs::path& root, int files, const Run& r) {
    const int cores = usable_cores();
    if (!have_program("parallel") || !have_program(r.peer)) {
        std::printf("skipped: GNU parallel or %s missing\n", r.peer);
        return kNoVerdict;
    }
    const fs::path in = root / "in", ours = root / "ours", peer = root / "peer";
    fs::create_directories(in);
    std::printf("making %d JPEG photos of 4000x3000...\n", files);
    const std::vector<std::string> sources = make_photos(in, files, std::min(files, 4));
    if (sources.empty()) return kNoVerdict;
    std::vector<std::string> batch{TM_BATCH_PROGRAM, "--quiet", "--to", r.to, "--out", ours.string()};
    for (const std::string& s : r.settings) batch.insert(batch.begin() + 1, {"--set", s});
    batch.push_back(in.string());
    std::vector<std::string> command = r.peerCommand;
    for (auto& a : command)
        if (a.rfind("OUT", 0) == 0) a = (peer / a.substr(4)).string();
    std::printf("tramorine-batch:");
    for (const auto& a : batch) std::printf(" %s", a.c_str());
    std::printf("\npeer: parallel -j%d", cores);
    for (const auto& a : command) std::printf(" %s", a.c_str());
    std::printf(" ::: <%d photos>\n", files);
    bench.add(
        "tramorine-batch", [&] { return timed_program(batch); }, [&] { empty_folder(ours); });
    const std::string peerName = std::string("parallel ") + r.peer;
    bench.add(
        peerName, [&] { return timed_program(gnu_parallel(cores, command, sources)); }, [&] { empty_folder(peer); });
    if (!bench.measure()) return bench.exit_code();
    if (count_files(ours) != files || count_files(peer) != files) {
        bench.fail("not every photo was written");
        return bench.exit_code();
    }
    bench.ratio_at_most("tramorine-batch", peerName, 1.0);
    const double ourSize = double(total_size(ours)), peerSize = double(total_size(peer));
    const double off = std::abs(ourSize / peerSize - 1.0);
    std::printf("output sizes: tramorine-batch %.1f MB, %s %.1f MB (%+.1f %%): %s\n", ourSize / 1e6, peerName.c_str(),
                peerSize / 1e6, 100.0 * (ourSize / peerSize - 1.0), off <= 0.05 ? "goal met" : "goal missed");
    if (off > 0.05) bench.fail("output sizes differ by more than 5 %");
    return bench.exit_code();
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench("photos to today's formats", argc, argv, 3, 1);
    std::string mode = "webp";
    int files = 40;
    const auto& rest = bench.rest();
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--files" && i + 1 < rest.size())
            files = std::max(1, std::atoi(rest[++i].c_str()));
        else
            mode = rest[i];
    }
    const std::string folder = make_work_folder("bench-pictures");
    if (folder.empty()) return kNoVerdict;
    int rc = kNoVerdict;
    if (mode == "webp")
        rc = run(bench, folder, files,
                 {"webp",
                  {"WEBP/quality=80"},
                  "cwebp",
                  {"cwebp", "-quiet", "-q", "80", "{}", "-o", "OUT/{/.}.webp"},
                  ".webp"});
    else if (mode == "avif")
        rc = run(bench, folder, files,
                 {"avif",
                  {"AVIF/quality=60", "AVIF/speed=6"},
                  "avifenc",
                  {"avifenc", "-s", "6", "-j", "1", "--min", "25", "--max", "25", "{}", "OUT/{/.}.avif"},
                  ".avif"});
    else
        std::printf("usage: bench_pictures [webp|avif] [--files N]\n");
    std::error_code ec;
    fs::remove_all(folder, ec);
    return rc;
}
