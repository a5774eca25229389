// MPEG and MPEG from AVI.
#include <QPushButton>

#include "options_fixture.h"

namespace tram::options::testing {
namespace {

using MpegDialogTest = OptionsTest;

MpegSettings typical() {
    MpegSettings m;
    m.frame_rate_code = 3;
    m.aspect_ratio = 2;
    m.interlaced_video = 1;
    m.color_primaries = 5;
    m.trans_characteristics = 8;
    m.matrix_coeff = 4;
    m.intra_dc_precision = 3;
    m.top_field = 1;
    m.profile_id = 4;
    m.level_id = 6;
    return m;
}

TEST_F(MpegDialogTest, OpensOnTheStoredCodesAndStoresThemBack) {
    settings.mpeg = typical();
    MpegDialog d(context);
    EXPECT_EQ(d.windowTitle(), "Tramorine  -  MPEG");
    EXPECT_EQ(combo(d, 1371)->currentText(), QString::fromUtf8("Standard cinéma"));
    EXPECT_EQ(combo(d, 1311)->currentText(), "4:3");
    EXPECT_EQ(combo(d, 1378)->currentText(), "Film");
    EXPECT_EQ(combo(d, 1374)->currentText(), "ITU-R Rec. 624-4 System B, G");
    EXPECT_EQ(combo(d, 1373)->currentText(), QString::fromUtf8("transfert linéaire"));
    EXPECT_EQ(combo(d, 1375)->currentText(), "FCC");
    EXPECT_EQ(combo(d, 1376)->currentText(), "10 bit");
    EXPECT_EQ(combo(d, 1377)->currentText(), "top field first");
    EXPECT_EQ(combo(d, 1387)->currentText(), "Main profile");
    EXPECT_EQ(combo(d, 1390)->currentText(), "High 1440 (HDTV consumer)");
    EXPECT_EQ(edit(d, 1386)->text(), "5000000");
    EXPECT_FALSE(edit(d, 1386)->isEnabled());
    EXPECT_EQ(button(d, 2)->text(), "&Annuler");
    EXPECT_EQ(button(d, 1283)->text(), "Aide");
    ASSERT_TRUE(confirm(d));
    const MpegSettings expected = typical();
    EXPECT_EQ(settings.mpeg.frame_rate_code, expected.frame_rate_code);
    EXPECT_EQ(settings.mpeg.color_primaries, expected.color_primaries);
    EXPECT_EQ(settings.mpeg.trans_characteristics, expected.trans_characteristics);
    EXPECT_EQ(settings.mpeg.matrix_coeff, expected.matrix_coeff);
    EXPECT_EQ(settings.mpeg.level_id, expected.level_id);
    EXPECT_EQ(settings.mpeg.profile_id, expected.profile_id);
    EXPECT_EQ(settings.mpeg.MPEG_1, 0u);
    EXPECT_FLOAT_EQ(session.mpegBitRate, 5000000.0f);
}

TEST_F(MpegDialogTest, ColourListsPickByTheirOwnRule) {
    const std::pair<uint32_t, int> rows[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {7, 5}, {8, -1}};
    for (auto [value, position] : rows) {
        settings.mpeg.color_primaries = value;
        MpegDialog d(context);
        EXPECT_EQ(combo(d, 1374)->currentIndex(), position) << value;
    }
}

TEST_F(MpegDialogTest, ProfileAndLevelFallBack) {
    settings.mpeg.profile_id = 0;
    settings.mpeg.level_id = 0;
    MpegDialog d(context);
    EXPECT_EQ(combo(d, 1387)->currentText(), "Simple profile");
    EXPECT_EQ(combo(d, 1390)->currentText(), "Low (SIF video)");
}

TEST_F(MpegDialogTest, Mpeg1DisablesTwoListsAndStoresItsBitRate) {
    MpegDialog d(context);
    button(d, 1312)->click();
    for (int id : {1376, 1387}) EXPECT_FALSE(combo(d, id)->isEnabled()) << id;
    EXPECT_TRUE(combo(d, 1311)->isEnabled()) << "MPEG-1 tags the display aspect too";
    EXPECT_TRUE(combo(d, 1390)->isEnabled());
    EXPECT_EQ(edit(d, 1386)->text(), "1152000");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.mpeg.MPEG_1, 1u);
    EXPECT_FLOAT_EQ(session.mpegBitRate, 1152000.0f);

    MpegDialog reopened(context);
    EXPECT_TRUE(button(reopened, 1312)->isChecked());
    EXPECT_FALSE(combo(reopened, 1376)->isEnabled());
    button(reopened, 1312)->click();
    EXPECT_TRUE(combo(reopened, 1376)->isEnabled());
    EXPECT_EQ(edit(reopened, 1386)->text(), "5000000");

    session.mpegBitRate = 3000000.0f;  // chosen for the run (tramorine-batch --set MPEG/bitrate)
    MpegDialog chosen(context);
    EXPECT_EQ(edit(chosen, 1386)->text(), "3000000");
}

TEST_F(MpegDialogTest, LowLevelRoundTrips) {
    MpegDialog d(context);
    pick(combo(d, 1390), "Low (SIF video)");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.mpeg.level_id, 10u);
    MpegDialog reopened(context);
    EXPECT_EQ(combo(reopened, 1390)->currentText(), "Low (SIF video)");
}

TEST_F(MpegDialogTest, HelpButtonOpensContext26) {
    MpegDialog d(context);
    button(d, 1283)->click();
    ASSERT_EQ(helpUrls.size(), 1u);
    EXPECT_NE(helpUrls[0].find("options-mpeg.html#ctx26"), std::string::npos);
}

using MpegAviDialogTest = OptionsTest;

TEST_F(MpegAviDialogTest, OpensOnTheStoredValuesAndChecksTheVbvBuffer) {
    settings.mpegAvi.ignore_mmx = 1;
    settings.mpegAvi.ignore_avi_errors = 0;
    settings.mpegAvi.layer = 1;
    settings.mpegAvi.audio_bitrate = 448;
    settings.mpegAvi.vbv_buffer = 40;
    settings.mpegAvi.width = 320;
    settings.mpegAvi.height = 240;
    {
        MpegAviDialog d(context);
        EXPECT_FALSE(button(d, 1345)->isChecked());
        EXPECT_TRUE(button(d, 1349)->isChecked());
        EXPECT_TRUE(button(d, 1162)->isChecked());
        EXPECT_TRUE(edit(d, 1136)->isEnabled());
        EXPECT_EQ(edit(d, 1137)->text(), "240");
        EXPECT_EQ(combo(d, 1071)->currentText(), "Layer I");
        EXPECT_EQ(combo(d, 1346)->currentText(), "448");
        EXPECT_EQ(edit(d, 1348)->text(), "40");
    }
    // A fresh installation's values, as the dialog showed them before it showed stored ones.
    settings.mpegAvi = {};
    settings.mpegAvi.ignore_mmx = 1;
    MpegAviDialog d(context);
    EXPECT_FALSE(button(d, 1345)->isChecked());
    EXPECT_TRUE(button(d, 1161)->isChecked());
    EXPECT_FALSE(edit(d, 1136)->isEnabled());
    EXPECT_EQ(combo(d, 1068)->currentText(), "NTSC 30");
    // The film keeps the AVI's rate and the encoder has no joint stereo: neither is offered.
    EXPECT_TRUE(combo(d, 1068)->isHidden());
    EXPECT_TRUE(button(d, 1039)->isHidden());
    EXPECT_EQ(combo(d, 1071)->currentText(), "Layer II");
    EXPECT_EQ(combo(d, 1346)->currentText(), "128");
    EXPECT_EQ(edit(d, 1348)->text(), "20");
    button(d, 1345)->click();
    pick(combo(d, 1068), "FILM 23.976");
    pick(combo(d, 1346), "384");
    edit(d, 1348)->setText("5000");
    EXPECT_FALSE(confirm(d)) << "the vbv buffer goes from 1 to 1023";
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The vbv buffer goes from 1 to 1023.");
    EXPECT_EQ(settings.mpegAvi.vbv_buffer, 0u) << "nothing stored";
    edit(d, 1348)->setText("1023");
    ASSERT_TRUE(confirm(d));
    const MpegAviSettings& avi = settings.mpegAvi;
    EXPECT_EQ(avi.ignore_avi_errors, 1u);
    EXPECT_EQ(avi.layer, 2u);
    EXPECT_EQ(avi.frame_rate, 2u);
    EXPECT_EQ(avi.audio_bitrate, 384u);
    EXPECT_EQ(avi.vbv_buffer, 1023u);
    EXPECT_EQ(avi.width, 0u);
}

TEST_F(MpegAviDialogTest, LayerIRefillsTheBitRatesOn128) {
    MpegAviDialog d(context);
    pick(combo(d, 1071), "Layer I");
    EXPECT_EQ(entries(combo(d, 1346)), QStringList({"32", "64", "96", "128", "160", "192", "224", "256", "288", "320",
                                                    "352", "384", "416", "448"}));
    EXPECT_EQ(combo(d, 1346)->currentIndex(), 3);
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.mpegAvi.layer, 1u);
    EXPECT_EQ(settings.mpegAvi.audio_bitrate, 128u);
}

TEST_F(MpegAviDialogTest, KeepTheSameSizeStoresZeroEvenWithNumbers) {
    MpegAviDialog d(context);
    button(d, 1162)->click();
    EXPECT_TRUE(edit(d, 1136)->isEnabled());
    edit(d, 1136)->setText("320");
    edit(d, 1137)->setText("240");
    button(d, 1161)->click();
    EXPECT_FALSE(edit(d, 1137)->isEnabled());
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.mpegAvi.width, 0u);
    EXPECT_EQ(settings.mpegAvi.height, 0u);
}

struct SizeCase {
    const char* width;
    const char* height;
    bool accepted;
    int focus;
};

class MpegAviSizeTest : public OptionsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MpegAviSizeTest, SidesOutside16To4095AreRefused) {
    const auto& c = GetParam();
    MpegAviDialog d(context);
    d.show();
    button(d, 1162)->click();
    edit(d, 1136)->setText(c.width);
    edit(d, 1137)->setText(c.height);
    button(d, 1)->click();
    EXPECT_EQ(!d.isVisible(), c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_EQ(settings.mpegAvi.width, QString(c.width).toUInt());
        EXPECT_EQ(settings.mpegAvi.height, QString(c.height).toUInt());
        return;
    }
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompter.messages[0].text, c.focus == 1136
                                             ? "The entered width is not correct.\nRight size from 16 to 4095."
                                             : "The entered height is not correct.\nRight size from 16 to 4095.");
    EXPECT_EQ(d.focusWidget(), edit(d, c.focus));
    EXPECT_EQ(settings.mpegAvi.layer, 2u);  // earlier steps are stored
}

INSTANTIATE_TEST_SUITE_P(Limits, MpegAviSizeTest,
                         ::testing::Values(SizeCase{"16", "4095", true, 0}, SizeCase{"4095", "16", true, 0},
                                           SizeCase{"15", "100", false, 1136}, SizeCase{"4096", "100", false, 1136},
                                           SizeCase{"", "100", false, 1136}, SizeCase{"100", "15", false, 1137},
                                           SizeCase{"100", "4096", false, 1137}, SizeCase{"100", "", false, 1137}));

TEST_F(MpegAviDialogTest, AudioOnlyAndVideoOnlyExcludeEachOther) {
    MpegAviDialog d(context);
    const int video[] = {1161, 1162, 1136, 1137, 1068};
    const int audio[] = {1071, 1346, 1039};
    auto enabled = [&](int id) { return d.findChild<QWidget*>(id_name(id))->isEnabled(); };
    button(d, 1344)->click();
    button(d, 1361)->click();
    EXPECT_FALSE(button(d, 1344)->isChecked());
    for (int id : video) EXPECT_FALSE(enabled(id)) << id;
    for (int id : audio) EXPECT_TRUE(enabled(id)) << id;
    button(d, 1361)->click();
    for (int id : video) EXPECT_TRUE(enabled(id)) << id;
    button(d, 1344)->click();
    EXPECT_FALSE(button(d, 1361)->isChecked());
    for (int id : audio) EXPECT_FALSE(enabled(id)) << id;
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.mpegAvi.video_only, 1u);
    EXPECT_EQ(settings.mpegAvi.audio_only, 0u);
}

}  // namespace
}  // namespace tram::options::testing
