// The sound operations dialog: opens on the run's choices, stores them on OK only, and is
// reached from the WAV and MP3 dialogs.
#include <QDoubleSpinBox>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

#include "options/sound_ops_dialog.h"
#include "options_fixture.h"

namespace tram::options::testing {
namespace {

using SoundOpsDialogTest = OptionsTest;

QGroupBox* box(const QWidget& d, int id) { return d.findChild<QGroupBox*>(id_name(id)); }
QDoubleSpinBox* spin(const QWidget& d, int id) { return d.findChild<QDoubleSpinBox*>(id_name(id)); }

TEST_F(SoundOpsDialogTest, OpensOnTheRunsChoicesAndStoresThemOnOk) {
    {
        SoundOpsDialog d(context);
        EXPECT_FALSE(box(d, kLoudnessBox)->isChecked());
        EXPECT_EQ(combo(d, kRateList)->currentText(), "Rate of the source");
        EXPECT_EQ(combo(d, kChannelList)->currentText(), "Channels of the source");
        EXPECT_TRUE(button(d, kPerFile)->isChecked());
    }
    session.sound.loudness = true;
    session.sound.targetLufs = -23;
    session.sound.album = true;
    session.sound.rate = 22050;
    session.sound.channels = 1;
    SoundOpsDialog d(context);
    EXPECT_TRUE(box(d, kLoudnessBox)->isChecked());
    EXPECT_DOUBLE_EQ(spin(d, kLoudnessTarget)->value(), -23.0);
    EXPECT_TRUE(button(d, kAlbum)->isChecked());
    EXPECT_EQ(combo(d, kRateList)->currentText(), "22050 Hz");
    EXPECT_EQ(combo(d, kChannelList)->currentIndex(), 1);
    spin(d, kTruePeak)->setValue(-2.0);
    button(d, kPerFile)->click();
    combo(d, kRateList)->setCurrentText("48000 Hz");
    combo(d, kChannelList)->setCurrentIndex(2);
    box(d, kTrimBox)->setChecked(true);
    spin(d, kSilenceLevel)->setValue(-60.0);
    ASSERT_TRUE(confirm(d));
    const SoundOperations& s = session.sound;
    EXPECT_TRUE(s.loudness);
    EXPECT_FLOAT_EQ(s.targetLufs, -23.0f);
    EXPECT_FLOAT_EQ(s.truePeakDb, -2.0f);
    EXPECT_FALSE(s.album);
    EXPECT_EQ(s.rate, 48000);
    EXPECT_EQ(s.channels, 2);
    EXPECT_TRUE(s.trimSilence);
    EXPECT_FLOAT_EQ(s.silenceDb, -60.0f);
}

TEST_F(SoundOpsDialogTest, CancelLeavesTheChoicesAsTheyWere) {
    session.sound.rate = 16000;
    SoundOpsDialog d(context);
    d.show();
    box(d, kLoudnessBox)->setChecked(true);
    combo(d, kRateList)->setCurrentIndex(0);
    button(d, 2)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(session.sound.loudness);
    EXPECT_EQ(session.sound.rate, 16000);
}

// The button of the WAV and MP3 dialogs opens it over them; its OK sets the run's choices.
TEST_F(SoundOpsDialogTest, ReachedFromTheWavAndMp3Dialogs) {
    for (int dialogId : {kWavDialog, kMp3Dialog}) {
        session.sound = {};
        auto d = make_options_dialog(dialogId, 0, context);
        ASSERT_NE(d, nullptr);
        d->show();
        auto* open = d->findChild<QPushButton*>(QStringLiteral("soundOperations"));
        ASSERT_NE(open, nullptr) << dialogId;
        QTimer::singleShot(0, [] {
            auto* ops = qobject_cast<SoundOpsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(ops, nullptr);
            box(*ops, kTrimBox)->setChecked(true);
            button(*ops, 1)->click();
        });
        open->click();
        EXPECT_TRUE(session.sound.trimSilence) << dialogId;
    }
}

}  // namespace
}  // namespace tram::options::testing
