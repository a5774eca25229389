// BMP, IFF/LBM, TGA, ICO, EPS, SYS, MIFF, HPGL and the WMF size prompt.
#include "tests/support/format_numbers.h"
#include "options_fixture.h"

namespace tram::options::testing {
namespace {

using BmpDialogTest = OptionsTest;

TEST_F(BmpDialogTest, ShowsStoredValuesAndStoresTheCheckedRadios) {
    settings.bmp = {16, 1, 0, 0};
    BmpDialog d(context);
    EXPECT_EQ(d.windowTitle(), "BMP");
    EXPECT_TRUE(button(d, 1162)->isChecked());
    EXPECT_TRUE(button(d, 1281)->isChecked());
    EXPECT_EQ(button(d, 1280)->text(), "16 million colors");
    button(d, 1161)->click();
    button(d, 1307)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.bmp.nbcolors, 2u);
    EXPECT_EQ(settings.bmp.compress, 0u);
}

TEST_F(BmpDialogTest, UnsetColourCountOpensWithNoRadioAndStoresSixteenMillion) {
    BmpDialog d(context);
    for (int id : {1161, 1162, 1278, 1280}) EXPECT_FALSE(button(d, id)->isChecked()) << id;
    EXPECT_TRUE(button(d, 1307)->isChecked());
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.bmp.nbcolors, 255u);
}

TEST_F(BmpDialogTest, CancelChangesNothing) {
    settings.bmp.nbcolors = 16;
    BmpDialog d(context);
    d.show();
    button(d, 1161)->click();
    press(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(settings.bmp.nbcolors, 16u);
}

using IffLbmDialogTest = OptionsTest;

TEST_F(IffLbmDialogTest, LbmDialogEditsOnlyTheLbmFields) {
    settings.iff = {16, 0};
    settings.lbm = {256, 1};
    IffLbmDialog d(context, 2);
    EXPECT_EQ(d.windowTitle(), "IFF / ILBM");
    EXPECT_EQ(combo(d, 1201)->currentText(), "256");
    EXPECT_TRUE(button(d, 1161)->isChecked());
    pick(combo(d, 1201), "16 Millions");
    button(d, 1162)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.lbm.nbcolors, 255u);
    EXPECT_EQ(settings.lbm.compress, 0u);
    EXPECT_EQ(settings.iff.nbcolors, 16u);
    EXPECT_EQ(settings.iff.compress, 0u);
}

TEST_F(IffLbmDialogTest, FreshIffShowsTheTrueColourItWrites) {
    settings.iff = {0, 1};
    IffLbmDialog d(context, 1);
    EXPECT_EQ(combo(d, 1201)->currentText(), "16 Millions");
    EXPECT_TRUE(button(d, 1161)->isChecked());
    EXPECT_EQ(button(d, 1161)->text(), "Compress (RLE)");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.iff.nbcolors, 255u);
    EXPECT_EQ(settings.iff.compress, 1u);
}

using TgaDialogTest = OptionsTest;

TEST_F(TgaDialogTest, OpensOnWhatWillBeWritten) {
    settings.targa = {2, 0, 16};
    {
        TgaDialog d(context);
        EXPECT_TRUE(button(d, 1162)->isChecked());
        EXPECT_EQ(combo(d, 1201)->currentText(), "16");
        EXPECT_EQ(entries(combo(d, 1201)), QStringList({"Black and white", "16", "256", "16 Millions"}));
        button(d, 1161)->click();
        pick(combo(d, 1201), "256");
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.targa.nbcolors, 256u);
        EXPECT_EQ(settings.targa.compression, 1u);
        EXPECT_EQ(settings.targa.type, 2u);  // no dialog edits it
    }
    settings.targa = {};  // a fresh installation: true colour, uncompressed
    TgaDialog d(context);
    EXPECT_EQ(combo(d, 1201)->currentText(), "16 Millions");
    EXPECT_TRUE(button(d, 1162)->isChecked());
}

using IcoDialogTest = OptionsTest;

TEST_F(IcoDialogTest, OpensOnTheStoredValuesAndRefusesASizeOutOfRange) {
    settings.ico = {16, 48};
    IcoDialog d(context);
    EXPECT_EQ(d.windowTitle(), "ICO - Windows");
    EXPECT_EQ(edit(d, 1136)->text(), "48");
    EXPECT_EQ(combo(d, 1201)->currentText(), "16");
    for (const char* size : {"5000", "0", "257"}) {
        edit(d, 1136)->setText(size);
        EXPECT_FALSE(confirm(d)) << size;
        EXPECT_EQ(settings.ico.size, 48u);
    }
    ASSERT_EQ(prompter.messages.size(), 3u);
    EXPECT_EQ(prompter.messages[0].text, "The size of an icon goes from 1 to 256 pixels.");
    edit(d, 1136)->setText("256");
    pick(combo(d, 1201), "Black and white");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.ico.size, 256u);
    EXPECT_EQ(settings.ico.nbcolors, 2u);
    settings.ico = {256, 0};  // a size never stored shows the icon writer's 32
    IcoDialog fresh(context);
    EXPECT_EQ(edit(fresh, 1136)->text(), "32");
    EXPECT_EQ(combo(fresh, 1201)->currentText(), "256");
}

struct VariantCase {
    int radio;
    FormatCode code;
};

class EpsDialogTest : public OptionsTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(EpsDialogTest, StoresTheVariantCodeAndSetsTheFlag) {
    EpsDialog d(context);
    EXPECT_TRUE(button(d, 1161)->isChecked());
    button(d, GetParam().radio)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(targetCode, GetParam().code);
    EXPECT_TRUE(epsVariant);
}

INSTANTIATE_TEST_SUITE_P(Variants, EpsDialogTest,
                         ::testing::Values(VariantCase{1161, FormatCode(17)}, VariantCase{1162, FormatCode(18)},
                                           VariantCase{1278, FormatCode(94)}, VariantCase{1280, FormatCode(95)},
                                           VariantCase{1281, FormatCode(135)}));

class SysDialogTest : public OptionsTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(SysDialogTest, StoresTheLogoCodeAndLeavesTheEpsFlag) {
    SysDialog d(context);
    EXPECT_TRUE(button(d, 1161)->isChecked());
    button(d, GetParam().radio)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(targetCode, GetParam().code);
    EXPECT_FALSE(epsVariant);
}

INSTANTIATE_TEST_SUITE_P(Logos, SysDialogTest,
                         ::testing::Values(VariantCase{1161, FormatCode(76)}, VariantCase{1162, FormatCode(77)},
                                           VariantCase{1278, FormatCode(78)}));

using MiffDialogTest = OptionsTest;

TEST_F(MiffDialogTest, CodesRoundTripAndAnUnknownCodeStays) {
    const std::pair<int, uint32_t> rows[] = {{1161, 0}, {1162, 4}, {1278, 1}, {1280, 14}};
    for (auto [radio, code] : rows) {
        settings.miff.compression = 99;
        MiffDialog d(context);
        for (auto [other, _] : rows) EXPECT_FALSE(button(d, other)->isChecked());
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.miff.compression, 99u);  // nothing checked: unchanged

        MiffDialog again(context);
        button(again, radio)->click();
        ASSERT_TRUE(confirm(again));
        EXPECT_EQ(settings.miff.compression, code);
        MiffDialog reopened(context);
        EXPECT_TRUE(button(reopened, radio)->isChecked()) << radio;
    }
}

using HpglDialogTest = OptionsTest;

TEST_F(HpglDialogTest, UnlistedDpiOpensOn300) {
    for (uint32_t dpi : {0u, 1200u}) {
        settings.hpgl.dpi = dpi;
        HpglDialog d(context);
        EXPECT_EQ(d.windowTitle(), "Tramorine");
        EXPECT_EQ(combo(d, 1201)->currentText(), "300");
    }
}

TEST_F(HpglDialogTest, StoresDpiAndRotationAsTyped) {
    settings.hpgl = {600, 90};
    HpglDialog d(context);
    EXPECT_EQ(combo(d, 1201)->currentText(), "600");
    EXPECT_EQ(edit(d, 1136)->text(), "90");
    edit(d, 1136)->setText("720");
    pick(combo(d, 1201), "75");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.hpgl.rotation, 720u);
    EXPECT_EQ(settings.hpgl.dpi, 75u);

    HpglDialog empty(context);
    edit(empty, 1136)->clear();
    ASSERT_TRUE(confirm(empty));
    EXPECT_EQ(settings.hpgl.rotation, 0u);
}

using WmfDialogTest = OptionsTest;

TEST_F(WmfDialogTest, StoresBothSizes) {
    WmfDialog d(context);
    EXPECT_EQ(edit(d, 1136)->text(), "100");
    EXPECT_EQ(edit(d, 1137)->text(), "100");
    edit(d, 1137)->setText("250");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(session.wmfWidth, 100u);
    EXPECT_EQ(session.wmfHeight, 250u);
    EXPECT_TRUE(prompter.messages.empty());
}

// The batch puts the metafile's own size in first; typing one side keeps its aspect ratio.
TEST_F(WmfDialogTest, StartsFromTheMetafileSizeAndKeepsItsShape) {
    session.wmfWidth = 368;
    session.wmfHeight = 482;
    WmfDialog d(context);
    EXPECT_EQ(edit(d, 1136)->text(), "368");
    EXPECT_EQ(edit(d, 1137)->text(), "482");
    edit(d, 1136)->selectAll();
    QTest::keyClicks(edit(d, 1136), "184");
    EXPECT_EQ(edit(d, 1137)->text(), "241");
    edit(d, 1137)->selectAll();
    QTest::keyClicks(edit(d, 1137), "964");
    EXPECT_EQ(edit(d, 1136)->text(), "736");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(session.wmfWidth, 736u);
    EXPECT_EQ(session.wmfHeight, 964u);
}

TEST_F(WmfDialogTest, RefusesZeroThenCancelReturnsZero) {
    WmfDialog d(context);
    d.show();
    edit(d, 1137)->setText("0");
    button(d, 1)->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(prompter.beeps, 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Please enter correct values.");
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Error);
    EXPECT_EQ(d.focusWidget(), edit(d, 1137));
    EXPECT_EQ(session.wmfHeight, 0u);  // stored before the check
    button(d, 2)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
}

}  // namespace
}  // namespace tram::options::testing
