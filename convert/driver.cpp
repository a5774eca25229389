#include "convert/driver.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "catalogue/catalogue.h"
#include "convert/driver_texts.h"
#include "convert/naming.h"
#include "convert/paths.h"
#include "convert/work_files.h"

namespace tram {

bool BatchResult::allWritten() const {
    for (const auto& f : files)
        if (f.status == FileStatus::NotWritten) return false;
    return true;
}

namespace {

inline constexpr FormatCode kFaxCopyCode = 193;   // ".301"
inline constexpr FormatCode kModCode = 9;
inline constexpr FormatCode kWindowsLogoCode = 156;
inline constexpr SourceRoute kTextSource = 11;
inline constexpr SourceRoute kSoundSource = 8;
inline constexpr SourceRoute kMpegAudioSource = 12;
inline constexpr SourceRoute kImagingSource = 1;

// What the loop does after a step.
enum class Step { Go, NextFile, EndBatch, Stop };

bool begins_with_ci(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

// A target that is there in any form but a folder: the overwrite question applies.
bool target_exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A path the file system cannot take: longer than PATH_MAX, or a name longer than NAME_MAX.
bool too_long_for_the_system(const std::string& path) {
    if (path.size() >= PATH_MAX) return true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start > NAME_MAX) return true;
        start = end + 1;
    }
    return false;
}

bool is_windows_logo(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == 'B' && head[1] == 'M';
}

// The target format as the user chose it, for messages.
std::string target_format_name(const BatchState& state, const std::string& target) {
    if (!state.targetList.itemText.empty()) return state.targetList.itemText;
    return paths::extension_of(target);
}

class Batch {
public:
    Batch(BatchState& state, Settings& settings, BatchHost& host, const RouteTable& routes,
          const WorkFolder& work, std::string singleTargetName, std::string targetFolder)
        : state_(state), settings_(settings), host_(host), routes_(routes), work_(work),
          singleTargetName_(std::move(singleTargetName)), targetFolder_(std::move(targetFolder)) {}

    BatchResult run();

private:
    Step convertFile(int i);
    Step copyFaxSource(BatchFile& file);
    Step textSource(BatchFile& file);
    Step nameTarget(BatchFile& file);
    Step mpegAudioTarget(BatchFile& file);
    Step existingTarget(BatchFile& file);
    void showProgress(const BatchFile& file);
    Step dispatch(BatchFile& file);

    void record(const BatchFile& file, FileStatus status, std::string reason = {});
    void notWritten(const BatchFile& file, std::string reason) {
        record(file, FileStatus::NotWritten, std::move(reason));
    }
    BatchResult finish(int result);

    BatchState& state_;
    Settings& settings_;
    BatchHost& host_;
    const RouteTable& routes_;
    const WorkFolder& work_;
    std::string singleTargetName_;
    std::string targetFolder_;
    BatchResult result_;
    // Targets handed to a route by an earlier file of this batch: they count as existing
    // for the overwrite rule even before (or without) being written, so two sources that
    // name one target never replace each other silently.
    std::set<std::string> named_;
    std::chrono::steady_clock::time_point fileStart_ = std::chrono::steady_clock::now();
};

BatchResult Batch::run() {
    host_.createProgress(state_.selection.count() < 2 ? ProgressBars::One : ProgressBars::Two,
                         state_.selection.count());
    // The count is re-read before every file: routes that consume the selection set it.
    for (int i = 0; i < state_.selection.count(); ++i) {
        KeyPress key = host_.pollKey();
        if (key != KeyPress::None) {
            if (key == KeyPress::Escape) host_.closeProgress();
            result_.endedEarly = true;
            return finish(0);
        }
        Step step = convertFile(i);
        work_.clear();  // work files A to D and whatever else the route left behind
        if (step == Step::Stop || step == Step::EndBatch) result_.endedEarly = true;
        if (step == Step::Stop) return finish(0);
        if (step == Step::EndBatch) break;
        // A route empties the selection when the user declined to go on.
        if (state_.selection.count() == 0) result_.endedEarly = true;
        // In single-target mode the first file's route took the whole selection.
        if (step == Step::Go && state_.singleTarget) break;
    }
    state_.selection.paths.clear();
    host_.selectionCleared();
    return finish(1);
}

BatchResult Batch::finish(int result) {
    result_.result = result;
    std::vector<FileOutcome> failed;
    for (const auto& f : result_.files)
        if (f.status == FileStatus::NotWritten) failed.push_back(f);
    if (!failed.empty()) host_.summary(failed);
    return std::move(result_);
}

void Batch::record(const BatchFile& file, FileStatus status, std::string reason) {
    FileOutcome outcome{file.displaySource, file.target, status, std::move(reason), {}, 0};
    if (status == FileStatus::Written && paths::is_file(file.target)) outcome.written = {file.target};
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fileStart_).count();
    host_.fileDone(outcome);
    result_.files.push_back(std::move(outcome));
}

Step Batch::convertFile(int i) {
    fileStart_ = std::chrono::steady_clock::now();
    state_.multiFrameCount = 1;
    BatchFile file;
    file.index = i;
    file.currentSource = file.displaySource = state_.selection.paths[static_cast<size_t>(i)];
    file.targetFolder = targetFolder_;
    file.singleTargetName = singleTargetName_;

    state_.documentTitle = paths::base_name(state_.singleTarget ? singleTargetName_ : file.displaySource);
    file.sourceRoute = classify_source(file.currentSource, state_.targetList.index);
    file.sourceCode = state_.sourceCode = source_format_code(file.currentSource);

    if (file.sourceCode == kFaxCopyCode && copyFaxSource(file) != Step::Go) return Step::NextFile;

    if (file.sourceRoute == kTextSource) {
        if (state_.targetCode == kTextTargetsCode) return textSource(file);
        file.sourceRoute = kImagingSource;  // the imaging library renders the text
    }

    if (Step s = nameTarget(file); s != Step::Go) return s;
    if (file.sourceRoute == kMpegAudioSource) {
        if (Step s = mpegAudioTarget(file); s != Step::Go) return s;
        // No compatibility test here; but the WAV it writes over may be the user's, so the
        // overwrite question applies as on every other route.
        if (Step s = existingTarget(file); s != Step::Go) return s;
        showProgress(file);
        return dispatch(file);
    }

    file.targetRoute = classify_target(file.target, file.sourceCode, state_.targetCode);
    if (!is_convertible(file.sourceRoute, file.targetRoute)) {
        host_.tell(cannot_convert_text(file.displaySource, file.target), BoxIcon::Error);
        notWritten(file, "cannot be converted to " + file.target);
        return Step::NextFile;
    }
    if (Step s = existingTarget(file); s != Step::Go) return s;
    showProgress(file);

    if (file.sourceCode == kWindowsLogoCode && !is_windows_logo(file.currentSource)) {
        host_.tell(fill_text(kNotWindowsLogoText, file.currentSource), BoxIcon::Error);
        notWritten(file, "it is not a real Windows logo (it does not begin with \"BM\")");
        return Step::Stop;
    }
    return dispatch(file);
}

// A ".301" fax is read under the name ".fax". The copy goes to the work folder: beside the
// source it could overwrite a ".fax" of the user's, or fail on a read-only folder. Messages
// keep naming the file as selected.
Step Batch::copyFaxSource(BatchFile& file) {
    std::string copy = work_.path() + paths::base_name(file.currentSource) + ".fax";
    std::error_code ec;
    std::filesystem::copy_file(file.currentSource, copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        notWritten(file, "it cannot be copied to " + copy + ": " + ec.message());
        return Step::NextFile;
    }
    file.currentSource = copy;
    return Step::Go;
}

// Text sources while the TargetList holds the text targets: Tmtext or the refusal.
Step Batch::textSource(BatchFile& file) {
    file.target = text_target_name(state_, file.currentSource, targetFolder_, &file.textCode);
    file.targetRoute = classify_target(file.target, file.sourceCode, state_.targetCode);
    if (!is_convertible(file.sourceRoute, file.targetRoute)) {
        host_.tell(cannot_convert_text(file.displaySource, file.target), BoxIcon::Error);
        notWritten(file, "cannot be converted to " + file.target);
        return Step::NextFile;
    }
    dispatch(file);
    return Step::NextFile;
}

Step Batch::nameTarget(BatchFile& file) {
    if (file.sourceRoute == kSoundSource && file.sourceCode == kModCode) {
        file.target = paths::join(targetFolder_, paths::base_name(file.currentSource) + ".mid");
        if (!begins_with_ci(state_.targetList.itemText, "mid")) {
            BoxAnswer a = host_.message(fill_text(kModQuestionText, file.currentSource, file.target),
                                        BoxIcon::Error, BoxButtons::YesNo);
            if (a != BoxAnswer::Yes) {
                record(file, FileStatus::Skipped, "the user chose not to convert it to MIDI");
                return Step::EndBatch;
            }
        }
        return Step::Go;
    }
    if (file.sourceRoute == kSoundSource)
        file.target = sound_target_name(state_, file.currentSource, targetFolder_);
    else
        file.target = image_target_name(
            state_, state_.singleTarget ? singleTargetName_ : file.currentSource, targetFolder_);
    return Step::Go;
}

// MPEG audio is always decoded to WAV beside the other targets, without a compatibility test.
Step Batch::mpegAudioTarget(BatchFile& file) {
    std::string wav = paths::join(targetFolder_, paths::base_name(file.currentSource) + ".wav");
    if (!begins_with_ci(state_.targetList.itemText, "wav")) {
        file.target = wav;
        BoxAnswer a = host_.message(fill_text(kMpegAudioQuestionText, file.currentSource, file.target),
                                    BoxIcon::Error, BoxButtons::YesNo);
        if (a != BoxAnswer::Yes) {
            record(file, FileStatus::Skipped, "the user chose not to convert it to WAV");
            return Step::EndBatch;
        }
    }
    // What the decoding route writes, whatever the naming rule gave.
    file.target = paths::join(targetFolder_, paths::base_name(file.displaySource) + ".wav");
    file.targetRoute = classify_target(file.target, file.sourceCode, state_.targetCode);
    return Step::Go;
}

Step Batch::existingTarget(BatchFile& file) {
    // A new name can also be taken: ask again until the target is free or kept.
    while (settings_.root.askIfExists && (target_exists(file.target) || named_.count(file.target))) {
        ExistsChoice choice = host_.askIfExists(file.target);
        switch (choice.action) {
        case ExistsAction::Erase:
            return Step::Go;
        case ExistsAction::Next:
            record(file, FileStatus::Skipped, "the target exists and was kept");
            return Step::NextFile;
        case ExistsAction::Cancel:
            record(file, FileStatus::Skipped, "the batch was cancelled");
            return Step::EndBatch;
        case ExistsAction::Rename: {
            paths::PathParts old = paths::split(file.target);
            file.target = paths::join(old.folder, choice.newName + old.extension);
            break;
        }
        }
    }
    return Step::Go;
}

void Batch::showProgress(const BatchFile& file) {
    if (ProgressDialog* p = host_.progress()) {
        p->command(kCmdCountProgress, file.index + 1);
        p->setText(kCtlProgressText, file.currentSource);
        p->repaint();
    }
}

Step Batch::dispatch(BatchFile& file) {
    const RouteRow* row = routes_.find(file.targetRoute, file.sourceRoute);
    if (file.target.empty()) {
        notWritten(file, "no target format is selected");
        return Step::NextFile;
    }
    if (too_long_for_the_system(file.target)) {
        notWritten(file, "the target name is too long for the file system");
        return Step::NextFile;
    }
    if (!row) {
        notWritten(file, no_route_reason(file.sourceRoute, file.target));
        return Step::NextFile;
    }
    if (!row->run) {
        std::string text = route_not_built_text(file.displaySource,
                                                target_format_name(state_, file.target), row->name);
        host_.tell(text, BoxIcon::Error);
        notWritten(file, "the conversion to " + target_format_name(state_, file.target) +
                             " through " + row->name + " is not available yet");
        return Step::NextFile;
    }
    named_.insert(file.target);
    RouteOutcome outcome;
    try {
        outcome = row->run(state_, settings_, host_, file);
    } catch (const std::exception& e) {
        outcome = RouteOutcome::failed(std::string("the conversion failed: ") + e.what());
    } catch (...) {
        outcome = RouteOutcome::failed("the conversion failed");
    }
    switch (outcome.status) {
    // A route may tell what it had to change or leave out (written with warnings).
    case RouteStatus::Written: record(file, FileStatus::Written, outcome.reason); break;
    case RouteStatus::Skipped: record(file, FileStatus::Skipped, outcome.reason); break;
    case RouteStatus::NotWritten:
        notWritten(file, outcome.reason.empty() ? "the conversion wrote no target" : outcome.reason);
        break;
    }
    return Step::Go;
}

}  // namespace

BatchResult convert_batch(BatchState& state, Settings& settings, BatchHost& host,
                          const std::string& singleTargetName, const std::string& targetFolder,
                          const RouteTable& routes) {
    std::string error;
    std::optional<WorkFolder> work = WorkFolder::create(&error);
    if (!work) {
        host.tell(error, BoxIcon::Error);
        return {};
    }
    state.tempFolder = work->path();
    state.workA = state.tempFolder + "fl1.bmp";
    state.workB = state.tempFolder + "fl2.bmp";
    state.workC.clear();
    state.workD.clear();
    state.targetList = host.targetList();

    host.setBusy(true);
    Batch batch(state, settings, host, routes, *work, singleTargetName,
                paths::collapse_separators(targetFolder));
    BatchResult result = batch.run();
    host.setBusy(false);
    // The folder goes with the batch; its names must not outlive it.
    state.tempFolder.clear();
    state.workA.clear();
    state.workB.clear();
    state.workC.clear();
    state.workD.clear();
    return result;
}

}  // namespace tram
