#pragma once
// Everything the batch needs from its surroundings: message boxes, the file-exists and
// single-target-name dialogs, the WMF size prompt, the ProgressDialog, the key poll
// between files and the TargetList. The window and tramorine-batch implement it; tests
// script it. The driver and the routes never touch a widget, only this interface.
// Every call is synchronous: a question returns its answer.
#include <optional>
#include <string>
#include <vector>

#include "companions/common/progress.h"
#include "convert/batch/batch_state.h"

namespace tram {

// Message boxes: the caption is always "Tramorine".
enum class BoxIcon { None, Information, Warning, Error, Question };
// SkipOrStop: a file of the batch cannot be read; Yes skips it and goes on, No stops the
// batch. A host may offer to skip all such files (it then answers Yes itself); to others
// it is YesNo.
enum class BoxButtons { Ok, OkCancel, YesNo, SkipOrStop };
enum class BoxAnswer { Ok, Cancel, Yes, No };
// Who owns a message box: the MainDialog, or the ProgressDialog when it exists (the
// imaging route's unreadable-input message).
enum class BoxOwner { Main, Progress };

// Control ids of the ProgressDialog that the driver and the routes write.
inline constexpr int kCtlProgressText = 233;      // current source, "Create %s...", frames
inline constexpr int kCtlProgressCaption = 1328;  // "Please wait a few seconds...", "%s : %d files"
inline constexpr int kCtlProgressFrame = 1165;    // decoded frame names (MPEG video)

enum class ProgressBars { One, Two };  // template 215, template 261

// The modeless progress window of a batch. command(kCmdFileProgress, percent) moves the
// current-file bar (1262); command(kCmdCountProgress, n) shows the text line (one bar) or
// "File # n / count selected" and moves the batch bar (two bars). Companions receive it
// as a ProgressWindow.
class ProgressDialog : public ProgressWindow {
public:
    virtual ProgressBars bars() const = 0;
    // The text of control 233, 1328 or 1165.
    virtual void setText(int control, const std::string& text) = 0;
    virtual std::string text(int control) const = 0;
    // Range of the current-file bar (frame loops count frames on it: 0..maximum).
    virtual void setFileBarRange(int maximum) = 0;
    virtual void repaint() = 0;
};

// The file-exists dialog (template 352).
// SkipIfNewer: keep a target whose modification time is later than its source's (it is
// skipped), write over an older one.
enum class ExistsAction { Erase, Next, Rename, Cancel, SkipIfNewer };
struct ExistsChoice {
    ExistsAction action = ExistsAction::Erase;
    std::string newName;  // Rename only: never empty (the dialog refuses an empty name)
};

struct WmfSize {
    int width = 100;
    int height = 100;
};

// What the key poll between files found.
enum class KeyPress { None, Escape, Other };

// What became of one selected file.
enum class FileStatus { Written, Skipped, NotWritten };
struct FileOutcome {
    FileOutcome(std::string source_ = {}, std::string target_ = {}, FileStatus status_ = FileStatus::NotWritten,
                std::string reason_ = {}, std::vector<std::string> written_ = {}, double seconds_ = 0)
        : source(std::move(source_)), target(std::move(target_)), status(status_), reason(std::move(reason_)),
          written(std::move(written_)), seconds(seconds_) {}
    std::string source;  // the SelectionList entry as selected
    std::string target;  // the target path (may be empty when none was named)
    FileStatus status = FileStatus::NotWritten;
    std::string reason;  // NotWritten and Skipped: why, in the user's words
    // The files written for it, by name: the target, or the numbered series a page,
    // frame or picture route wrote instead; empty when none was.
    std::vector<std::string> written;
    // How long the file took, from its turn to its outcome (questions included).
    double seconds = 0;
    // What the picture operations did to it, one line per step.
    std::vector<std::string> actions{};
    SoundLevels sound{};  // what the loudness step measured, when it ran
    // The source's tag fields the written target could not hold ("cover" ...).
    std::vector<std::string> dropped{};
    // The quality (and size) a size target chose for it; quality 0: none.
    SizedTarget sized{};
};

// What a report line names as written: the target, or "first ... last (N files)".
std::string written_text(const FileOutcome& outcome);

class BatchHost {
public:
    virtual ~BatchHost() = default;

    virtual BoxAnswer message(const std::string& text, BoxIcon icon, BoxButtons buttons,
                              BoxOwner owner = BoxOwner::Main) = 0;
    void tell(const std::string& text, BoxIcon icon) { message(text, icon, BoxButtons::Ok); }

    // The file-exists dialog for target; Cancel ends the batch.
    virtual ExistsChoice askIfExists(const std::string& target) = 0;
    // The same, naming the source whose conversion would write over it (hosts that show
    // it override this one).
    virtual ExistsChoice askIfExists(const std::string& target, const std::string& source) {
        (void)source;
        return askIfExists(target);
    }
    // The single-target-name dialog (template 263), used by the Convert command before
    // the batch; nullopt on Cancel, otherwise a non-empty name.
    virtual std::optional<std::string> askSingleTargetName() = 0;
    // The WMF size prompt (template 340), starting from the metafile's own size; nullopt
    // on Cancel (the file is skipped).
    virtual std::optional<WmfSize> askWmfSize(const WmfSize& natural) = 0;
    // The size an enhanced metafile is drawn at: its own, unless the host sets one.
    virtual WmfSize emfSize(const WmfSize& natural) { return natural; }

    // Creates the ProgressDialog (replacing any other); count is the SelectionList count
    // (range of the batch bar). The host owns it until closeProgress().
    virtual ProgressDialog& createProgress(ProgressBars bars, int count) = 0;
    // The open ProgressDialog, or nullptr.
    virtual ProgressDialog* progress() = 0;
    // Closes and destroys the ProgressDialog, if one is open.
    virtual void closeProgress() = 0;

    // Takes one pending key press addressed to the ProgressDialog, if any.
    virtual KeyPress pollKey() = 0;

    // What the TargetList shows and has selected; read once at the start of a batch.
    virtual TargetListState targetList() const = 0;

    // The wait cursor during a batch.
    virtual void setBusy(bool) {}
    // The batch ran to its end: the SelectionList is empty, clear its list box (1152).
    virtual void selectionCleared() {}
    // The MainDialog should repaint (the film route closes the ProgressDialog first).
    virtual void repaintMain() {}

    // Called once per file that reached a decision, in order.
    virtual void fileDone(const FileOutcome&) {}
    // Called once at the end of a batch in which at least one file was not written or
    // was written with warnings, with those files only, in order.
    virtual void summary(const std::vector<FileOutcome>& files) = 0;
};

// Whether a file belongs in the summary: not written, or written with warnings.
inline bool in_summary(const FileOutcome& o) {
    return o.status == FileStatus::NotWritten || (o.status == FileStatus::Written && !o.reason.empty());
}

// The summary of a batch: the files not written, then those written with warnings, each
// under its heading, one line per file (source and reason).
struct SummarySection {
    const char* heading;
    std::vector<std::string> lines;
};
std::vector<SummarySection> summary_sections(const std::vector<FileOutcome>& files);
// The same as the text of one message, a heading before each part.
std::string summary_text(const std::vector<FileOutcome>& files);

}  // namespace tram
