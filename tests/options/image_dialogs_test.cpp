// GIF, PNG and JPEG.
#include <QLineEdit>
#include <QPushButton>

#include "options/colour_chooser.h"
#include "options/up_down.h"
#include "options_fixture.h"

namespace tram::options::testing {
namespace {

struct GifTypeCase {
    int version;      // 1037 87a, 1038 89a
    int interlacing;  // 1110 interlaced, 1147 not
    const char* colours;
    uint32_t type, nbcolors;
};

class GifTypeTest : public OptionsTest, public ::testing::WithParamInterface<GifTypeCase> {};

TEST_P(GifTypeTest, StoresTheTypeCodeOfVersionInterlacingAndColours) {
    const auto& c = GetParam();
    GifDialog d(context);
    button(d, c.version)->click();
    button(d, c.interlacing)->click();
    pick(combo(d, 1201), c.colours);
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.gif.type, c.type);
    EXPECT_EQ(settings.gif.nbcolors, c.nbcolors);
    EXPECT_EQ(settings.gif.interlace, c.interlacing == 1110 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, GifTypeTest,
                         ::testing::Values(GifTypeCase{1038, 1110, "2 (Black and white)", 28, 2},
                                           GifTypeCase{1038, 1147, "2 (Black and white)", 29, 2},
                                           GifTypeCase{1038, 1110, "16", 25, 16},
                                           GifTypeCase{1038, 1147, "256", 26, 256},
                                           GifTypeCase{1037, 1110, "2 (Black and white)", 30, 2},
                                           GifTypeCase{1037, 1147, "256", 31, 256}));

using GifDialogTest = OptionsTest;

TEST_F(GifDialogTest, OpensOnStoredValues) {
    settings.gif.type = 30;
    settings.gif.interlace = 1;
    settings.gif.nbcolors = 2;
    settings.gif.transparency = 1;
    GifDialog d(context);
    EXPECT_TRUE(button(d, 1037)->isChecked());
    EXPECT_TRUE(button(d, 1110)->isChecked());
    EXPECT_EQ(combo(d, 1201)->currentText(), "2 (Black and white)");
    EXPECT_TRUE(button(d, 1041)->isChecked());
    EXPECT_FALSE(button(d, 1117)->isEnabled());
    EXPECT_EQ(d.findChild<QLineEdit*>(id_name(1400))->text(), "100");  // nothing stored: one second
    EXPECT_FALSE(button(d, 1401)->isChecked());
    EXPECT_EQ(d.findChild<QWidget*>(id_name(1333)), nullptr);  // no box that does nothing
    EXPECT_NE(d.findChild<QPushButton*>(id_name(2)), nullptr);
    EXPECT_NE(d.findChild<QPushButton*>(id_name(1283)), nullptr);
    settings.gif.nbcolors = 0;  // nothing stored: up to 256 colours
    GifDialog fresh(context);
    EXPECT_EQ(combo(fresh, 1201)->currentText(), "256");
}

TEST_F(GifDialogTest, DelayAndRepeatAreStoredAndTransparencyOffStoresNoColour) {
    settings.gif.interval = 10;
    settings.gif.loop = 3;
    settings.gif.color = 0x123456;
    GifDialog d(context);
    EXPECT_EQ(d.findChild<QLineEdit*>(id_name(1400))->text(), "10");
    EXPECT_TRUE(button(d, 1401)->isChecked());
    d.findChild<QLineEdit*>(id_name(1400))->setText("0");
    EXPECT_FALSE(confirm(d));  // refused: the dialog stays
    d.findChild<QLineEdit*>(id_name(1400))->setText("25");
    button(d, 1401)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.gif.interval, 25u);
    EXPECT_EQ(settings.gif.loop, 0u);
    EXPECT_EQ(settings.gif.transparency, 0u);
    EXPECT_EQ(settings.gif.color, 0xFFFFFFFFu);
    GifDialog reopened(context);
    EXPECT_FALSE(button(reopened, 1041)->isChecked());
    EXPECT_TRUE(button(reopened, 1147)->isChecked());
}

TEST_F(GifDialogTest, InterlacedIsShownAgainAtTheNextOpening) {
    GifDialog d(context);
    button(d, 1110)->click();
    ASSERT_TRUE(confirm(d));
    GifDialog reopened(context);
    EXPECT_TRUE(button(reopened, 1110)->isChecked());
}

TEST_F(GifDialogTest, VersionAndTransparencyEnableTheirControls) {
    GifDialog d(context);
    button(d, 1041)->click();
    EXPECT_TRUE(button(d, 1117)->isEnabled());
    button(d, 1037)->click();
    for (int id : {1041, 1117, 1212}) EXPECT_FALSE(button(d, id)->isEnabled()) << id;
    button(d, 1038)->click();
    for (int id : {1041, 1117, 1212}) EXPECT_TRUE(button(d, id)->isEnabled()) << id;
    button(d, 1212)->click();
    EXPECT_TRUE(textEdit(d, 1136)->isEnabled());
    button(d, 1212)->click();
    EXPECT_FALSE(textEdit(d, 1136)->isEnabled());
}

TEST_F(GifDialogTest, ChosenColourIsStoredAndACancelledChoiceKeepsTheWorkingColour) {
    settings.gif.color = colorref(1, 2, 3);
    std::vector<std::optional<uint32_t>> answers = {colorref(10, 20, 30), std::nullopt};
    context.chooseColour = [&](QWidget*) {
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    GifDialog d(context);
    EXPECT_EQ(d.workingColour(), colorref(1, 2, 3));
    button(d, 1041)->click();
    button(d, 1117)->click();
    EXPECT_EQ(d.workingColour(), colorref(10, 20, 30));
    button(d, 1117)->click();
    EXPECT_EQ(d.workingColour(), colorref(10, 20, 30));
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.gif.transparency, 1u);
    EXPECT_EQ(settings.gif.color, 0x1E140Au);
}

TEST_F(GifDialogTest, EmptyCommentIsRefusedAfterTheOtherFieldsWereStored) {
    settings.gif.interval = 5;
    GifDialog d(context);
    d.show();
    button(d, 1212)->click();
    button(d, 1)->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Please don't forget the comment...");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Information);
    EXPECT_EQ(d.focusWidget(), textEdit(d, 1136));
    EXPECT_EQ(settings.gif.interval, 5u);  // the delay shown, stored again
    EXPECT_EQ(settings.gif.type, 26u);
    EXPECT_EQ(settings.gif.comment, 0u);

    textEdit(d, 1136)->setPlainText(QString(600, 'c'));
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.gif.comment, 1u);
    EXPECT_EQ(settings.gif.commentTxt, std::string(511, 'c'));
}

using PngDialogTest = OptionsTest;

TEST_F(PngDialogTest, ReducedColoursAreStoredOnlyWhenTicked) {
    PngDialog d(context);
    EXPECT_FALSE(button(d, 1039)->isChecked());
    EXPECT_EQ(combo(d, 1201)->currentText(), "256");
    pick(combo(d, 1201), "32");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.png.nbcolors, 0u);

    PngDialog ticked(context);
    button(ticked, 1039)->click();
    pick(combo(ticked, 1201), "32");
    ASSERT_TRUE(confirm(ticked));
    EXPECT_EQ(settings.png.nbcolors, 32u);
}

TEST_F(PngDialogTest, QualityAbove100BecomesTheDefaultAndZeroIsKept) {
    const std::pair<const char*, uint32_t> rows[] = {{"0", 0},    {"1", 1},    {"100", 100},
                                                     {"101", 75}, {"150", 75}, {"", 0}};
    for (auto [typed, stored] : rows) {
        PngDialog d(context);
        edit(d, 1164)->setText(typed);
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.png.quality, stored) << typed;
    }
    PngDialog reopened(context);
    EXPECT_EQ(edit(reopened, 1164)->text(), "0");
}

TEST_F(PngDialogTest, SpinControlSteps1To100AndWraps) {
    settings.png.quality = 100;
    PngDialog d(context);
    auto* spin = ctl<UpDown>(d, 404);
    spin->step(1);
    EXPECT_EQ(edit(d, 1164)->text(), "1");
    spin->step(-1);
    EXPECT_EQ(edit(d, 1164)->text(), "100");
    press(edit(d, 1164), Qt::Key_Down);
    EXPECT_EQ(edit(d, 1164)->text(), "99");
}

TEST_F(PngDialogTest, CommentFlagsAndTextKeptWhenUnticked) {
    settings.png.commentTxt = "kept";
    settings.png.comment = 1;
    settings.png.compresscomment = 1;
    PngDialog d(context);
    EXPECT_TRUE(textEdit(d, 1136)->isEnabled());
    EXPECT_TRUE(button(d, 1163)->isChecked());
    button(d, 1163)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.png.comment, 1u);
    EXPECT_EQ(settings.png.compresscomment, 0u);

    PngDialog unticked(context);
    button(unticked, 1212)->click();
    textEdit(unticked, 1136)->setPlainText("changed");
    ASSERT_TRUE(confirm(unticked));
    EXPECT_EQ(settings.png.comment, 0u);
    EXPECT_EQ(settings.png.commentTxt, "kept");
}

TEST_F(PngDialogTest, EmptyCommentIsRefused) {
    settings.png.comment = 1;
    PngDialog d(context);
    d.show();
    button(d, 1)->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Please don't forget the comment...");
    EXPECT_EQ(d.focusWidget(), textEdit(d, 1136));
}

TEST_F(PngDialogTest, TransparencyEnablesChangeAndStoresTheColour) {
    settings.png.color = colorref(0, 0, 255);
    PngDialog d(context);
    EXPECT_FALSE(button(d, 1117)->isEnabled());
    button(d, 1041)->click();
    EXPECT_TRUE(button(d, 1117)->isEnabled());
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.png.transparency, 1u);
    EXPECT_EQ(settings.png.color, 0xFF0000u);
    PngDialog off(context);
    button(off, 1041)->click();
    ASSERT_TRUE(confirm(off));
    EXPECT_EQ(settings.png.color, 0xFFFFFFFFu);
}

using JpegDialogTest = OptionsTest;

TEST_F(JpegDialogTest, UntouchedDialogStoresRgbAndClearsTheRest) {
    settings.jpeg = {1, 80, 256, 109, 0, "old"};  // 109: YUV, no longer listed
    JpegDialog d(context);
    EXPECT_EQ(combo(d, 1201)->currentText(), "RGB");
    EXPECT_EQ(entries(combo(d, 1201)), QStringList({"CMYK", "GRAY", "RGB"}));
    EXPECT_EQ(edit(d, 1136)->text(), "80");
    EXPECT_FALSE(textEdit(d, 1137)->isEnabled());
    button(d, 1148)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.jpeg.colorspace, 102u);
    EXPECT_EQ(settings.jpeg.interlace, 0u);
    EXPECT_EQ(settings.jpeg.nbcolors, 0u);
    EXPECT_EQ(settings.jpeg.quality, 80u);
    EXPECT_EQ(settings.jpeg.commentTxt, "");
}

TEST_F(JpegDialogTest, QualityOutOfRangeBecomes75) {
    const std::pair<const char*, uint32_t> rows[] = {{"0", 75}, {"", 75}, {"1", 1}, {"100", 100}, {"101", 75}};
    for (auto [typed, stored] : rows) {
        JpegDialog d(context);
        edit(d, 1136)->setText(typed);
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.jpeg.quality, stored) << typed;
    }
}

TEST_F(JpegDialogTest, ColourSpaceCodes) {
    const std::pair<const char*, uint32_t> rows[] = {{"CMYK", 110}, {"GRAY", 100}, {"RGB", 102}};
    for (auto [entry, code] : rows) {
        JpegDialog d(context);
        pick(combo(d, 1201), entry);
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.jpeg.colorspace, code) << entry;
        JpegDialog again(context);
        EXPECT_EQ(combo(again, 1201)->currentText(), entry) << "the stored colour space is shown";
    }
}

TEST_F(JpegDialogTest, EmptyCommentIsRefusedThenStored) {
    JpegDialog d(context);
    d.show();
    button(d, 1212)->click();
    EXPECT_TRUE(textEdit(d, 1137)->isEnabled());
    button(d, 1)->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Please enter the comment...");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Information);
    EXPECT_EQ(d.focusWidget(), textEdit(d, 1137));
    textEdit(d, 1137)->setPlainText("Été");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.jpeg.comment, 1u);
    EXPECT_EQ(settings.jpeg.commentTxt, "Été");
}

}  // namespace
}  // namespace tram::options::testing
