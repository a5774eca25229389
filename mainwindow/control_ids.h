#pragma once
// Control and command ids of the main window, and how widgets carry them: object name
// "id<N>" and the property "controlId" (read by the context help).
#include <QString>
#include <QWidget>

namespace tram::ui {

// Controls of the window's own part.
inline constexpr int kConvertedGroup = 1275;
inline constexpr int kTypeLabel = 233;
inline constexpr int kTargetList = 1318;
inline constexpr int kTargetFolderLabel = 1329;
inline constexpr int kTargetFolder = 1319;
inline constexpr int kBrowseTarget = 1320;
inline constexpr int kSeparator = 1321;
inline constexpr int kLogo = 1128;
inline constexpr int kBlankStatic = 1089;
inline constexpr int kConvertButton = 1117;
inline constexpr int kSelectionList = 1152;
inline constexpr int kSelectedLabel = 1354;
inline constexpr int kSelectedCount = 1355;
inline constexpr int kToolbar = 1025;
inline constexpr int kActionsSummary = 1401;  // the chain of picture operations, under the type
// Controls of the browsing part.
inline constexpr int kSourceType = 1136;
inline constexpr int kFileName = 1152;  // the browsing part's own id space

// Commands.
enum Command : int {
    kCmdClose = 2,
    kCmdAbout = 105,
    kCmdExit = 106,
    kCmdConfigure = 107,
    kCmdSettings = 108,
    kCmdHelp = 113,
    kCmdSelectAll = 255,
    kCmdCancelSelection = 256,
    kCmdOnline = 257,
    kCmdSelectTree = 258,
    kCmdFormats = 260,
    kCmdShowPreview = 262,
    kCmdConvert = 1117,
    kCmdDefaultTarget = 1124,
    kCmdDefaultSource = 1125,
    kCmdDefaultLaunch = 1126,
    kCmdDefaultSave = 1127,
    kCmdSingleTarget = 1129,
    kCmdExtractAll = 1130,
    kCmdDisplay = 1131,
    kCmdSourceOptions = 1212,
    kCmdTargetChanged = 1318,
    kCmdBrowseTarget = 1320,
    kCmdActions = 1400,  // the Actions dialog
    kCmdSoundOps = 4100,
    kCmdOpenFolder = 4101,
    // Misc > Watch folder...
    kCmdWatchFolder = 4102,
};

inline QString id_name(int id) { return QStringLiteral("id%1").arg(id); }

template <class W>
W* tag(W* widget, int id) {
    widget->setObjectName(id_name(id));
    widget->setProperty("controlId", id);
    return widget;
}

// The control with this id below root (the first one found), or nullptr.
template <class W = QWidget>
W* control(const QWidget* root, int id) {
    return root->findChild<W*>(id_name(id));
}

}  // namespace tram::ui
