// Benchmark: the window's Convert command on 200 PNG photos of 640x480 to JPEG q85, on the
// offscreen platform with every dialog answered, against tramorine-batch on the same files,
// both on all cores. Goal: the window's batch within 1.15 x the command line's.
//
// Both sides are real program runs, and both figures are the same span: the batch, from
// its start to its end. On the window that is the Convert command
// (pressed to returned), on the command line the conversions as its report tells them
// (totals.elapsed). The goal is about how each host drives the batch; starting the
// window (the toolkit, the file browser) is paid once per session, not per batch, and the
// command line's start is not its batch either. Whole program runs are printed beside it,
// with the window's start and end, to show what a run costs around the batch.
//
// A window run is this program started again with --window-run: the window's own program
// entry (the single-instance lock, the Settings from the registry, the MainDialog), the
// 200 files dropped on the selection list, Convert, then Close (which saves the Settings)
// to the end of the process.
//   bench_window [--files N] [--passes P] [--warmups W]     (taskset -c 0,1 for 2 cores)
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include "convert/engine/fork_server.h"
#include "convert/routes/routes.h"
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"
#include "catalogue/format_lists.h"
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

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window as the program runs it, driven without a human: drop the files of in, Convert
// into the target folder of the Settings, Close. Writes "start convert end" (seconds) to
// phases. Exit status 0 when every file was written.
int window_run(const fs::path& in, const fs::path& out, const fs::path& phases, char* argv0) {
    const auto begin = Clock::now();
    // As the program's main does, before the toolkit starts.
    engine::prestart_fork_server(default_routes());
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
        window.dropPaths(sources);
        const auto t = Clock::now();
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
    std::ofstream(phases) << start << ' ' << convert << ' ' << since(closing) << '\n';
    if (!written) std::fprintf(stderr, "the window did not write every file\n");
    return written ? 0 : 1;
}

// The position of the first row whose text starts with prefix ("JPG - "); -1 when none.
template <class Rows, class Text>
int row_of(const Rows& rows, const std::string& prefix, Text text) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (text(rows[i]).starts_with(prefix)) return static_cast<int>(i);
    return -1;
}

// Settings of a fresh installation with the batch's choices: PNG sources, JPEG at 85, the
// window's target folder; the window loads them, tramorine-batch is told the same. The
// window chooses its target by the row text last chosen, so that text is set with the
// position: the position alone leaves a fresh installation's PNG chosen.
bool write_settings(const fs::path& installFolder, const fs::path& in, const fs::path& out) {
    const auto& sourceTypes = source_filter_entries();
    const auto& imageTargets = target_list_items(TargetKind::Image);
    const int pngSource = row_of(sourceTypes, "PNG - ", [](const SourceFilterEntry& e) { return e.label; });
    const int jpgRow = row_of(imageTargets, "JPG - ", [](const std::string& item) { return item; });
    if (pngSource < 0 || jpgRow < 0) {
        std::fprintf(stderr, "bench_window: no PNG source type or no JPG target row\n");
        return false;
    }
    HiveRegistry hive;
    if (!hive.ok() || settings_write_first_values(hive, installFolder.string()) != 0) return false;
    Settings settings;
    if (settings_store(settings, kSettingsLoad, hive) != 0) return false;
    settings.root.formatIn = static_cast<uint32_t>(pngSource);
    settings.root.formatOut = static_cast<uint32_t>(jpgRow);
    settings.root.lastImageTarget = imageTargets[static_cast<std::size_t>(jpgRow)];
    settings.root.pathLaunch = in.string();
    settings.root.pathSave = out.string();
    settings.jpeg.quality = 85;
    return settings_store(settings, kSettingsSave, hive) == 0;
}

// What the runs of one side noted, pass by pass (warm-ups included, the last ones are the
// passes).
struct Notes {
    std::vector<std::vector<double>> columns;
    explicit Notes(std::size_t n) : columns(n) {}
    void add(const std::vector<double>& values) {
        for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) columns[i].push_back(values[i]);
    }
    double median(std::size_t column, int passes) const {
        const auto& c = columns[column];
        const std::size_t n = std::min(c.size(), static_cast<std::size_t>(passes));
        return median_of(std::vector<double>(c.end() - static_cast<std::ptrdiff_t>(n), c.end()));
    }
};

std::vector<double> numbers_in(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// totals.elapsed of a report of tramorine-batch; negative when it has none.
double report_elapsed(const fs::path& report) {
    const QJsonObject totals =
        QJsonDocument::fromJson(QByteArray::fromStdString(read_all(report))).object()["totals"].toObject();
    return totals.contains("elapsed") ? totals["elapsed"].toDouble() : -1;
}

// Whether both folders hold p0.jpg ... p<files-1>.jpg with the same bytes, and nothing
// else; else what differs first.
std::string first_difference(const fs::path& a, const fs::path& b, int files) {
    for (const fs::path& dir : {a, b})
        if (const int n = count_files(dir); n != files)
            return dir.filename().string() + " holds " + std::to_string(n) + " files, not " + std::to_string(files);
    for (int i = 0; i < files; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        std::error_code ec;
        if (!fs::is_regular_file(a / name, ec) || !fs::is_regular_file(b / name, ec))
            return name + " is missing from " + (fs::is_regular_file(a / name, ec) ? b : a).filename().string();
        const std::string x = read_all(a / name), y = read_all(b / name);
        if (x != y)
            return name + " has " + std::to_string(x.size()) + " bytes against " + std::to_string(y.size()) +
                   ", differing from byte " +
                   std::to_string(std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin());
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--window-run") return window_run(argv[2], argv[3], argv[4], argv[0]);

    Bench bench("bench_window: the window's batch, offscreen, against tramorine-batch's (batch start to end)", argc,
                argv);
    int files = 200;
    for (std::size_t i = 0; i < bench.rest().size(); ++i) {
        if (bench.rest()[i] == "--files" && i + 1 < bench.rest().size())
            files = std::max(1, std::atoi(bench.rest()[++i].c_str()));
        else
            return kNoVerdict;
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
    const fs::path root(base), in = root / "in", ours = root / "window", cli = root / "cli", runtime = root / "runtime",
                               temp = root / "tmp", phases = root / "phases.txt", report = root / "report.json";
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
            if (timed_program(
                    {"convert", "-seed", std::to_string(i + 1), "-size", "640x480", "plasma:", path.string()}) < 0)
                return done(kNoVerdict);
        } else {
            fs::copy_file(in / ("p" + std::to_string(i % 20) + ".png"), path);
        }
    }
    if (!write_settings(installFolder, in, ours)) {
        std::fprintf(stderr, "bench_window: the Settings cannot be written\n");
        return done(kNoVerdict);
    }

    // Window: whole run, start, Convert, end. Command line: whole run.
    Notes window(4), commandLine(1);
    bench.add(
        "window",
        [&] {
            const double whole =
                timed_program({self.string(), "--window-run", in.string(), ours.string(), phases.string()});
            std::vector<double> noted = numbers_in(read_all(phases));
            if (whole < 0 || noted.size() != 3) return -1.0;
            noted.insert(noted.begin(), whole);
            window.add(noted);
            return noted[2];
        },
        [&] {
            empty_folder(ours);
            fs::remove(phases, ec);
        });
    bench.add(
        "tramorine-batch",
        [&] {
            const double whole = timed_program({TM_BATCH_PROGRAM, "--quiet", "--set", "JPEG/quality=85", "--to", "JPG",
                                                "--out", cli.string(), "--report", report.string(), in.string()});
            const double elapsed = whole < 0 ? -1 : report_elapsed(report);
            if (elapsed < 0) return -1.0;
            commandLine.add({whole});
            return elapsed;
        },
        [&] {
            empty_folder(cli);
            fs::remove(report, ec);
        });
    if (bench.measure()) {
        const int p = bench.passes();
        std::printf(
            "whole program runs (medians): window %.3f s (start to the shown window %.3f s, Close to its "
            "end %.3f s), tramorine-batch %.3f s; window / tramorine-batch %.3f (no goal)\n",
            window.median(0, p), window.median(1, p), window.median(3, p), commandLine.median(0, p),
            window.median(0, p) / commandLine.median(0, p));
        // The same work: the encoder is deterministic, so the targets are the same bytes.
        if (const std::string differ = first_difference(ours, cli, files); !differ.empty())
            bench.fail("the window and tramorine-batch wrote different files: " + differ);
        else
            bench.ratio_at_most("window", "tramorine-batch", 1.15, "batch start to end on both");
    }
    return done(bench.exit_code());
}
