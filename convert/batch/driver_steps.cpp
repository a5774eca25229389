// The steps of one file before its conversion: the source's pre-steps (FIFOs refused, a
// fax copied, a camera picture developed), the target's name and the questions.
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "catalogue/catalogue.h"
#include "convert/routes/camera_source.h"
#include "convert/batch/driver_batch.h"
#include "convert/batch/driver_texts.h"
#include "convert/batch/name_pattern.h"
#include "convert/batch/naming.h"
#include "convert/engine/paths.h"

namespace tram::driver {

namespace {

bool begins_with_ci(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

// A target that is there in any form but a folder: the overwrite question applies.
bool target_exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Whether target was modified after source.
bool newer_than(const std::string& target, const std::string& source) {
    struct stat t {
    }, s{};
    if (::stat(target.c_str(), &t) != 0 || ::stat(source.c_str(), &s) != 0) return false;
    if (t.st_mtim.tv_sec != s.st_mtim.tv_sec) return t.st_mtim.tv_sec > s.st_mtim.tv_sec;
    return t.st_mtim.tv_nsec > s.st_mtim.tv_nsec;
}

bool is_windows_logo(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == 'B' && head[1] == 'M';
}

}  // namespace

Step Batch::convertFile(int i) {
    fileStart_ = std::chrono::steady_clock::now();
    state_.multiFrameCount = 1;
    BatchFile file;
    file.index = i;
    file.currentSource = file.displaySource = state_.selection.paths[static_cast<size_t>(i)];
    file.targetFolder = folderFor(file.displaySource);
    file.singleTargetName = singleTargetName_;
    // Reading a FIFO or a device waits on its writer, or never ends: it is refused before
    // anything opens it.
    if (std::string why = not_a_regular_file(file.currentSource); !why.empty()) {
        notWritten(file, why);
        return Step::NextFile;
    }

    state_.documentTitle = document_title(state_, file);
    file.sourceRoute = classify_source(file.currentSource, state_.targetList.index);
    file.sourceCode = state_.sourceCode = source_format_code(file.currentSource);

    if (file.sourceCode == source_code(FormatId::Fax301) && copyFaxSource(file) != Step::Go) return Step::NextFile;
    if (developCamera(file) != Step::Go) return Step::NextFile;

    if (file.sourceRoute == SourceRoute::Text) {
        if (state_.targetCode == target_code(FormatId::TextMac)) return textSource(file);
        file.sourceRoute = SourceRoute::Imaging;  // the imaging library renders the text
    }

    if (Step s = nameTarget(file); s != Step::Go) return s;
    if (file.sourceRoute == SourceRoute::MpegAudio) {
        if (Step s = mpegAudioTarget(file); s != Step::Go) return s;
        if (Step s = patternName(file); s != Step::Go) return s;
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
    if (Step s = patternName(file); s != Step::Go) return s;
    if (Step s = existingTarget(file); s != Step::Go) return s;
    showProgress(file);

    if (file.sourceCode == source_code(FormatId::Sys) && !is_windows_logo(file.currentSource)) {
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
    std::string copy = work_->path() + paths::base_name(file.currentSource) + ".fax";
    std::error_code ec;
    std::filesystem::copy_file(file.currentSource, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        notWritten(file, "it cannot be copied to " + copy + ": " + ec.message());
        return Step::NextFile;
    }
    file.currentSource = copy;
    return Step::Go;
}

// A camera picture goes on as the PPM it is developed to, in the work folder; messages keep
// naming the file as selected.
Step Batch::developCamera(BatchFile& file) {
    const std::string ppm = work_->path() + paths::base_name(file.currentSource) + ".ppm";
    CameraStep step = camera_source(file.sourceCode, file.currentSource, ppm);
    if (step.kind == CameraStep::Kind::Refused) {
        notWritten(file, step.reason);
        return Step::NextFile;
    }
    if (step.kind == CameraStep::Kind::Developed) {
        file.currentSource = ppm;
        file.sourceRoute = classify_source(ppm, state_.targetList.index);
        file.sourceCode = state_.sourceCode = source_format_code(ppm);
    }
    return Step::Go;
}

// Text sources while the TargetList holds the text targets: Tmtext or the refusal.
Step Batch::textSource(BatchFile& file) {
    file.target = text_target_name(state_, file.currentSource, file.targetFolder, &file.textCode);
    file.targetRoute = classify_target(file.target, file.sourceCode, state_.targetCode);
    if (!is_convertible(file.sourceRoute, file.targetRoute)) {
        host_.tell(cannot_convert_text(file.displaySource, file.target), BoxIcon::Error);
        notWritten(file, "cannot be converted to " + file.target);
        return Step::NextFile;
    }
    if (patternName(file) != Step::Go) return Step::NextFile;
    dispatch(file);
    return Step::NextFile;
}

Step Batch::nameTarget(BatchFile& file) {
    if (file.sourceRoute == SourceRoute::Sound && file.sourceCode == source_code(FormatId::Mod)) {
        file.target = paths::join(file.targetFolder, paths::base_name(file.currentSource) + ".mid");
        if (!begins_with_ci(state_.targetList.itemText, "mid")) {
            BoxAnswer a = host_.message(fill_text(kModQuestionText, file.currentSource, file.target), BoxIcon::Error,
                                        BoxButtons::YesNo);
            if (a != BoxAnswer::Yes) {
                record(file, FileStatus::Skipped, "the user chose not to convert it to MIDI");
                return Step::EndBatch;
            }
        }
        return Step::Go;
    }
    if (file.sourceRoute == SourceRoute::Sound)
        file.target = sound_target_name(state_, file.currentSource, file.targetFolder);
    else
        file.target =
            image_target_name(state_, state_.singleTarget ? singleTargetName_ : file.currentSource, file.targetFolder);
    return Step::Go;
}

// The run's naming pattern names the target in place of the source's name (not the one
// target of a whole selection, which the user named).
Step Batch::patternName(BatchFile& file) {
    const std::string pattern = state_.session ? state_.session->namePattern : std::string();
    if (pattern.empty() || state_.singleTarget) return Step::Go;
    PatternedName named = patterned_target(pattern, file.target, file.targetFolder, file.displaySource,
                                           file.index + state_.session->firstNumber - 1);
    if (!named.error.empty()) {
        notWritten(file, named.error);
        return Step::NextFile;
    }
    file.target = named.relative;
    return Step::Go;
}

// MPEG audio is always decoded to WAV beside the other targets, without a compatibility test.
Step Batch::mpegAudioTarget(BatchFile& file) {
    // A compressed sound format chosen in the list is encoded from the MPEG audio directly.
    for (const Format& f : kFormats) {
        if (f.writer != TargetRoute::SoundCodec || f.item.empty() || state_.targetList.itemText != f.item) continue;
        file.target =
            paths::join(file.targetFolder, paths::base_name(file.displaySource) + "." + std::string(f.targetExt));
        state_.targetCode = f.targetCode;
        file.targetRoute = TargetRoute::SoundCodec;
        return Step::Go;
    }
    std::string wav = paths::join(file.targetFolder, paths::base_name(file.currentSource) + ".wav");
    if (!begins_with_ci(state_.targetList.itemText, "wav")) {
        file.target = wav;
        BoxAnswer a = host_.message(fill_text(kMpegAudioQuestionText, file.currentSource, file.target), BoxIcon::Error,
                                    BoxButtons::YesNo);
        if (a != BoxAnswer::Yes) {
            record(file, FileStatus::Skipped, "the user chose not to convert it to WAV");
            return Step::EndBatch;
        }
    }
    // What the decoding route writes, whatever the naming rule gave.
    file.target = paths::join(file.targetFolder, paths::base_name(file.displaySource) + ".wav");
    file.targetRoute = classify_target(file.target, file.sourceCode, state_.targetCode);
    return Step::Go;
}

// With keepFolders, a file selected from a folder tree keeps its folder below the tree in
// the target folder ("SRC/a/x.png" from the tree "SRC": "TARGET/a/x.jpg"). A folder that
// would lie outside the target folder is never used.
std::string Batch::folderFor(const std::string& source) const {
    if (!settings_.root.keepFolders) return targetFolder_;
    auto tree = state_.selection.treeRoots.find(source);
    if (tree == state_.selection.treeRoots.end()) return targetFolder_;
    const std::string below = paths::relative_folder(tree->second, paths::folder_of(source));
    return below.empty() ? targetFolder_ : paths::join(targetFolder_, below);
}

Step Batch::existingTarget(BatchFile& file) {
    // A target an earlier file is still converting to: whether that file writes it decides
    // whether the name is taken (a file that fails leaves its name free).
    while (targetBeingWritten(file.target)) {
        if (key_ != KeyPress::None) return Step::NextFile;
        service(50);
    }
    // A file this batch wrote (or is writing) is never replaced unasked: without the
    // question the target takes a free name ("x (2).jpg").
    if (!settings_.root.askIfExists && takenByThisBatch(file.target))
        file.target = free_target_name(
            file.target, [this](const std::string& name) { return target_exists(name) || takenByThisBatch(name); });
    // A new name can also be taken: ask again until the target is free or kept.
    while (settings_.root.askIfExists && (target_exists(file.target) || takenByThisBatch(file.target))) {
        ExistsChoice choice = host_.askIfExists(file.target, file.displaySource);
        switch (choice.action) {
            case ExistsAction::Erase:
                return Step::Go;
            case ExistsAction::SkipIfNewer:
                if (!newer_than(file.target, file.displaySource)) return Step::Go;
                record(file, FileStatus::Skipped, "the target is newer than the source");
                return Step::NextFile;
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

// The file most recently started; the count of the two-bar dialog moves as files finish.
void Batch::showProgress(const BatchFile& file) {
    if (ProgressDialog* p = host_.progress()) {
        if (p->bars() == ProgressBars::One) p->command(kCmdCountProgress, file.index + 1);
        p->setText(kCtlProgressText, file.currentSource);
        // Files handed out quickly one after another: the name is painted with the next
        // repaint rather than once per file.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPaint_ >= std::chrono::milliseconds(50)) {
            lastPaint_ = now;
            p->repaint();
        }
    }
}

}  // namespace tram::driver
