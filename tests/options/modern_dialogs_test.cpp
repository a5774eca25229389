// The WebP, HEIC, AVIF, JPEG XL and camera raw dialogs: first values where nothing is
// stored, what OK stores, and numbers outside their Setting's range refused.
#include "options_fixture.h"

namespace tram::options::testing {
namespace {

using ModernDialogTest = OptionsTest;

TEST_F(ModernDialogTest, OpenOnTheFirstValuesAndStoreWhatIsChosen) {
    ModernDialog webp(context, 1);
    EXPECT_EQ(webp.windowTitle(), "WebP");
    EXPECT_EQ(edit(webp, 2101)->text(), "80");
    EXPECT_EQ(edit(webp, 2103)->text(), "4");
    EXPECT_TRUE(button(webp, 2104)->isChecked());
    edit(webp, 2101)->setText("65");
    button(webp, 2102)->click();
    button(webp, 2104)->click();
    ASSERT_TRUE(confirm(webp));
    EXPECT_EQ(settings.webp.quality, 65u);
    EXPECT_EQ(settings.webp.effort, 4u);
    EXPECT_EQ(settings.webp.lossless, 1u);
    EXPECT_EQ(settings.webp.dropAlpha, 1u);

    // HEIC and AVIF keep settings of their own.
    settings.heic.depth = 10;
    ModernDialog avif(context, 3);
    EXPECT_EQ(avif.windowTitle(), "AVIF");
    EXPECT_EQ(edit(avif, 2101)->text(), "60");
    EXPECT_EQ(edit(avif, 2105)->text(), "6");
    EXPECT_EQ(combo(avif, 2106)->currentText(), "8");
    pick(combo(avif, 2106), "12");
    edit(avif, 2105)->setText("9");
    ASSERT_TRUE(confirm(avif));
    EXPECT_EQ(settings.avif.depth, 12u);
    EXPECT_EQ(settings.avif.speed, 9u);
    EXPECT_EQ(settings.heic.depth, 10u);
    ModernDialog heic(context, 2);
    EXPECT_EQ(combo(heic, 2106)->currentText(), "10");

    ModernDialog jxl(context, 4);
    EXPECT_EQ(edit(jxl, 2101)->text(), "90");
    EXPECT_EQ(edit(jxl, 2103)->text(), "7");
    button(jxl, 2102)->click();
    ASSERT_TRUE(confirm(jxl));
    EXPECT_EQ(settings.jxl.lossless, 1u);
    EXPECT_EQ(settings.jxl.quality, 90u);

    ModernDialog raw(context, 5);
    EXPECT_EQ(combo(raw, 2106)->currentText(), "16");
    EXPECT_TRUE(button(raw, 2107)->isChecked());
    pick(combo(raw, 2106), "8");
    button(raw, 2107)->click();
    ASSERT_TRUE(confirm(raw));
    EXPECT_EQ(settings.cameraRaw.depth, 8u);
    EXPECT_EQ(settings.cameraRaw.daylight, 1u);
}

TEST_F(ModernDialogTest, ANumberOutsideItsRangeIsRefusedAndNothingStored) {
    struct Case {
        int parameter, id;
        const char* typed;
    };
    for (const Case& c : {Case{1, 2103, "7"}, Case{1, 2101, "0"}, Case{2, 2105, "10"}, Case{4, 2101, "abc"}}) {
        SCOPED_TRACE(c.typed);
        const Settings before = settings;
        ModernDialog d(context, c.parameter);
        edit(d, c.id)->setText(c.typed);
        EXPECT_FALSE(confirm(d));
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(prompter.messages.empty());
        EXPECT_EQ(settings.webp.effort, before.webp.effort);
        EXPECT_EQ(settings.heic.speed, before.heic.speed);
        EXPECT_EQ(settings.jxl.quality, before.jxl.quality);
        prompter.messages.clear();
    }
}

}  // namespace
}  // namespace tram::options::testing
