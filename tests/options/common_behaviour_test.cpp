// What all dialogs share: which one opens, Escape and the close box, F1 help, the modal run.
#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QTimer>

#include "options_fixture.h"
#include "settings/first_values.h"

namespace tram::options::testing {
namespace {

struct DialogCase {
    int id;
    int parameter;
    const char* title;
    bool handlesCancel;
};

const DialogCase kDialogs[] = {
    {kBmpDialog, 0, "BMP", true},
    {kIffLbmDialog, 1, "IFF / ILBM", false},
    {kIffLbmDialog, 2, "IFF / ILBM", false},
    {kTgaDialog, 0, "TGA", false},
    {kIcoDialog, 0, "ICO - Windows", false},
    {kEpsDialog, 0, "EPS", false},
    {kSysDialog, 0, "SYS", false},
    {kMiffDialog, 0, "MIFF", false},
    {kHpglDialog, 0, "Tramorine", false},
    {kWmfDialog, 0, "WMF", true},
    {kGifDialog, 0, "GIF", true},
    {kPngDialog, 0, "PNG", false},
    {kJpegDialog, 0, "JPEG", true},
    {kTiffDialog, 0, "TIFF", false},
    {kPdfDialog, 0, "PDF", false},
    {kWavDialog, 0, "WAV", true},
    {kMp3Dialog, 0, "MP3", true},
    {kMpegDialog, 0, "Tramorine  -  MPEG", true},
    {kMpegAviDialog, 0, "Tramorine  -  MPEG", true},
};

class EveryDialogTest : public OptionsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(EveryDialogTest, EscapeAndCloseBoxEndOnlyTheDialogsThatHandleCancel) {
    const auto& c = GetParam();
    settings.bmp.nbcolors = 16;
    const Settings before = settings;
    auto d = make_options_dialog(c.id, c.parameter, context);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), c.title);
    d->show();
    press(d.get(), Qt::Key_Escape);
    EXPECT_EQ(d->isVisible(), !c.handlesCancel);
    if (d->isVisible()) {
        d->close();
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(settings.bmp.nbcolors, before.bmp.nbcolors);
    EXPECT_EQ(targetCode, kUnlisted);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_P(EveryDialogTest, ControlsCarryUniqueIdsAndOkIsTheDefault) {
    const auto& c = GetParam();
    auto d = make_options_dialog(c.id, c.parameter, context);
    QStringList names;
    for (QWidget* w : d->findChildren<QWidget*>())
        if (w->objectName().startsWith("id")) names << w->objectName();
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(' ').toStdString();
    auto* ok = ctl<QPushButton>(*d, 1);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
}

// After a fresh installation every list shows a choice and every group of radios has one
// ticked: what the next conversion writes, not an empty control.
TEST_P(EveryDialogTest, OpensOnAChoiceInEveryListAfterAFreshInstallation) {
    const auto& c = GetParam();
    ASSERT_EQ(settings_load_first_values(settings, "/opt/tramorine"), 0);
    auto d = make_options_dialog(c.id, c.parameter, context);
    for (auto* list : d->findChildren<QComboBox*>()) {
        if (list->count() > 0) {
            EXPECT_GE(list->currentIndex(), 0) << list->objectName().toStdString();
        }
    }
    for (auto* group : d->findChildren<QButtonGroup*>()) {
        if (!group->buttons().isEmpty() && group->exclusive()) {
            EXPECT_NE(group->checkedButton(), nullptr) << group->buttons().first()->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, EveryDialogTest, ::testing::ValuesIn(kDialogs));

struct HelpCase {
    int dialog;
    int control;
    int context;
};

class ContextHelpTest : public OptionsTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(ContextHelpTest, F1OverAControlOpensItsContext) {
    const auto& c = GetParam();
    settings.jpeg.comment = 1;  // so that the JPEG comment edit can take the focus
    auto d = make_options_dialog(c.dialog, 1, context);
    d->show();
    QWidget* w = d->findChild<QWidget*>(id_name(c.control));
    ASSERT_NE(w, nullptr);
    w->setFocus();
    press(w, Qt::Key_F1);
    if (c.context == 0) {
        // A control without a section of its own: the dialog's page, never nothing.
        ASSERT_EQ(helpUrls.size(), 1u);
        EXPECT_NE(helpUrls[0].find("/options"), std::string::npos) << helpUrls[0];
        return;
    }
    ASSERT_EQ(helpUrls.size(), 1u);
    EXPECT_NE(helpUrls[0].find("#ctx" + std::to_string(c.context)), std::string::npos) << helpUrls[0];
}

INSTANTIATE_TEST_SUITE_P(Tables, ContextHelpTest,
                         ::testing::Values(HelpCase{kBmpDialog, 1162, 720}, HelpCase{kBmpDialog, 1307, 721},
                                           HelpCase{kGifDialog, 1037, 810}, HelpCase{kGifDialog, 1201, 812},
                                           HelpCase{kGifDialog, 1212, 816}, HelpCase{kGifDialog, 1136, 0},
                                           HelpCase{kPngDialog, 1163, 706}, HelpCase{kPngDialog, 1164, 0},
                                           HelpCase{kJpegDialog, 1137, 801}, HelpCase{kJpegDialog, 1136, 803},
                                           HelpCase{kTiffDialog, 1249, 707}, HelpCase{kTiffDialog, 1292, 0},
                                           HelpCase{kPdfDialog, 1205, 708}, HelpCase{kPdfDialog, 1336, 0},
                                           HelpCase{kIffLbmDialog, 1201, 0}, HelpCase{kWavDialog, 1068, 0},
                                           HelpCase{kMp3Dialog, 1068, 0}, HelpCase{kMpegDialog, 1371, 0}));

struct ChoiceCase {
    TargetKind kind;
    int position;
    int filter;
    int dialog;
    int parameter;
};

TEST(DialogForTarget, FollowsTheConfigureTable) {
    const ChoiceCase rows[] = {
        {TargetKind::Image, 4, 0, kBmpDialog, 0},
        {TargetKind::Image, 9, 0, kEpsDialog, 0},
        {TargetKind::Image, 15, 0, kGifDialog, 0},
        {TargetKind::Image, 21, 0, kIcoDialog, 0},
        {TargetKind::Image, 22, 0, kIffLbmDialog, 1},
        {TargetKind::Image, 24, 0, kJpegDialog, 0},
        {TargetKind::Image, 26, 0, kIffLbmDialog, 2},
        {TargetKind::Image, 29, 0, kMiffDialog, 0},
        {TargetKind::Image, 30, 0, kPngDialog, 0},
        {TargetKind::Image, 49, 0, kPngDialog, 0},
        {TargetKind::Image, 31, 10, kMpegAviDialog, 0},
        {TargetKind::Image, 31, 11, kMpegDialog, 0},
        {TargetKind::Image, 42, 0, kPdfDialog, 0},
        {TargetKind::Image, 57, 0, kTiffDialog, 0},
        {TargetKind::Image, 72, 0, kTiffDialog, 0},
        {TargetKind::Image, 70, 0, kSysDialog, 0},
        {TargetKind::Image, 71, 0, kTgaDialog, 0},
        {TargetKind::Image, 5, 0, 0, 0},
        {TargetKind::WavOnly, 0, 0, kWavDialog, 0},
        {TargetKind::SoundWithMp3, 7, 0, kMp3Dialog, 0},
        {TargetKind::SoundWithMp3, 3, 0, 0, 0},
        {TargetKind::Sound, 4, 0, 0, 0},
        {TargetKind::Text, 4, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const DialogChoice choice = dialog_for_target(r.kind, r.position, r.filter);
        EXPECT_EQ(choice.dialogId, r.dialog) << static_cast<int>(r.kind) << "/" << r.position;
        EXPECT_EQ(choice.parameter, r.parameter) << r.position;
    }
}

using RunOptionsDialogTest = OptionsTest;

// Presses a button of the modal dialog once it is up.
void press_when_open(int buttonId) {
    QTimer::singleShot(0, [buttonId] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        modal->findChild<QAbstractButton*>(id_name(buttonId))->click();
    });
}

TEST_F(RunOptionsDialogTest, ReturnsOneAfterOkAndZeroAfterCancel) {
    press_when_open(1);
    EXPECT_EQ(run_options_dialog(kBmpDialog, 0, context), 1);
    EXPECT_EQ(settings.bmp.nbcolors, 255u);
    press_when_open(2);
    EXPECT_EQ(run_options_dialog(kWmfDialog, 0, context), 0);
    press_when_open(1);
    EXPECT_EQ(run_options_dialog(kIffLbmDialog, 2, context), 1);
    EXPECT_EQ(run_options_dialog(999, 0, context), -1);
}

}  // namespace
}  // namespace tram::options::testing
