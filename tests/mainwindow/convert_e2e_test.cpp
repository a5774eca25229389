// Convert from the window through the batch driver to real targets, each read back with
// ImageMagick's identify.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <sstream>

#include "mainwindow/batch_dialogs.h"
#include "mainwindow/window_host.h"
#include "mainwindow/batch_report.h"
#include "mainwindow/control_ids.h"
#include "operations/registry.h"
#include "settings/first_values.h"
#include "window_fixture.h"

namespace tram::test {
namespace {

using ui::control;

// Runs a program with an argument list and a time limit; its standard output.
std::string run(const QString& program, const QStringList& args, int* status = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

// "%m %w %h" of every image in the file, one per line.
std::vector<std::string> identify(const std::string& path) {
    std::istringstream s(run("identify", {"-format", "%m %w %h\n", QString::fromStdString(path)}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

class WindowConvertTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const std::string install = root().string();
        ASSERT_EQ(settings_load_first_values(settings, install), 0);
        settings.root.pathLaunch = (root() / "src").string();
        settings.root.pathSave = (root() / "out").string();
        settings.root.formatIn = 164;  // "All image files"
        settings.root.formatOut = 49;  // PNG
        settings.root.askIfExists = 1;
        realDriver = true;
    }

    // A 40x30 picture in the format of the name's extension.
    std::string picture(const std::string& name, int width = 40, int height = 30) {
        int status = 0;
        fs::create_directories(fs::path(src(name)).parent_path());
        run("convert",
            {"-size", QStringLiteral("%1x%2").arg(width).arg(height), "gradient:red-blue",
             QString::fromStdString(src(name))},
            &status);
        EXPECT_EQ(status, 0) << name;
        return src(name);
    }
    std::string out(const std::string& name) const { return (root() / "out" / name).string(); }
};

TEST_F(WindowConvertTest, SelectedPicturesBecomeTargetsOfThePickedType) {
    const auto a = picture("a.bmp");
    const auto b = picture("b.gif", 20, 10);
    open();
    window->dropPaths({a, b});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("a.png")), std::vector<std::string>{"PNG 40 30"});
    EXPECT_EQ(identify(out("b.png")), std::vector<std::string>{"PNG 20 10"});
    // A complete batch empties the selection; the ProgressDialog is gone.
    EXPECT_EQ(batch.selection.count(), 0);
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(count(), "0");
    EXPECT_EQ(window->host().progress(), nullptr);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().front();

    pickTarget(24);  // JPG, from the highlighted file alone
    browser().setFileField("a.bmp");
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("a.jpg")), std::vector<std::string>{"JPEG 40 30"});
}

// Converting into the folder the browser shows: the list does not follow during the batch,
// but shows the targets after it and follows the folder again.
// The chain of the Actions dialog is the batch's: shown under the type, applied by Convert.
TEST_F(WindowConvertTest, ActionsApplyToEveryPicture) {
    const auto a = picture("a.bmp", 80, 60);
    batch.actions = {ops::encode_step({"resize", "20x20", {}}), ops::encode_step({"rotate", "90", {}})};
    open();
    EXPECT_EQ(control<QLabel>(window.get(), ui::kActionsSummary)->text().toStdString(),
              "Actions: resize 20x20, rotate 90");
    window->dropPaths({a});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("a.png")), std::vector<std::string>{"PNG 15 20"});
}

TEST_F(WindowConvertTest, BrowserListsTargetsWrittenIntoItsFolder) {
    settings.root.pathSave = (root() / "src").string();
    const auto a = picture("a.bmp");
    open();
    auto listed = [&](const std::string& name) {
        const auto names = browser().listedFiles();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    ASSERT_TRUE(wait_until([&] { return listed("a.bmp"); }));
    window->dropPaths({a});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(src("a.png")), std::vector<std::string>{"PNG 40 30"});
    EXPECT_TRUE(wait_until([&] { return listed("a.png"); }, 5000));
    picture("later.bmp");
    EXPECT_TRUE(wait_until([&] { return listed("later.bmp"); }, 5000));
}

TEST_F(WindowConvertTest, ExistingTargetIsRenamedFromTheDialog) {
    const auto a = picture("a.bmp");
    fs::create_directories(root() / "out");
    std::ofstream(out("a.png")) << "keep me";
    open();
    onModal = [](QDialog& d) {
        control<QRadioButton>(&d, 1335)->setChecked(true);
        control<QLineEdit>(&d, 1136)->setText("renamed");
        d.accept();
        return d.result();
    };
    window->dropPaths({a});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(modalIds, std::vector<std::string>{"id352"});
    EXPECT_EQ(identify(out("renamed.png")), std::vector<std::string>{"PNG 40 30"});
    std::ifstream kept(out("a.png"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
}

TEST_F(WindowConvertTest, FirstValuesShowEveryPictureAndAskForTheTargetFolderInTheHome) {
    const std::string home = (root() / "home").string();
    fs::create_directories(home);
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    Settings first;
    ASSERT_EQ(settings_load_first_values(first, root().string()), 0);
    ::setenv("HOME", savedHome.c_str(), 1);
    settings.root.formatIn = first.root.formatIn;
    settings.root.pathSave = first.root.pathSave;
    const auto a = picture("a.jpg");
    open();
    EXPECT_EQ(types().currentText().toStdString(), "All image files");
    ASSERT_TRUE(waitListed(1));  // the picture shows in the first folder
    EXPECT_EQ(window->targetFolder()->text().toStdString(), home + "/Converted");
    window->dropPaths({a});
    prompts.answers = {PromptAnswer::Yes};
    window->command(ui::kCmdConvert);
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages[0].text, home + "/Converted does not exist.\nDo you want to create it?");
    EXPECT_EQ(identify(home + "/Converted/a.png"), std::vector<std::string>{"PNG 40 30"});
}

TEST_F(WindowConvertTest, EraseAllAndSkipAllAnswerForTheRestOfTheBatch) {
    std::vector<std::string> sources;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        sources.push_back(picture(name));
        std::ofstream(out(std::string(name, 1) + ".png")) << "old";
    }
    auto kept = [&](const char* name) {
        std::ifstream f(out(name));
        std::string text;
        std::getline(f, text);
        return text == "old";
    };
    open();
    struct Case {
        int button;
        bool written;
    };
    for (const Case c : {Case{ui::kSkipAllButton, false}, Case{ui::kEraseAllButton, true}}) {
        SCOPED_TRACE(c.button);
        modalIds.clear();
        onModal = [&](QDialog& d) {
            control<QRadioButton>(&d, c.button)->setChecked(true);
            d.accept();
            return d.result();
        };
        window->dropPaths(sources);
        window->command(ui::kCmdConvert);
        // Asked once, at the first file; each later batch asks again.
        EXPECT_EQ(modalIds, std::vector<std::string>{"id352"});
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            EXPECT_EQ(kept(name), !c.written) << name;
            if (c.written) {
                EXPECT_EQ(identify(out(name)), std::vector<std::string>{"PNG 40 30"});
            }
        }
    }
}

// The Setting "Keep the folders of a tree selection", set in Misc > Settings, puts the
// targets of a walked tree into the same folders below the target folder; without it two
// files of one name both survive in the target folder itself.
TEST_F(WindowConvertTest, TreeSelectionKeepsItsFoldersByTheSetting) {
    picture("a/x.bmp", 40, 30);
    picture("b/x.bmp", 20, 10);
    settings.root.askIfExists = 0;
    open();
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "flat");
        fs::remove_all(root() / "out");
        fs::create_directories(root() / "out");
        onModal = [keep](QDialog& d) {
            auto* box = d.findChild<QCheckBox*>(QStringLiteral("keepFolders"));
            EXPECT_NE(box, nullptr);
            if (box) {
                EXPECT_EQ(box->text().toStdString(), "Keep the folders of a tree selection");
                box->setChecked(keep);
            }
            d.accept();
            return d.result();
        };
        window->command(ui::kCmdSettings);
        EXPECT_EQ(settings.root.keepFolders, keep ? 1u : 0u);
        onModal = nullptr;
        ASSERT_TRUE(walkTree());
        ASSERT_EQ(batch.selection.count(), 2);
        window->command(ui::kCmdConvert);
        if (keep) {
            EXPECT_EQ(identify(out("a/x.png")), std::vector<std::string>{"PNG 40 30"});
            EXPECT_EQ(identify(out("b/x.png")), std::vector<std::string>{"PNG 20 10"});
        } else {  // in the order of the walk
            std::vector<std::string> both = identify(out("x.png"));
            for (const auto& line : identify(out("x (2).png"))) both.push_back(line);
            std::sort(both.begin(), both.end());
            EXPECT_EQ(both, (std::vector<std::string>{"PNG 20 10", "PNG 40 30"}));
        }
        for (const auto& text : prompts.texts()) ADD_FAILURE() << text;
        prompts.messages.clear();
    }
}

TEST_F(WindowConvertTest, SingleTargetGifHoldsEverySelectedPicture) {
    const auto a = picture("a.bmp");
    const auto b = picture("b.bmp");
    const auto c = picture("c.png");
    open();
    pickTarget(15);  // GIF
    ASSERT_TRUE(act(ui::kCmdSingleTarget).isEnabled());
    act(ui::kCmdSingleTarget).setChecked(true);
    onModal = [](QDialog& d) {
        control<QLineEdit>(&d, 1136)->setText("album");
        d.accept();
        return d.result();
    };
    window->dropPaths({a, b, c});
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("album.gif")), (std::vector<std::string>{"GIF 40 30", "GIF 40 30", "GIF 40 30"}));
}

TEST_F(WindowConvertTest, EscapeBeforeTheFirstFileStopsTheBatchAndKeepsTheSelection) {
    const auto a = picture("a.bmp");
    const auto b = picture("b.bmp");
    open();
    window->dropPaths({a, b});
    QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    window->command(ui::kCmdConvert);
    EXPECT_FALSE(fs::exists(out("a.png")));
    EXPECT_EQ(batch.selection.count(), 2);
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(count(), "2");
    EXPECT_TRUE(window->isVisible());
    // The next Convert runs in full.
    window->command(ui::kCmdConvert);
    EXPECT_EQ(identify(out("b.png")), std::vector<std::string>{"PNG 40 30"});
}

// An unreadable file asks with its reason: skip it, skip all such files, or stop; the
// report then lists it.
TEST_F(WindowConvertTest, UnreadableSourceIsSkippedOnceOrForAllOrStopsTheBatch) {
    const auto a = picture("a.bmp");
    std::ofstream(src("broken.bmp")) << "not a picture at all";
    std::ofstream(src("broken2.bmp")) << "not one either";
    open();
    struct Case {
        int answer;
        int asked;
        bool written;
    };
    for (const Case c : {Case{ui::UnreadableDialog::kSkip, 2, true}, Case{ui::UnreadableDialog::kSkipAll, 1, true},
                         Case{ui::UnreadableDialog::kStop, 1, false}}) {
        SCOPED_TRACE(c.answer);
        fs::remove(out("a.png"));
        std::vector<std::string> texts;
        modalIds.clear();
        onModal = [&](QDialog& d) {
            if (auto* l = control<QLabel>(&d, 233)) texts.push_back(l->text().toStdString());
            return c.answer;
        };
        window->dropPaths({src("broken.bmp"), src("broken2.bmp"), a});
        window->command(ui::kCmdConvert);
        EXPECT_EQ(static_cast<int>(modalIds.size()), c.asked);
        // Stop ends the batch before the next files; one converting meanwhile may finish.
        if (c.written) {
            EXPECT_TRUE(fs::exists(out("a.png")));
        }
        EXPECT_FALSE(fs::exists(out("broken.png")));
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts[0].find("broken.bmp cannot be read by Tramorine.\n"), std::string::npos) << texts[0];
        ASSERT_NE(window->host().report(), nullptr);
        if (c.written) {
            EXPECT_NE(
                window->host().report()->findChild<QPlainTextEdit*>("problems")->toPlainText().indexOf("broken.bmp"),
                -1);
        }
        prompts.answers.push_back(PromptAnswer::Yes);
        window->command(ui::kCmdCancelSelection);
    }
}

TEST_F(WindowConvertTest, MpegAudioTagsChosenInTheMp3DialogReachTheFile) {
    int status = 0;
    run("sox", {"-n", "-r", "44100", "-c", "2", QString::fromStdString(src("tone.wav")), "synth", "1", "sine", "440"},
        &status);
    ASSERT_EQ(status, 0);
    settings.root.formatIn = 153;  // "WAV - Windows PCM": the sound list with MP3
    settings.root.lastSoundTarget = "MP3 - Audio MPEG";
    session.mp3Title = "From the window";
    open();
    window->dropPaths({src("tone.wav")});
    window->command(ui::kCmdConvert);
    const std::string title = run("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                                              "default=nw=1:nk=1", QString::fromStdString(out("tone.mp3"))});
    EXPECT_EQ(title, "From the window\n");
}

}  // namespace
}  // namespace tram::test
