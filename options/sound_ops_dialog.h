#pragma once
// Sound operations for the rest of the run: loudness (per file or one gain over the
// selection) with its true-peak ceiling, sample rate, channels, silence at the ends.
#include "options/option_dialog.h"

namespace tram::options {

inline constexpr int kSoundOpsDialog = 410;

// Control ids of the dialog.
enum SoundOpsControl : int {
    kLoudnessBox = 4101,
    kLoudnessTarget = 4102,
    kTruePeak = 4103,
    kPerFile = 4104,
    kAlbum = 4105,
    kRateList = 4106,
    kChannelList = 4107,
    kTrimBox = 4108,
    kSilenceLevel = 4109,
};

class SoundOpsDialog final : public OptionDialog {
    Q_OBJECT
public:
    SoundOpsDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

// A "Sound operations..." button that opens the dialog over owner.
QPushButton* sound_ops_button(OptionsContext& context, QWidget* owner);

}  // namespace tram::options
