// The install window and wizard, offscreen, driven by control id.
#include <gtest/gtest.h>

#include <QTextBrowser>
#include <QProgressBar>
#include <QTimer>

#include "resources/help/help_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "installer/desktop_entry.h"
#include "installer/main_window.h"
#include "installer/texts.h"
#include "installer/wizard.h"
#include "medium_fixture.h"
#include "platform/desktop.h"
#include "platform/prompter.h"
#include "platform/registry_memory.h"

namespace fs = std::filesystem;
using namespace tram;
using namespace tram::install;
using tram::test::fresh_folder;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Acts on the next dialog of type D that becomes visible (a modal dialog runs its own loop).
template <typename D>
void when_shown(std::function<void(D*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<D*>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
    });
    timer->start();
}

void click(QDialog* d, const QString& text) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == text) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        tram::test::reset_user_folders();
        scope = std::make_unique<ScopedPrompter>(prompter);
        hooks.medium = fresh_folder("no-medium");
        hooks.endProcess = [this](int code) { ended.push_back(code); };
        hooks.endInstaller = [this] { ++destroyed; };
        hooks.launch = [this](const std::string& p) {
            launched.push_back(p);
            return true;
        };
        desktop::set_opener([this](const std::string& p) {
            opened.push_back(p);
            return true;
        });
        desktop::set_folder_chooser([this](QWidget*, const std::string& title, const std::string& start) {
            chooserTitles.push_back(title);
            chooserStarts.push_back(start);
            return chooserAnswer;
        });
    }
    void TearDown() override {
        desktop::set_opener({});
        desktop::set_folder_chooser({});
    }
    void start() {
        wizard = std::make_unique<InstallWizard>(nullptr, registry, hooks);
        wizard->show();
        settle();
    }
    void next() {
        wizard->next();
        settle();
    }
    QLineEdit* folderEdit() { return static_cast<QLineEdit*>(wizard->control(kFolderPage, 1006)); }
    template <typename W>
    W* at(int page, int id) {
        return dynamic_cast<W*>(wizard->control(page, id));
    }
    // Welcome -> folder (typed) -> options -> copy.
    void to_copy_page(const std::string& folder) {
        start();
        next();
        folderEdit()->setText(QString::fromStdString(folder));
        next();
        next();
    }

    MemoryRegistry registry;
    ScriptedPrompter prompter;
    std::unique_ptr<ScopedPrompter> scope;
    WizardHooks hooks;
    std::unique_ptr<InstallWizard> wizard;
    std::vector<int> ended;
    int destroyed = 0;
    std::vector<std::string> launched, opened, chooserTitles, chooserStarts;
    std::string chooserAnswer;
};

TEST(InstallWindow, BackgroundIs256SquaresFromBlueToViolet) {
    QImage image(512, 512, QImage::Format_RGB32);
    QPainter painter(&image);
    paint_background(painter, 512, 512);
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0x93));
    EXPECT_EQ(image.pixelColor(511, 0), QColor(0, 0, 0x93));
    EXPECT_EQ(image.pixelColor(100, 300), QColor(100, 0, 0x93));
    EXPECT_EQ(image.pixelColor(300, 40), QColor(40, 0, 0x93));
    EXPECT_EQ(image.pixelColor(256, 256), QColor(255, 0, 0x93));
    // Other client sizes stretch the same picture.
    QImage wide(1024, 256, QImage::Format_RGB32);
    QPainter p2(&wide);
    paint_background(p2, 1024, 256);
    p2.end();
    EXPECT_EQ(wide.pixelColor(200, 128), QColor(100, 0, 0x93));
}

TEST(InstallWindow, TitleAndMaximised) {
    InstallerWindow window;
    EXPECT_EQ(window.windowTitle().toStdString(), text::kMainTitle);
    window.showMaximized();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

TEST_F(Wizard, PagesTitlesAndTheirTexts) {
    start();
    EXPECT_EQ(wizard->windowTitle().toStdString(), text::kWizardTitle);
    EXPECT_EQ(wizard->currentId(), kWelcomePage);
    EXPECT_EQ(at<QLabel>(kWelcomePage, 1007)->text().toStdString(), text::kVersion);
    EXPECT_TRUE(at<QLabel>(kWelcomePage, 1007)->font().bold());
    EXPECT_EQ(wizard->page(kWelcomePage)->title().toStdString(), text::kMainTitle);
    EXPECT_EQ(wizard->page(kFinishPage)->title().toStdString(), text::kFinishTitle);
    next();
    EXPECT_EQ(folderEdit()->text().toStdString(), default_install_folder());
    EXPECT_EQ(default_install_folder(), std::string(std::getenv("HOME")) + "/.local/opt/Tramorine");
    // A plain heading: the desktop's face, bold, upright.
    EXPECT_FALSE(at<QLabel>(kFolderPage, 1007)->font().italic());
    EXPECT_TRUE(at<QLabel>(kFolderPage, 1007)->font().bold());
    EXPECT_EQ(at<QPushButton>(kFolderPage, 1002)->text().toStdString(), text::kBrowse);
    // The small label of the options page is legible: 8 points at least.
    auto* small = at<QLabel>(kOptionsPage, 1035);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->text().toStdString(), text::kOptionsNext);
    EXPECT_GE(small->font().pixelSize() * 72.0 / small->logicalDpiY(), 8.0);
}

TEST_F(Wizard, DefaultFolderAsksTheCreationQuestionAndYesMakesTheWholePath) {
    start();
    next();
    next();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, default_install_folder() + " does not exist.\nDo you want to create it?");
    EXPECT_EQ(prompter.messages[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(fs::is_directory(default_install_folder()));
    EXPECT_EQ(wizard->currentId(), kOptionsPage);
}

TEST_F(Wizard, NoToTheCreationQuestionStaysOnThePage) {
    start();
    next();
    prompter.answers = {PromptAnswer::No};
    next();
    EXPECT_EQ(wizard->currentId(), kFolderPage);
    EXPECT_FALSE(fs::exists(default_install_folder()));
}

TEST_F(Wizard, EmptyFolderIsRefused) {
    start();
    next();
    folderEdit()->clear();
    next();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, text::kNoFolder);
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Error);
    EXPECT_EQ(wizard->currentId(), kFolderPage);
}

TEST_F(Wizard, DoubledSeparatorsAreUsedAsSingleOnes) {
    const std::string base = fresh_folder("typed");
    start();
    next();
    folderEdit()->setText(QString::fromStdString(base + "//apps//tr"));
    next();
    EXPECT_EQ(wizard->choices().folder, base + "/apps/tr");
    EXPECT_TRUE(fs::is_directory(base + "/apps/tr"));
}

TEST_F(Wizard, BrowseFillsTheFolder) {
    start();
    next();
    chooserAnswer = "/chosen/folder";
    at<QPushButton>(kFolderPage, 1002)->click();
    EXPECT_EQ(chooserTitles.back(), text::kBrowseTitle);
    EXPECT_EQ(folderEdit()->text().toStdString(), "/chosen/folder");
}

TEST_F(Wizard, CancelledStartMenuBrowseHidesItsLineAndInstallsNoStartMenuEntry) {
    hooks.medium = tram::test::make_medium(fresh_folder("medium")).folder;
    chooserAnswer = "";
    const std::string folder = fresh_folder("inst") + "/T";
    to_copy_page(folder);
    ASSERT_EQ(wizard->currentId(), kCopyPage);
    EXPECT_EQ(chooserTitles.back(), text::kStartMenuBrowseTitle);
    EXPECT_EQ(chooserStarts.back(), applications_folder());
    EXPECT_FALSE(wizard->choices().startMenu);
    EXPECT_FALSE(at<QLabel>(kCopyPage, 1039)->isVisibleTo(wizard->page(kCopyPage)));
    EXPECT_TRUE(at<QLabel>(kCopyPage, 1042)->isVisibleTo(wizard->page(kCopyPage)));
    EXPECT_TRUE(at<QLabel>(kCopyPage, 1043)->isVisibleTo(wizard->page(kCopyPage)));
    EXPECT_EQ(at<QLabel>(kCopyPage, 1037)->text().toStdString(), folder);
    EXPECT_FALSE(wizard->button(QWizard::BackButton)->isEnabled());
    // While the files are copied: Back and Finish disabled, no Next, a bar in percent.
    bool finishShown = false, finishEnabled = true, nextShown = true, backEnabled = true;
    QString percent;
    QTimer::singleShot(0, wizard.get(), [&] {
        finishShown = wizard->button(QWizard::FinishButton)->isVisible();
        finishEnabled = wizard->button(QWizard::FinishButton)->isEnabled();
        nextShown = wizard->button(QWizard::NextButton)->isVisible();
        backEnabled = wizard->button(QWizard::BackButton)->isEnabled();
        if (auto* bar = wizard->findChild<QProgressBar*>(QStringLiteral("copyProgress"))) percent = bar->text();
    });
    next();
    EXPECT_TRUE(finishShown);
    EXPECT_FALSE(finishEnabled);
    EXPECT_FALSE(nextShown);
    EXPECT_FALSE(backEnabled);
    EXPECT_TRUE(percent.endsWith(QStringLiteral(" %"))) << percent.toStdString();
    EXPECT_EQ(wizard->findChild<QProgressBar*>(QStringLiteral("copyProgress"))->value(), 100);
    ASSERT_EQ(wizard->currentId(), kFinishPage);
    EXPECT_TRUE(fs::exists(folder + "/Tramorine"));
    EXPECT_FALSE(fs::exists(applications_folder() + "/Tramorine.desktop"));
    EXPECT_TRUE(fs::exists(desktop_folder() + "/Tramorine.desktop"));
    // The two floppy questions went through the message boxes.
    EXPECT_EQ(prompter.count(text::kSecondFloppy), 1);
    EXPECT_EQ(prompter.count(text::kThirdFloppy), 1);
}

TEST_F(Wizard, ChosenStartMenuFolderGetsTheShortcut) {
    hooks.medium = tram::test::make_medium(fresh_folder("medium")).folder;
    chooserAnswer = applications_folder() + "/Graphics";
    fs::create_directories(chooserAnswer);
    const std::string folder = fresh_folder("inst") + "/T";
    to_copy_page(folder);
    EXPECT_TRUE(at<QLabel>(kCopyPage, 1039)->isVisibleTo(wizard->page(kCopyPage)));
    next();
    ASSERT_EQ(wizard->currentId(), kFinishPage);
    EXPECT_TRUE(fs::exists(chooserAnswer + "/Tramorine.desktop"));
}

TEST_F(Wizard, FinishWithBothBoxesOpensReadMeAndStartsTheConverter) {
    hooks.medium = tram::test::make_medium(fresh_folder("medium")).folder;
    const std::string folder = fresh_folder("inst") + "/T";
    to_copy_page(folder);
    next();
    ASSERT_EQ(wizard->currentId(), kFinishPage);
    EXPECT_TRUE(at<QCheckBox>(kFinishPage, 1042)->isChecked());
    EXPECT_TRUE(at<QCheckBox>(kFinishPage, 1030)->isChecked());
    wizard->accept();
    settle();
    // The read-me shows in the program's own help window, never through a desktop program.
    EXPECT_TRUE(opened.empty());
    auto* readMe = tram::help::HelpWindow::existing();
    ASSERT_NE(readMe, nullptr);
    EXPECT_TRUE(readMe->isVisible());
    const std::string file = tram::test::read_file(folder + "/whatsnew.txt");
    const std::string firstLine = file.substr(0, file.find('\n'));
    ASSERT_FALSE(firstLine.empty());
    EXPECT_EQ(readMe->view()->toPlainText().toStdString().rfind(firstLine, 0), 0u);
    readMe->close();
    EXPECT_EQ(launched, (std::vector<std::string>{folder + "/Tramorine"}));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Wizard, FinishWithBothBoxesClearOpensNothing) {
    hooks.medium = tram::test::make_medium(fresh_folder("medium")).folder;
    to_copy_page(fresh_folder("inst") + "/T");
    next();
    ASSERT_EQ(wizard->currentId(), kFinishPage);
    at<QCheckBox>(kFinishPage, 1042)->setChecked(false);
    at<QCheckBox>(kFinishPage, 1030)->setChecked(false);
    wizard->accept();
    settle();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(!tram::help::HelpWindow::existing() || !tram::help::HelpWindow::existing()->isVisible());
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(ended.empty());
}

TEST_F(Wizard, MissingFileShowsTheCopyErrorDialogAndIgnorerGoesOn) {
    hooks.medium = tram::test::make_medium(fresh_folder("medium"), "Tmtext.dl_").folder;
    const std::string folder = fresh_folder("inst") + "/T";
    std::string shown;
    when_shown<CopyErrorDialog>([&](CopyErrorDialog* d) {
        shown = static_cast<QLabel*>(d->findChild<QWidget*>("id1007"))->text().toStdString();
        EXPECT_EQ(d->windowTitle().toStdString(), "Tramorine");
        click(d, text::kIgnore);
    });
    to_copy_page(folder);
    next();
    EXPECT_EQ(shown, "Install cannot copy " + hooks.medium + "/Tmtext.dl_...\n\nFile not found.");
    EXPECT_EQ(wizard->currentId(), kFinishPage);
    EXPECT_TRUE(fs::exists(folder + "/libTmdib.so"));
}

TEST_F(Wizard, QuitterShowsTheFailureDialogAndEndsTheProcess) {
    hooks.medium = tram::test::make_medium(fresh_folder("medium"), "Tmtext.dl_").folder;
    std::string failure;
    when_shown<CopyErrorDialog>([&](CopyErrorDialog* d) {
        when_shown<FailureDialog>([&](FailureDialog* f) {
            failure = static_cast<QLabel*>(f->findChild<QWidget*>("id1007"))->text().toStdString();
            click(f, "OK");
        });
        click(d, text::kQuit);
    });
    to_copy_page(fresh_folder("inst") + "/T");
    next();
    EXPECT_EQ(failure, text::kFailed);
    EXPECT_EQ(ended, (std::vector<int>{0}));
}

TEST_F(Wizard, CancelOnAnEarlyPageShowsTheFailureDialogAndClosesTheWizard) {
    start();
    next();
    bool shown = false;
    when_shown<FailureDialog>([&](FailureDialog* f) {
        shown = true;
        click(f, "OK");
    });
    wizard->reject();
    settle();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(wizard->isVisible());
}

TEST_F(Wizard, CancelOnTheFinishPageEndsTheProcess) {
    hooks.medium = tram::test::make_medium(fresh_folder("medium")).folder;
    to_copy_page(fresh_folder("inst") + "/T");
    next();
    ASSERT_EQ(wizard->currentId(), kFinishPage);
    when_shown<FailureDialog>([&](FailureDialog* f) { click(f, "OK"); });
    wizard->reject();
    settle();
    EXPECT_EQ(ended, (std::vector<int>{0}));
}

TEST_F(Wizard, BackFromTheFinishPageAndNextRunsTheInstallationAgain) {
    tram::test::Medium medium = tram::test::make_medium(fresh_folder("medium"));
    hooks.medium = medium.folder;
    const std::string folder = fresh_folder("inst") + "/T";
    to_copy_page(folder);
    next();
    ASSERT_EQ(wizard->currentId(), kFinishPage);
    tram::test::write_file(folder + "/whatsnew.txt", "changed");
    wizard->back();
    settle();
    ASSERT_EQ(wizard->currentId(), kCopyPage);
    EXPECT_FALSE(wizard->button(QWizard::BackButton)->isEnabled());
    next();
    EXPECT_EQ(wizard->currentId(), kFinishPage);
    EXPECT_EQ(tram::test::read_file(folder + "/whatsnew.txt"), medium.installed.at("whatsnew.txt"));
    EXPECT_EQ(prompter.count(text::kSecondFloppy), 2);
}

TEST_F(Wizard, WelcomePageClearsTheGroupAndStartMenuFlags) {
    start();
    wizard->choices().group = true;
    wizard->choices().startMenu = true;
    wizard->choices().desktop = true;
    next();
    wizard->back();
    settle();
    EXPECT_FALSE(wizard->choices().group);
    EXPECT_FALSE(wizard->choices().startMenu);
    EXPECT_TRUE(wizard->choices().desktop);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
