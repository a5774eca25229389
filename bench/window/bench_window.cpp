// Benchmark: the window's Convert command on 200 PNG photos of 640x480 to JPEG q85, on the
// offscreen platform with every dialog answered, against tramorine-batch on the same files,
// both on all cores. Goal: the window within 1.15 x the command line.
//
// Both figures are whole program runs, from the start of the process to its end. The
// command line's time can only be taken that way (its start, the Settings and the walk of
// the source folder are part of what its user waits for), so the window's is too, rather
// than its Convert command alone against the whole of the other: a window run is this
// program started again with --window-run, which goes through the window's own program
// entry (the single-instance lock, the Settings from the registry, the MainDialog), drops
// the 200 files on the selection list, runs Convert, then Close (which saves the Settings)
// to the end of the process. Each run notes how long its start, its Convert command and
// its end took; their medians show where the window's time goes.
//   bench_window [--files N] [--passes P] [--warmups W]     (taskset -c 0,1 for 2 cores)
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/modal.h"
#include "mainwindow/program.h"
#include "platform/registry_hive.h"
#include "settings/first_values.h"
#include "settings/settings_store.h"

namespace fs = std::filesystem;
using namespace tram;
using namespace tram::bench;

namespace {

constexpr uint32_t kPngSourceType = 49;
constexpr uint32_t kJpgRow = 24;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window as the program runs it, driven without a human: drop the files of in, Convert
// into the target folder of the Settings, Close. Appends "start convert end" (seconds) to
// phases. Exit status 0 when every file was written.
int window_run(const fs::path& in, const fs::path& out, const fs::path& phases, char* argv0) {
    const auto begin = Clock::now();
    int qtArgc = 1;
    char* qtArgv[] = {argv0, nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Tramorine"));
    HiveRegistry registry;
    // Every dialog the batch might open is answered at once with its default.
    ui::set_modal_runner([](QDialog& d) {
        d.accept();
        return d.result();
    });
    std::vector<std::string> sources;
    for (const auto& e : fs::directory_iterator(in)) sources.push_back(e.path().string());
    std::sort(sources.begin(), sources.end());

    bool written = false;
    double start = -1, convert = 0;
    Clock::time_point closing;
    ui::run_converter(registry, [&](ui::MainDialog& window) {
        start = since(begin);
        const auto t = Clock::now();
        window.dropPaths(sources);
        window.command(ui::kCmdConvert);
        convert = since(t);
        written = count_files(out) == static_cast<int>(sources.size());
        closing = Clock::now();
        window.command(ui::kCmdClose);
    });
    if (start < 0) {
        std::fprintf(stderr, "the window did not open (is another Tramorine running?)\n");
        return 1;
    }
    std::ofstream(phases, std::ios::app) << start << ' ' << convert << ' ' << since(closing) << '\n';
    if (!written) std::fprintf(stderr, "the window did not write every file\n");
    return written ? 0 : 1;
}

// Settings of a fresh installation with the batch's choices: PNG sources, JPEG at 85, the
// window's target folder; the window loads them, tramorine-batch is told the same.
bool write_settings(const fs::path& installFolder, const fs::path& in, const fs::path& out) {
    HiveRegistry hive;
    if (!hive.ok() || settings_write_first_values(hive, installFolder.string()) != 0) return false;
    Settings settings;
    if (settings_store(settings, kSettingsLoad, hive) != 0) return false;
    settings.root.formatIn = kPngSourceType;
    settings.root.formatOut = kJpgRow;
    settings.root.pathLaunch = in.string();
    settings.root.pathSave = out.string();
    settings.jpeg.quality = 85;
    return settings_store(settings, kSettingsSave, hive) == 0;
}

void print_phases(const fs::path& phases, int passes) {
    std::vector<std::vector<double>> columns(3);
    std::istringstream lines(read_all(phases));
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    const std::size_t first = all.size() > static_cast<std::size_t>(passes) ? all.size() - passes : 0;
    for (std::size_t i = first; i < all.size(); ++i) {
        std::istringstream f(all[i]);
        for (auto& c : columns) {
            double v = 0;
            if (f >> v) c.push_back(v);
        }
    }
    std::printf("window run (medians): start to the shown window %.3f s, Convert %.3f s, Close to its end %.3f s\n",
                median_of(columns[0]), median_of(columns[1]), median_of(columns[2]));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--window-run") return window_run(argv[2], argv[3], argv[4], argv[0]);

    Bench bench("bench_window: the window's batch, offscreen, against tramorine-batch (whole program runs)", argc,
                argv);
    int files = 200;
    for (std::size_t i = 0; i < bench.rest().size(); ++i) {
        if (bench.rest()[i] == "--files" && i + 1 < bench.rest().size()) files = std::max(1, std::atoi(bench.rest()[++i].c_str()));
        else return kNoVerdict;
    }
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path installFolder = fs::path(TM_BATCH_PROGRAM).parent_path();
    // The window's batch finds its workers beside the running program.
    if (ec || !fs::exists(self.parent_path() / "tramorine-worker")) {
        std::fprintf(stderr, "bench_window: no tramorine-worker beside %s\n", self.c_str());
        return kNoVerdict;
    }

    const std::string base = make_work_folder("bench-window");
    if (base.empty()) return kNoVerdict;
    const fs::path root(base), in = root / "in", ours = root / "window", cli = root / "cli",
                   runtime = root / "runtime", temp = root / "tmp", phases = root / "phases.txt";
    // Everything the runs keep goes into the work folder: the registry, the window's
    // single-instance lock, what the toolkit saves, the batches' work folders (where no
    // other program's clean-up meets them); and it is gone with it.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    for (const fs::path& own : {runtime, temp}) {
        fs::create_directories(own);
        ::chmod(own.c_str(), 0700);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("TMPDIR", temp.c_str(), 1);
    auto done = [&](int status) {
        fs::remove_all(root, ec);
        return status;
    };

    fs::create_directories(in);
    std::printf("making %d PNG pictures of 640x480...\n", files);
    for (int i = 0; i < files; ++i) {
        const fs::path path = in / ("p" + std::to_string(i) + ".png");
        if (i < 20) {
            if (timed_program({"convert", "-seed", std::to_string(i + 1), "-size", "640x480", "plasma:", path.string()}) < 0)
                return done(kNoVerdict);
        } else {
            fs::copy_file(in / ("p" + std::to_string(i % 20) + ".png"), path);
        }
    }
    if (!write_settings(installFolder, in, ours)) {
        std::fprintf(stderr, "bench_window: the Settings cannot be written\n");
        return done(kNoVerdict);
    }

    bench.add("window",
              [&] { return timed_program({self.string(), "--window-run", in.string(), ours.string(), phases.string()}); },
              [&] { empty_folder(ours); });
    bench.add("tramorine-batch",
              [&] {
                  return timed_program({TM_BATCH_PROGRAM, "--quiet", "--set", "JPEG/quality=85", "--to", "JPG",
                                        "--out", cli.string(), in.string()});
              },
              [&] { empty_folder(cli); });
    if (bench.measure()) {
        print_phases(phases, bench.passes());
        // The same work: the encoder is deterministic, so the targets are the same bytes.
        if (read_all(ours / "p0.jpg") != read_all(cli / "p0.jpg"))
            bench.fail("the window and tramorine-batch wrote different files");
        else
            bench.ratio_at_most("window", "tramorine-batch", 1.15);
    }
    return done(bench.exit_code());
}
