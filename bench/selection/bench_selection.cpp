// Benchmark: "Select in folder and its subfolders" over a tree of N files in F folders
// (default 100,000 in 200), driven offscreen in the main window with the source type "All
// image files"; then clearing, adding (a drop of every file) and removing (every line
// highlighted) a selection of that size. `find TREE -type f | wc -l` runs on the same tree
// in the same passes, alternating with the window. Goals: the walk within 3 s, each of
// the other three within 0.5 s.
//   bench_selection [--files N] [--folders F] [--passes P]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/batch_state.h"
#include "mainwindow/browser.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/main_dialog.h"
#include "options/session_options.h"
#include "platform/prompter.h"
#include "settings/settings.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kWalkGoal = 3.0;
constexpr double kEditGoal = 0.5;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int files = 100000, folders = 200, passes = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0) files = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--folders") == 0) folders = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--passes") == 0) passes = std::atoi(argv[i + 1]);
    }
    files = std::max(files, 1);
    folders = std::clamp(folders, 1, files);
    passes = std::max(passes, 1);

    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-selection-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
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
    tram::ScriptedPrompter prompts;  // a duplicate would be a message: there must be none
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

    auto pump_until = [&](auto done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    std::vector<double> findTimes, walkTimes, clearTimes, addTimes, removeTimes;
    int found = 0, selected = 0;
    for (int pass = 0; pass <= passes; ++pass) {  // pass 0 warms up (file system caches)
        auto start = Clock::now();
        const auto r = tram::test::run_program({"find", tree.string(), "-type", "f"}, 600);
        const double findTime = seconds_since(start);
        found = static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n'));

        start = Clock::now();
        window.command(tram::ui::kCmdSelectTree);
        pump_until([&] { return !window.walking(); });
        const double walkTime = seconds_since(start);
        selected = batch.selection.count();

        start = Clock::now();
        window.command(tram::ui::kCmdCancelSelection);  // nothing highlighted: clears
        QCoreApplication::processEvents();
        const double clearTime = seconds_since(start);

        start = Clock::now();
        window.dropPaths(all);
        QCoreApplication::processEvents();
        const double addTime = seconds_since(start);

        window.selectionList()->selectAll();
        start = Clock::now();
        window.command(tram::ui::kCmdCancelSelection);
        QCoreApplication::processEvents();
        const double removeTime = seconds_since(start);

        if (pass == 0) continue;
        findTimes.push_back(findTime);
        walkTimes.push_back(walkTime);
        clearTimes.push_back(clearTime);
        addTimes.push_back(addTime);
        removeTimes.push_back(removeTime);
    }
    fs::remove_all(root);

    const double f = median(findTimes), w = median(walkTimes), c = median(clearTimes),
                 a = median(addTimes), rm = median(removeTimes);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("files: find counted %d, the walk selected %d, messages %zu\n", found, selected,
                prompts.messages.size());
    std::printf("find | wc -l   %.3f s\n", f);
    std::printf("folder walk    %.3f s (%.1f x find, goal %.1f s)\n", w, f > 0 ? w / f : 0.0, kWalkGoal);
    std::printf("clear          %.3f s (goal %.1f s)\n", c, kEditGoal);
    std::printf("add (drop)     %.3f s (goal %.1f s)\n", a, kEditGoal);
    std::printf("remove (all)   %.3f s (goal %.1f s)\n", rm, kEditGoal);
    const bool met = selected == found && prompts.messages.empty() && w <= kWalkGoal && c <= kEditGoal &&
                     a <= kEditGoal && rm <= kEditGoal;
    std::printf("%s\n", met ? "goal met" : "goal missed");
    return met ? 0 : 1;
}
