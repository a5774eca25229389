#pragma once
// The target-format option dialogs: what they edit and the one entry that opens them.
#include "catalogue/catalogue.h"
#include "catalogue/format_lists.h"
#include "options/colour_chooser.h"
#include "convert/batch/session_options.h"
#include "settings/settings.h"

class QWidget;

namespace tram {
class Prompter;
}

namespace tram::options {

// Everything a dialog reads and changes. targetCode and epsVariant are the batch's current
// target FormatCode and EPS-variant flag (BatchState::targetCode, BatchState::epsVariant).
struct OptionsContext {
    Settings& settings;
    SessionOptions& session;
    FormatCode& targetCode;
    bool& epsVariant;
    Prompter* prompter = nullptr;  // nullptr: the process-wide prompter
    ColourChooser chooseColour;    // empty: QColorDialog
};

// Dialog templates.
enum DialogId : int {
    kGifDialog = 186,
    kJpegDialog = 187,
    kIffLbmDialog = 190,
    kPngDialog = 192,
    kPdfDialog = 193,
    kTgaDialog = 204,
    kTiffDialog = 206,
    kMiffDialog = 232,
    kBmpDialog = 248,
    kEpsDialog = 251,
    kSysDialog = 262,
    kMpegAviDialog = 273,
    kIcoDialog = 274,
    kWavDialog = 275,
    kWmfDialog = 340,
    kMpegDialog = 341,
    kHpglDialog = 342,
    kMp3Dialog = 351,
    kSoundCodecDialog = 360,
    // Today's picture formats (parameter 1 WebP, 2 HEIC, 3 AVIF, 4 JPEG XL, 5 camera raw sources).
    kModernDialog = 400,
};

// The help topics of the compressed sound formats' dialog, one per format.
enum SoundCodecHelp : int { kFlacHelp = 361, kOpusHelp = 362, kVorbisHelp = 363, kAacHelp = 364 };

struct DialogChoice {
    int dialogId = 0;   // 0: the target has no options dialog
    int parameter = 0;  // 1 IFF, 2 LBM for the IFF/LBM dialog
};

// The dialog that the Configure command opens for the current TargetList. position is the
// TargetList's current row, sourceFilter the zero-based source-type filter position.
DialogChoice dialog_for_target(TargetKind kind, int position, int sourceFilter);

// Opens one dialog modally over owner and runs it to its end. Returns 1 after OK, 0 after
// Cancel, -1 for an unknown dialog id.
int run_options_dialog(int dialogId, int parameter, OptionsContext& context, QWidget* owner = nullptr);

}  // namespace tram::options
