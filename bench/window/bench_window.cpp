// Benchmark: the window's Convert command on 200 PNG photos of 640x480 to JPEG q85, on the
// offscreen platform with every dialog answered, against tramorine-batch on the same files,
// both on all cores. Goal: the window within 1.15 x the command line.
//   bench_window [--files N] [--passes P] [--warmups W]
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"
#include "convert/batch_state.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/modal.h"

namespace fs = std::filesystem;
using namespace tram;
using namespace tram::bench;

namespace {

constexpr uint32_t kJpgRow = 24;

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string base = make_work_folder("bench-window");
    if (base.empty()) return kNoVerdict;
    const fs::path root(base), in = root / "in", ours = root / "window", cli = root / "cli";
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Bench bench("bench_window: the window's batch, offscreen, against tramorine-batch", argc, argv);
    int files = 200;
    for (std::size_t i = 0; i < bench.rest().size(); ++i) {
        if (bench.rest()[i] == "--files" && i + 1 < bench.rest().size()) files = std::max(1, std::atoi(bench.rest()[++i].c_str()));
        else return kNoVerdict;
    }
    fs::create_directories(in);
    std::printf("making %d PNG pictures of 640x480...\n", files);
    std::vector<std::string> sources;
    for (int i = 0; i < files; ++i) {
        const fs::path path = in / ("p" + std::to_string(i) + ".png");
        if (i < 20) {
            if (timed_program({"convert", "-seed", std::to_string(i + 1), "-size", "640x480", "plasma:", path.string()}) < 0)
                return kNoVerdict;
        } else {
            fs::copy_file(in / ("p" + std::to_string(i % 20) + ".png"), path);
        }
        sources.push_back(path.string());
    }

    Settings settings;
    settings.root.installPath = root.string();
    settings.root.pathLaunch = in.string();
    settings.root.pathSave = ours.string();
    settings.root.formatIn = 49;
    settings.root.formatOut = kJpgRow;
    settings.jpeg.quality = 85;
    BatchState batch;
    SessionOptions session;
    // Every dialog the batch might open is answered at once with its default.
    ui::set_modal_runner([](QDialog& d) {
        d.accept();
        return d.result();
    });
    ui::MainDialog window(ui::WindowContext{settings, batch, session, [] {}});
    window.show();

    bench.add("window",
              [&] {
                  return timed([&] {
                      window.command(ui::kCmdConvert);
                      return count_files(ours) == files;
                  });
              },
              [&] {
                  empty_folder(ours);
                  window.dropPaths(sources);
                  QCoreApplication::processEvents();
              });
    bench.add("tramorine-batch",
              [&] {
                  return timed_program({TM_BATCH_PROGRAM, "--quiet", "--set", "JPEG/quality=85", "--to", "JPG",
                                        "--out", cli.string(), in.string()});
              },
              [&] { empty_folder(cli); });
    if (bench.measure()) bench.ratio_at_most("window", "tramorine-batch", 1.15);
    fs::remove_all(root);
    return bench.exit_code();
}
