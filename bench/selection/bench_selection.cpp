// Benchmark: "Select in folder and its subfolders" over a tree of N files in F folders
// (default 100,000 in 200), driven offscreen in the main window with the source type "All
// image files"; then clearing, adding (a drop of every file) and removing (every line
// highlighted) a selection of that size. `find TREE -type f | wc -l` runs on the same tree
// in the same passes, alternating with the window. Goals: the walk within 3 s, each of
// the other three within 0.5 s (the window's own figures: find is printed for scale).
//   bench_selection [--files N] [--folders F] [--passes P] [--warmups W]
#include <QApplication>
#include <QComboBox>
#include <QListView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"
#include "convert/batch/batch_state.h"
#include "mainwindow/browser.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/main_dialog.h"
#include "convert/batch/session_options.h"
#include "platform/prompter.h"
#include "settings/settings.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using namespace tram::bench;

namespace {

constexpr double kWalkGoal = 3.0;
constexpr double kEditGoal = 0.5;

}  // namespace

int main(int argc, char** argv) {
    Bench bench("bench_selection: a folder tree selected in the window, against find | wc -l", argc, argv);
    int files = 100000, folders = 200;
    const auto& rest = bench.rest();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--files" && i + 1 < rest.size())
            files = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--folders" && i + 1 < rest.size())
            folders = std::atoi(rest[++i].c_str());
        else {
            std::fprintf(stderr, "usage: bench_selection [--files N] [--folders F] [--passes P] [--warmups W]\n");
            return kNoVerdict;
        }
    }
    if (files < 1 || folders < 1) return kNoVerdict;
    folders = std::min(folders, files);

    const std::string base = make_work_folder("bench-selection");
    if (base.empty()) return kNoVerdict;
    const fs::path root(base), tree = root / "tree";
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::printf("making %d files in %d folders...\n", files, folders);
    std::vector<std::string> all;
    all.reserve(static_cast<std::size_t>(files));
    for (int i = 0; i < files; ++i) {
        const fs::path dir = tree / ("folder" + std::to_string(i % folders));
        if (i < folders) fs::create_directories(dir);
        const fs::path file = dir / ("picture" + std::to_string(i) + (i % 2 ? ".bmp" : ".jpg"));
        std::ofstream(file) << 'x';  // the walk leaves empty files out
        all.push_back(file.string());
    }

    int qargc = 1;
    char name[] = "bench_selection";
    char* qargv[] = {name, nullptr};
    QApplication app(qargc, qargv);
    // Emptying the list with nothing highlighted asks first (answered Yes); any other message
    // (a duplicate, a full selection) is a fault of the run.
    tram::ScriptedPrompter prompts;
    tram::ScopedPrompter scoped(prompts);
    tram::Settings settings;
    tram::BatchState batch;
    tram::SessionOptions session;
    settings.root.pathLaunch = tree.string();
    tram::ui::MainDialog window(tram::ui::WindowContext{settings, batch, session, {}});
    window.show();
    QComboBox* types = window.browser()->typeCombo();
    const int allImages = types->findText(QStringLiteral("All image files"));
    types->setCurrentIndex(allImages);
    emit types->activated(allImages);

    int found = 0;
    bool allSelected = true;
    auto clear = [&] {
        window.selectionList()->clearSelection();
        window.command(tram::ui::kCmdCancelSelection);
    };
    auto fill = [&] {
        if (batch.selection.count() == 0) window.dropPaths(all);
    };
    bench.add("find | wc -l", [&] {
        return timed([&] {
            const auto r = tram::test::run_program({"find", tree.string(), "-type", "f"}, 600);
            found = static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n'));
            return r.status == 0;
        });
    });
    bench.add(
        "folder walk",
        [&] {
            return timed([&] {
                window.command(tram::ui::kCmdSelectTree);
                while (window.walking()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                allSelected = allSelected && batch.selection.count() == files;
                return true;
            });
        },
        clear);
    bench.add(
        "clear",
        [&] {
            return timed([&] {
                window.command(tram::ui::kCmdCancelSelection);  // nothing highlighted: clears
                QCoreApplication::processEvents();
                return batch.selection.count() == 0;
            });
        },
        [&] {
            fill();
            window.selectionList()->clearSelection();
        });
    bench.add(
        "add (drop)",
        [&] {
            return timed([&] {
                window.dropPaths(all);
                QCoreApplication::processEvents();
                return batch.selection.count() == files;
            });
        },
        clear);
    bench.add(
        "remove (all highlighted)",
        [&] {
            return timed([&] {
                window.command(tram::ui::kCmdCancelSelection);
                QCoreApplication::processEvents();
                return batch.selection.count() == 0;
            });
        },
        [&] {
            fill();
            window.selectionList()->selectAll();
        });
    const bool measured = bench.measure();
    fs::remove_all(root);
    if (!measured) return bench.exit_code();
    const std::string removeAll = "Remove all " + std::to_string(files) + " files from the selection?";
    std::vector<std::string> others;
    for (const auto& text : prompts.texts())
        if (text != removeAll) others.push_back(text);
    if (found != files || !allSelected || !others.empty()) {
        bench.fail("find counted " + std::to_string(found) + " files, the walk selected " +
                   std::to_string(batch.selection.count()) + " of " + std::to_string(files) + ", with " +
                   std::to_string(others.size()) + " unexpected messages" +
                   (others.empty() ? std::string() : ", the first: \"" + others.front() + "\""));
        return bench.exit_code();
    }
    std::printf("folder walk / find: %.1f\n", bench.median("folder walk") / bench.median("find | wc -l"));
    bench.at_most("folder walk", bench.median("folder walk"), kWalkGoal, "s");
    for (const char* edit : {"clear", "add (drop)", "remove (all highlighted)"})
        bench.at_most(edit, bench.median(edit), kEditGoal, "s");
    return bench.exit_code();
}
