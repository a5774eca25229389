#pragma once
// A MainDialog on the offscreen platform over Settings of its own, a scripted prompter,
// recorded modal dialogs, option dialogs and desktop openers, and a temporary folder.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/batch/batch_state.h"
#include "mainwindow/browser.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/modal.h"
#include "convert/batch/session_options.h"
#include "platform/desktop.h"
#include "platform/prompter.h"
#include "settings/settings.h"
#include "tests/support/wait_until.h"

namespace tram::test {

namespace fs = std::filesystem;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("window-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "src");
        fs::create_directories(root_ / "out");
        settings.root.installPath = root().string();
        settings.root.pathLaunch = (root() / "src").string();
        settings.root.pathSave = (root() / "out").string();
        settings.root.formatIn = 19;   // "BMP - Windows Bitmap"
        settings.root.formatOut = 49;  // "PNG - Portable Network Graphic"
        ui::set_modal_runner([this](QDialog& d) {
            modalIds.push_back(d.objectName().toStdString());
            return onModal ? onModal(d) : 0;
        });
        desktop::set_opener([this](const std::string& p) {
            opened.push_back(p);
            return openResult;
        });
        desktop::set_folder_chooser([this](QWidget*, const std::string& title, const std::string&) {
            chooserTitles.push_back(title);
            return chosenFolder;
        });
    }

    void TearDown() override {
        window.reset();
        ui::set_modal_runner({});
        desktop::set_opener({});
        desktop::set_folder_chooser({});
        fs::remove_all(root_);
    }

    ui::MainDialog& open() {
        window = std::make_unique<ui::MainDialog>(ui::WindowContext{settings, batch, session, [this] { ++saves; }});
        window->setOptionsOpener([this](int id, int parameter) {
            optionDialogs.push_back({id, parameter});
            return 1;
        });
        if (!realDriver)
            window->setBatchRunner([this](BatchHost& host, const std::string& single, const std::string& folder) {
                runs.push_back({batch.selection.paths, single, folder, batch.singleTarget, batch.extractAll});
                return onBatch ? onBatch(host) : 1;
            });
        window->show();
        return *window;
    }

    fs::path root() const { return root_; }
    std::string src(const std::string& name) const { return (root_ / "src" / name).string(); }
    std::string make(const std::string& name, std::size_t size = 32) const {
        const fs::path p = root_ / "src" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << std::string(size, 'x');
        return p.string();
    }

    ui::Browser& browser() { return *window->browser(); }
    QComboBox& targets() { return *window->targetList(); }
    QComboBox& types() { return *browser().typeCombo(); }
    std::string count() { return window->countLabel()->text().toStdString(); }
    // The lines of the selection list box.
    int lines() { return window->selectionList()->model()->rowCount(); }
    std::string line(int row) {
        QAbstractItemModel* m = window->selectionList()->model();
        return m->index(row, 0).data().toString().toStdString();
    }
    // Runs "Select in folder and its subfolders" to its end.
    bool walkTree() {
        window->command(ui::kCmdSelectTree);
        return wait_until([&] { return !window->walking(); });
    }
    QAction& act(int id) { return *window->action(id); }

    // The user picks source type index (0-based) in the browser's combo box.
    void pickSourceType(int index) {
        types().setCurrentIndex(index);
        emit types().activated(index);
    }
    void pickTarget(int index) {
        targets().setCurrentIndex(index);
        emit targets().activated(index);
    }
    // Waits until the browser lists n entries in its current folder.
    bool waitListed(int n) {
        return wait_until([&] {
            QListView* v = browser().fileList();
            return v->model()->rowCount(v->rootIndex()) == n;
        });
    }

    struct Run {
        std::vector<std::string> selection;
        std::string single;
        std::string folder;
        bool singleFlag;
        bool extractFlag;
    };

    Settings settings;
    BatchState batch;
    SessionOptions session;
    int saves = 0;
    ScriptedPrompter prompts;
    ScopedPrompter scoped{prompts};
    std::unique_ptr<ui::MainDialog> window;

    std::vector<std::string> modalIds;
    std::function<int(QDialog&)> onModal;
    std::vector<std::pair<int, int>> optionDialogs;
    std::vector<Run> runs;
    std::function<int(BatchHost&)> onBatch;
    std::vector<std::string> opened;
    bool openResult = true;
    bool realDriver = false;  // true: Convert runs the batch driver itself
    std::vector<std::string> chooserTitles;
    std::string chosenFolder;

private:
    fs::path root_;
};

}  // namespace tram::test
