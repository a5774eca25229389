#pragma once
// The installer's own texts, used exactly as the product shows them.
namespace tram::install::text {

inline constexpr const char* kMainTitle = "Tramorine - Install";
inline constexpr const char* kWizardTitle = "Tramorine - Install wizard";
inline constexpr const char* kFinishTitle = "Tramorine  -  Install          ";

inline constexpr const char* kWelcome =
    "Welcome to the installation wizard of Tramorine.\nThis will install Tramorine on your computer.";
inline constexpr const char* kCloseOthers = "Please close all other programs that are running.";
inline constexpr const char* kClickNextContinue = "Click Next to continue the installation or Cancel to exit.";
inline constexpr const char* kVersion = "TRAMORINE\n\nVERSION 1.62";

inline constexpr const char* kFolderCaption = "Install folder";
inline constexpr const char* kFolderDefaultText = "By default Tramorine will be installed under\n%s";
inline constexpr const char* kFolderBrowseText = "Click Browse to select another folder";
inline constexpr const char* kFolderGroup = "Destination folder";
inline constexpr const char* kBrowse = "Browse...";
inline constexpr const char* kBrowseTitle = "Select the install folder:";
inline constexpr const char* kNoFolder = "Please select the install folder";
inline constexpr const char* kCreateQuestion = "%s does not exist.\nDo you want to create it?";

inline constexpr const char* kOptionsCaption = "Install options";
inline constexpr const char* kOptionsNext = "Click on Next to continue install";
inline constexpr const char* kCreateGroup = "Create a group";
inline constexpr const char* kAddStartMenu = "Add to the Start menu";
inline constexpr const char* kDesktopShortcut = "Create a shortcut on the desktop";
inline constexpr const char* kStartMenuBrowseTitle = "Select the place of the shortcut in the menu Start:";

inline constexpr const char* kCopyCaption = "You are now ready to copy Tramorine on your disk.";
inline constexpr const char* kCopyNext = "Click Next to copy.";
inline constexpr const char* kCopyGroup = "Install";
inline constexpr const char* kInStartMenu = "Install in Start menu";
inline constexpr const char* kDesktopShortcutLine = "Create a shortcut on the desktop.";

inline constexpr const char* kFinished =
    "The installation of Tramorine is now finished.\nThe following icons have been created:";
inline constexpr const char* kDisplayReadMe = "Display read me";
inline constexpr const char* kLaunch = "Launch Tramorine";

inline constexpr const char* kFailed = "The installation of Tramorine has failed.\n\nPlease run install again.";
inline constexpr const char* kIgnore = "Ignore";
inline constexpr const char* kQuit = "Quit";

// CopyOne (string-table entries 30, 60 and 50).
inline constexpr const char* kCopyFrom = "Copy from: %s%s%s";
inline constexpr const char* kCopyTo = "To: %s/%s";
inline constexpr const char* kNotFound = "Install cannot copy %s%s%s...\n\nFile not found.";
inline constexpr const char* kCannotCreate =
    "The file %s%s%s cannot be created.\nPlease check that no other version of Tramorine runs and start Install again.";
inline constexpr const char* kNotCopied = "The file %s%s%s has not been copied.";

inline constexpr const char* kSecondFloppy =
    "Please insert the second floppy then click OK\n\nOR\n\nclick OK if you install from a CD or a zipped file.\n\n";
inline constexpr const char* kThirdFloppy =
    "Please insert the third floppy then click OK\n\nOR\n\nclick OK if you install from a CD or a zipped file.\n\n";
inline constexpr const char* kNoFontFolder = "Install cannot create the font folder.";

}  // namespace tram::install::text
