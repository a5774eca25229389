// The window's batch choices through the real driver: a naming pattern and its plan of
// names, a preset chosen from the list, a size target, skip-if-newer and a watched folder;
// every target read back with identify.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "convert/batch/batch_presets.h"
#include "mainwindow/batch_panel.h"
#include "mainwindow/window_host.h"
#include "platform/registry_hive.h"
#include "settings/first_values.h"
#include "tests/support/files.h"
#include "window_fixture.h"

namespace tram::test {
namespace {

std::string run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) p.kill();
    return p.readAllStandardOutput().toStdString();
}

std::string identify(const std::string& path, const char* format = "%m %w %h") {
    return run("identify", {"-format", format, QString::fromStdString(path)});
}

class BatchChoicesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(settings_load_first_values(settings, root().string()), 0);
        settings.root.pathLaunch = (root() / "src").string();
        settings.root.pathSave = (root() / "out").string();
        settings.root.formatIn = 164;  // "All image files"
        settings.root.formatOut = 49;  // PNG
        settings.root.askIfExists = 1;
        realDriver = true;
        // Presets go to a hive of this test's own; the other tests keep theirs.
        const char* was = std::getenv("XDG_CONFIG_HOME");
        savedConfig_ = was ? std::optional<std::string>(was) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
    }
    void TearDown() override {
        if (savedConfig_)
            ::setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        WindowTest::TearDown();
    }
    std::optional<std::string> savedConfig_;
    std::string picture(const std::string& name, const char* size = "40x30") {
        run("convert", {"-size", size, "-seed", "3", "plasma:fractal", QString::fromStdString(src(name))});
        return src(name);
    }
    std::string out(const std::string& name) const { return (root() / "out" / name).string(); }
    ui::BatchPanel& panel() { return *window->batchPanel(); }
};

TEST_F(BatchChoicesTest, APatternShowsItsNamesBeforeAnythingIsWritten) {
    const auto b = picture("b.bmp"), a = picture("a.gif", "20x10");
    open();
    panel().names()->setText("{w}x{h}/{n:2}-{name}");
    std::vector<std::string> shown;
    int answer = 0;  // Cancel first
    onModal = [&](QDialog& d) {
        if (d.objectName() != "NamePlan") return 0;
        auto* list = d.findChild<QTreeWidget*>("PlanList");
        shown.clear();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown.push_back(list->topLevelItem(i)->text(1).toStdString());
        return answer;
    };
    window->dropPaths({b, a});
    window->command(ui::kCmdConvert);
    // In the order the list shows (by name), as the batch converts.
    EXPECT_EQ(shown, (std::vector<std::string>{"20x10/01-a.png", "40x30/02-b.png"}));
    EXPECT_FALSE(fs::exists(out("40x30")));
    EXPECT_EQ(batch.selection.count(), 2);  // Cancel keeps the selection
    answer = 1;
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("20x10/01-a.png")), "PNG 20 10");
    EXPECT_EQ(identify(out("40x30/02-b.png")), "PNG 40 30");
    // A pattern that would leave the target folder is refused before any question.
    panel().names()->setText("../{name}");
    window->dropPaths({a});
    prompts.messages.clear();
    window->command(ui::kCmdConvert);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].text.find(".."), std::string::npos);
}

// A preset's picture operations become the window's chain: shown under the target type and
// applied to the batch.
TEST_F(BatchChoicesTest, APresetsOperationsAreTheChainTheWindowApplies) {
    const auto a = picture("a.bmp", "900x700");
    {
        HiveRegistry hive;
        std::string error;
        ASSERT_TRUE(save_preset(hive, {"thumbs", "PNG", {}, 0, {"--resize=100x100", "--grey"}, ""}, &error)) << error;
    }
    open();
    panel().reloadPresets();
    QComboBox* list = panel().presets();
    const int at = list->findText("thumbs");
    ASSERT_GT(at, 0);
    list->setCurrentIndex(at);
    emit list->activated(at);
    EXPECT_TRUE(prompts.messages.empty());
    auto* summary = window->findChild<QLabel*>(ui::id_name(ui::kActionsSummary));
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary->text().indexOf("resize"), -1) << summary->text().toStdString();
    onModal = [](QDialog& d) { return d.objectName() == "NamePlan" ? 1 : 0; };
    window->dropPaths({a});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("a.png"), "%m %w %h %[colorspace]"), "PNG 100 78 Gray");
}

TEST_F(BatchChoicesTest, APresetSetsTheTargetTheNamesAndTheSizeTarget) {
    const auto a = picture("a.bmp", "900x700");
    {
        HiveRegistry hive;
        std::string error;
        ASSERT_TRUE(save_preset(hive, {"web", "JPG", {"JPEG/quality=40"}, 40000, {}, "web-{name}"}, &error)) << error;
    }
    open();
    panel().reloadPresets();
    QComboBox* list = panel().presets();
    const int at = list->findText("web");
    ASSERT_GT(at, 0);
    list->setCurrentIndex(at);
    emit list->activated(at);
    EXPECT_TRUE(targets().currentText().startsWith("JPG"));
    EXPECT_EQ(panel().names()->text(), "web-{name}");
    EXPECT_EQ(panel().maxSize()->text(), "40K");
    onModal = [](QDialog& d) { return d.objectName() == "NamePlan" ? 1 : 0; };
    window->dropPaths({a});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("web-a.jpg")), "JPEG 900 700");
    EXPECT_LE(fs::file_size(out("web-a.jpg")), 40000u);
    // Its options hold for the batch only: the search starts from its quality.
    EXPECT_LE(std::atoi(identify(out("web-a.jpg"), "%Q").c_str()), 40);
    EXPECT_EQ(settings.jpeg.quality, 75u);
    // Saved from the window: the target row, the names and the size.
    panel().names()->setText("{name}-copy");
    panel().maxSize()->clear();
    std::string error;
    ASSERT_TRUE(panel().savePreset("copy", targets().currentText().toStdString(), &error)) << error;
    HiveRegistry hive;
    const auto saved = load_preset(hive, "copy");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->target, targets().currentText().toStdString());
    EXPECT_EQ(saved->namePattern, "{name}-copy");
    EXPECT_EQ(saved->maxBytes, 0);
    EXPECT_NE(panel().presets()->findText("copy"), -1);
}

TEST_F(BatchChoicesTest, SkipAllWhoseTargetIsNewer) {
    const auto a = picture("a.bmp"), b = picture("b.bmp");
    for (const char* n : {"a.png", "b.png"}) std::ofstream(out(n)) << "kept";
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(a, now - std::chrono::hours(2));
    fs::last_write_time(out("a.png"), now - std::chrono::hours(1));  // newer than a.bmp
    fs::last_write_time(out("b.png"), now - std::chrono::hours(3));  // older than b.bmp
    open();
    int asked = 0;
    onModal = [&](QDialog& d) {
        ++asked;
        d.findChild<QRadioButton*>("SkipNewer")->setChecked(true);
        d.accept();
        return d.result();
    };
    window->dropPaths({a, b});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(asked, 1);  // for the rest of the batch
    EXPECT_EQ(tram::test::read_file(out("a.png")), "kept");
    EXPECT_EQ(identify(out("b.png")), "PNG 40 30");
}

TEST_F(BatchChoicesTest, AWatchedFolderConvertsEachFileAsItArrives) {
    const fs::path drop = root() / "drop";
    fs::create_directories(drop);
    open();
    // The counter goes on from one file of the watch to the next.
    window->batchPanel()->names()->setText("{n:2}-{name}");
    window->startWatch(drop.string());
    ASSERT_TRUE(window->watching());
    EXPECT_TRUE(window->watchStopButton()->isVisibleTo(window.get()));
    run("convert", {"-size", "30x20", "xc:red", QString::fromStdString((drop / "one.gif").string())});
    ASSERT_TRUE(wait_until([&] { return fs::exists(out("01-one.png")); }, 15000));
    run("convert", {"-size", "10x20", "xc:blue", QString::fromStdString((drop / "two.bmp").string())});
    ASSERT_TRUE(wait_until([&] { return fs::exists(out("02-two.png")); }, 15000));
    EXPECT_EQ(identify(out("01-one.png")), "PNG 30 20");
    EXPECT_EQ(identify(out("02-two.png")), "PNG 10 20");
    // One entry per file, in the order they came.
    ASSERT_EQ(window->host().outcomes().size(), 2u);
    EXPECT_EQ(window->host().outcomes()[1].source, (drop / "two.bmp").string());
    window->stopWatch();
    EXPECT_FALSE(window->watching());
    EXPECT_NE(window->host().report(), nullptr);
}

}  // namespace
}  // namespace tram::test
