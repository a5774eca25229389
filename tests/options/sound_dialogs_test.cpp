// WAV and MP3.
#include <QSpinBox>

#include "options_fixture.h"

namespace tram::options::testing {
namespace {

using WavDialogTest = OptionsTest;

TEST_F(WavDialogTest, OpensOnWhatTheNextDecodingWrites) {
    settings.wav = {0, 32000, 320000};
    {
        WavDialog d(context);
        EXPECT_EQ(combo(d, 1068)->currentText(), "32000 Hz");
        EXPECT_EQ(combo(d, 1071)->currentText(), "320");
        EXPECT_TRUE(button(d, 1281)->isChecked()) << "nothing chosen: the source's channels";
    }
    session.wavRightOnly = true;
    {
        WavDialog d(context);
        EXPECT_TRUE(button(d, 1280)->isChecked());
    }
    settings.wav = {1, 0, 0};  // a fresh installation's rate, stereo stored
    WavDialog d(context);
    EXPECT_EQ(combo(d, 1068)->currentText(), "Rate of the source");
    EXPECT_EQ(combo(d, 1071)->currentText(), "192");
    EXPECT_TRUE(button(d, 1162)->isChecked());
    // PCM has no bit rate of its own: the field is not offered, its stored value kept.
    EXPECT_TRUE(combo(d, 1071)->isHidden());
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.wav.samplesPerSec, 0u);
}

struct ChannelCase {
    int radio;
    uint32_t stereo;
    bool mono, left, right;
};

class WavChannelTest : public OptionsTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(WavChannelTest, ClearsTheGroupAndStoresOneChannelMode) {
    const auto& c = GetParam();
    session.wavMono = session.wavLeftOnly = session.wavRightOnly = true;
    WavDialog d(context);
    button(d, c.radio)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.wav.stereo, c.stereo);
    EXPECT_EQ(session.wavMono, c.mono);
    EXPECT_EQ(session.wavLeftOnly, c.left);
    EXPECT_EQ(session.wavRightOnly, c.right);
}

INSTANTIATE_TEST_SUITE_P(Modes, WavChannelTest,
                         ::testing::Values(ChannelCase{1162, 1, false, false, false},
                                           ChannelCase{1161, 0, true, false, false},
                                           ChannelCase{1278, 0, false, true, false},
                                           ChannelCase{1280, 0, false, false, true},
                                           ChannelCase{1281, 0, false, false, false}));

TEST_F(WavDialogTest, RatesByPosition) {
    const std::tuple<const char*, const char*, uint32_t, uint32_t> rows[] = {
        {"32000 Hz", "320", 32000, 320000},
        {"48000 Hz", "112", 48000, 112000},
        {"44100 Hz", "192", 44100, 192000},
    };
    for (auto [rate, bits, samples, bitsPerSecond] : rows) {
        WavDialog d(context);
        pick(combo(d, 1068), rate);
        pick(combo(d, 1071), bits);
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.wav.samplesPerSec, samples);
        EXPECT_EQ(settings.wav.bitsPerSample, bitsPerSecond);
    }
}

TEST_F(WavDialogTest, EscapeClosesWithZeroAndChangesNothing) {
    settings.wav = {0, 32000, 320000};
    WavDialog d(context);
    d.show();
    press(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(settings.wav.samplesPerSec, 32000u);
}

using Mp3DialogTest = OptionsTest;

TEST_F(Mp3DialogTest, SampleRatesAreStoredAsFloatBits) {
    const std::pair<const char*, uint32_t> rows[] = {
        {"16000", 0x41800000}, {"22050", 0x41B06666}, {"24000", 0x41C00000},
        {"32000", 0x42000000}, {"44100", 0x42306666}, {"48000", 0x42400000},
    };
    for (auto [entry, bits] : rows) {
        Mp3Dialog d(context);
        pick(combo(d, 1068), entry);
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.mp3.samplesPerSec, bits) << entry;
    }
}

TEST_F(Mp3DialogTest, OpensOnTheStoredValuesAndTheTagsOfTheRun) {
    settings.mp3 = {1, 0, 0, 1, 0x41800000, 32};
    session.mp3Title = "old";
    Mp3Dialog d(context);
    EXPECT_EQ(combo(d, 1068)->currentText(), "16000");
    EXPECT_EQ(combo(d, 1071)->currentText(), "32");
    EXPECT_TRUE(button(d, 1161)->isChecked());
    EXPECT_TRUE(button(d, 1364)->isChecked());
    EXPECT_FALSE(button(d, 1365)->isChecked());
    EXPECT_EQ(edit(d, 1366)->text(), "old");
    button(d, 1162)->click();
    button(d, 1365)->click();
    pick(combo(d, 1071), "128");
    edit(d, 1366)->clear();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.mp3.bitsPerSample, 128u);
    EXPECT_EQ(settings.mp3.mono, 0u);
    EXPECT_EQ(settings.mp3.stereo, 1u);
    EXPECT_EQ(settings.mp3.high_quality, 1u);
    EXPECT_EQ(settings.mp3.samplesPerSec, 0x41800000u);
    EXPECT_EQ(session.mp3Title, "");
}

TEST_F(Mp3DialogTest, TagsAreCutTo29Characters) {
    Mp3Dialog d(context);
    edit(d, 1138)->setText(QString(40, 'a'));
    edit(d, 1366)->setText("Song");
    edit(d, 1136)->setText("Album");
    edit(d, 1139)->setText(QString(29, 'c'));
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(session.mp3Artist, std::string(29, 'a'));
    EXPECT_EQ(session.mp3Title, "Song");
    EXPECT_EQ(session.mp3Album, "Album");
    EXPECT_EQ(session.mp3Comment, std::string(29, 'c'));
}

TEST_F(Mp3DialogTest, HelpButtonOpensContext25AndCancelKeepsEverything) {
    settings.mp3.bitsPerSample = 64;
    Mp3Dialog d(context);
    d.show();
    EXPECT_EQ(button(d, 2)->text(), "&Cancel");
    button(d, 1283)->click();
    ASSERT_EQ(helpUrls.size(), 1u);
    EXPECT_NE(helpUrls[0].find("options-mp3.html#ctx25"), std::string::npos);
    EXPECT_TRUE(d.isVisible());
    button(d, 2)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(settings.mp3.bitsPerSample, 64u);
}

}  // namespace
}  // namespace tram::options::testing

namespace tram::options::testing {
namespace {

TEST(TextCut, KeepsWholeCharactersOnly) {
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // two UTF-16 units
    EXPECT_EQ(text_cut(QString(28, 'a') + clef, 29), std::string(28, 'a'));
    EXPECT_EQ(text_cut(QString(27, 'a') + clef, 29), std::string(27, 'a') + "\xF0\x9D\x84\x9E");
    EXPECT_EQ(text_cut(QString::fromUtf8("Été"), 29), "Été");
}

// The compressed formats' dialog: opened from their items in each sound list, on the stored
// values, and storing what is confirmed within the option table's ranges.
using SoundCodecDialogTest = OptionsTest;

TEST_F(SoundCodecDialogTest, OpensFromEveryListAndStoresItsFormatsFields) {
    EXPECT_EQ(dialog_for_target(TargetKind::SoundWithMp3, 23, 0).dialogId, kSoundCodecDialog);
    EXPECT_EQ(dialog_for_target(TargetKind::SoundWithMp3, 23, 0).parameter, 1);
    EXPECT_EQ(dialog_for_target(TargetKind::Sound, 22, 0).parameter, 1);  // no MP3 row before it
    EXPECT_EQ(dialog_for_target(TargetKind::Sound, 25, 0).parameter, 4);
    EXPECT_EQ(dialog_for_target(TargetKind::WavOnly, 2, 0).parameter, 2);  // MP3 sources: WAV first
    EXPECT_EQ(dialog_for_target(TargetKind::WavOnly, 0, 0).dialogId, kWavDialog);
    EXPECT_EQ(dialog_for_target(TargetKind::SoundWithMp3, 7, 0).dialogId, kMp3Dialog);
    EXPECT_EQ(dialog_for_target(TargetKind::Sound, 21, 0).dialogId, 0);  // WVE has none

    settings.flac = {5, 0};
    {
        SoundCodecDialog d(context, 1);
        auto* level = ctl<QSpinBox>(d, 1400);
        EXPECT_EQ(level->value(), 5);
        EXPECT_EQ(level->maximum(), 12);
        level->setValue(99);  // kept to the range
        combo(d, 1401)->setCurrentIndex(2);
        ASSERT_TRUE(confirm(d));
    }
    EXPECT_EQ(settings.flac.level, 12u);
    EXPECT_EQ(settings.flac.bits, 24u);
    settings.opus = {128, 1};
    {
        SoundCodecDialog d(context, 2);
        ctl<QSpinBox>(d, 1400)->setValue(64);
        button(d, 1402)->click();
        ASSERT_TRUE(confirm(d));
    }
    EXPECT_EQ(settings.opus.bitrate, 64u);
    EXPECT_EQ(settings.opus.vbr, 0u);
    settings.aac = {192};
    SoundCodecDialog d(context, 4);
    EXPECT_EQ(ctl<QSpinBox>(d, 1400)->minimum(), 16);
    ctl<QSpinBox>(d, 1400)->setValue(256);
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.aac.bitrate, 256u);
}

}  // namespace
}  // namespace tram::options::testing
