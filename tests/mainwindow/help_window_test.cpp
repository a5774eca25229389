// The help window over the built help pages: F1 on a control, the Help menu and an option
// dialog's Help button open the right section in the program's own window.
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "options/dialogs.h"
#include "resources/help/help.h"
#include "resources/help/help_window.h"
#include "window_fixture.h"

namespace tram::test {
namespace {

class HelpWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        settings.helpPath = std::string(TM_HELP_DIR) + "/index.html";
    }
    void TearDown() override {
        if (auto* w = help::HelpWindow::existing()) w->close();
        WindowTest::TearDown();
    }
    static help::HelpWindow& helpWindow() {
        EXPECT_NE(help::HelpWindow::existing(), nullptr);
        return *help::HelpWindow::existing();
    }
    static std::string shown() {
        const QUrl source = helpWindow().view()->source();
        return (source.fileName() + (source.hasFragment() ? "#" + source.fragment() : QString())).toStdString();
    }
};

TEST_F(HelpWindowTest, F1OnConvertOpensTheConvertSectionThenContentsBackAndForward) {
    open();
    window->activateWindow();
    window->convertButton()->setFocus();
    ASSERT_TRUE(wait_until([&] { return QApplication::focusWidget() == window->convertButton(); }));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(window->convertButton(), &f1);
    ASSERT_NE(help::HelpWindow::existing(), nullptr);
    EXPECT_TRUE(helpWindow().isVisible());
    EXPECT_EQ(shown(), "mainwindow.html#ctx710");
    EXPECT_NE(helpWindow().view()->toPlainText().indexOf("Convert"), -1);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(opened.empty());  // no desktop program

    helpWindow().contentsAction()->trigger();
    EXPECT_EQ(shown(), "index.html");
    EXPECT_TRUE(helpWindow().backAction()->isEnabled());
    helpWindow().backAction()->trigger();
    EXPECT_EQ(shown(), "mainwindow.html#ctx710");
    EXPECT_TRUE(helpWindow().forwardAction()->isEnabled());
    helpWindow().forwardAction()->trigger();
    EXPECT_EQ(shown(), "index.html");
    // A click on a link of the page leads to the other page.
    QTextBrowser* view = helpWindow().view();
    QTextCursor link = view->document()->find(QStringLiteral("Option dialogs"));
    ASSERT_FALSE(link.isNull());
    ASSERT_TRUE(link.charFormat().isAnchor());
    link.setPosition(link.selectionStart() + 2);
    view->ensureCursorVisible();
    const QPoint at = view->cursorRect(link).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(shown(), "options.html");
    EXPECT_EQ(view->source().toLocalFile().toStdString(), std::string(TM_HELP_DIR) + "/options.html");

    // The Help menu shows the contents in the same window.
    window->command(ui::kCmdHelp);
    EXPECT_EQ(shown(), "index.html");
}

TEST_F(HelpWindowTest, Mp3DialogsHelpButtonOpensItsPage) {
    FormatCode code = kUnlisted;
    bool eps = false;
    options::OptionsContext context{settings, session, code, eps, &prompts, {}};
    options::Mp3Dialog dialog(context);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("id1283"))->click();
    EXPECT_EQ(shown(), "options-mp3.html#ctx25");
    EXPECT_TRUE(dialog.isVisible());
}

// F1 answers in the dialogs too, and the help comes up over the dialog the user is in
// (a window of its own would open behind it), wholly on the screen.
TEST_F(HelpWindowTest, F1InTheSettingsAndTheMp3DialogOpensTheirPagesOverThem) {
    open();
    bool over = false, onScreen = false;
    std::string page;
    onModal = [&](QDialog& d) {
        d.setWindowModality(Qt::ApplicationModal);
        d.show();
        EXPECT_TRUE(wait_until([&] { return QApplication::activeModalWidget() == &d; }));
        QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_F1);
        if (auto* w = help::HelpWindow::existing()) {
            page = shown();
            over = w->isVisible() && w->parentWidget() == &d;
            const QRect area = w->screen()->availableGeometry();
            onScreen = area.contains(w->frameGeometry());
        }
        d.hide();
        return 0;
    };
    window->command(ui::kCmdSettings);
    EXPECT_EQ(page, "settings.html");
    EXPECT_TRUE(over);
    EXPECT_TRUE(onScreen);

    FormatCode code = kUnlisted;
    bool eps = false;
    options::OptionsContext context{settings, session, code, eps, &prompts, {}};
    options::Mp3Dialog dialog(context, window.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeModalWidget() == &dialog; }));
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_NE(help::HelpWindow::existing(), nullptr);
    EXPECT_EQ(shown(), "options-mp3.html#ctx25");
    EXPECT_EQ(helpWindow().parentWidget(), &dialog);
}

TEST_F(HelpWindowTest, MissingHelpFolderIsAMessage) {
    settings.helpPath = (root() / "nohelp" / "index.html").string();
    open();
    window->command(ui::kCmdHelp);
    EXPECT_EQ(prompts.texts(),
              std::vector<std::string>{"The help of Tramorine cannot be opened:\n" + settings.helpPath});
}

}  // namespace
}  // namespace tram::test
