#include "convert/driver.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "catalogue/catalogue.h"
#include "convert/camera_source.h"
#include "convert/driver_texts.h"
#include "convert/engine/picture_size.h"
#include "convert/engine/fork_server.h"
#include "convert/engine/pool.h"
#include "convert/imaging_strips.h"
#include "convert/naming.h"
#include "convert/paths.h"
#include "convert/picture_pipeline.h"
#include "convert/sound_ops_route.h"
#include "convert/work_files.h"
#include "convert/target_check.h"
#include "convert/written_files.h"
#include "common/leftovers.h"
#include "tmgraph/tmgraph.h"
#include "settings/settings_store.h"

namespace tram {

namespace {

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

// What a target was before its job began: a worker that dies while writing it leaves
// a partial file, which goes; a file it never touched stays.
struct TargetStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;

    static TargetStamp of(const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return {};
        return {true, st.st_dev, st.st_ino, st.st_size,
                static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    bool operator==(const TargetStamp&) const = default;
};

std::string worker_beside_this_program() { return paths::join(paths::program_folder(), "tramorine-worker"); }

// How long a worker may say nothing about its file before it is taken to hang: the longest
// step a route runs without a word (one read or write of the imaging library, a delegate or
// child it starts; TRAMORINE_STEP_SECONDS, else 300 s), and a margin for the rest of the
// route around it.
std::chrono::milliseconds job_silence_limit() {
    const long long step = tmgraph::OperationSeconds();
    return std::chrono::seconds(step + std::max(2LL, step / 10));
}

// Running files the user stopped may finish within this; then they are ended.
constexpr std::chrono::milliseconds kStopGrace{500};

// A file whose worker reads and writes nothing for this long lets the lines of the files
// after it pass.
constexpr std::chrono::milliseconds kHoldBackLimit{2000};

// How long a worker may read and write nothing before it is taken to hang (the
// root.stallSeconds Setting, 0: one minute).
std::chrono::milliseconds job_stall_limit(const Settings& settings) {
    return std::chrono::seconds(settings.root.stallSeconds ? settings.root.stallSeconds : kStallSeconds);
}

// Bytes the running conversions may take together, from the physical memory: 2.5 GiB, or
// 40 % of a smaller machine. A file is handed out only while the estimates of the running
// ones and its own stay within it (engine/picture_size.h), or when nothing else runs: a
// picture bigger than the budget converts alone, never beside others, so a batch of huge
// pictures neither fails nor swaps.
unsigned long long memory_budget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    constexpr unsigned long long kMost = 2560ull << 20;
    if (pages <= 0 || size <= 0) return kMost;
    return std::min(kMost, static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size) * 2 / 5);
}

// What a file's route may write: its target, or a series named after the target or source.
WrittenFiles written_before(const BatchFile& file) {
    return WrittenFiles::before(file.target, {paths::base_name(file.target), paths::base_name(file.displaySource)});
}

class Batch {
public:
    Batch(BatchState& state, Settings& settings, BatchHost& host, const RouteTable& routes,
          const EngineConfig& config, std::string singleTargetName, std::string targetFolder)
        : state_(state), settings_(settings), host_(host), routes_(routes),
          singleTargetName_(std::move(singleTargetName)), targetFolder_(std::move(targetFolder)) {
        workerProgram_ = config.workerProgram;
        if (workerProgram_.empty() && &routes == &default_routes()) workerProgram_ = worker_beside_this_program();
        if (!workerProgram_.empty() && ::access(workerProgram_.c_str(), X_OK) != 0) workerProgram_.clear();
        jobs_ = jobs_meant(config.jobs >= 0 ? config.jobs : static_cast<int>(settings.root.jobs));
    }

    BatchResult run();

private:
    // One file's place in the outcomes, in selection order: decided here at once, or
    // filled when its worker reports.
    struct Slot {
        FileOutcome outcome;
        bool ready = false;
        std::optional<WorkFolder> work;   // the job's work folder, removed when it ends
        TargetStamp before;
        unsigned long long memory = 0;
        std::vector<engine::Event> questions;  // asked by its worker, answered in order
        std::chrono::steady_clock::time_point start;  // the file's turn
        WrittenFiles written;  // what was there before its route, to tell what it wrote
    };
    Slot& newSlot(FileOutcome outcome);

    bool startWorkFolder(int i);
    void recycle(std::optional<WorkFolder>& work);
    Step handOut(BatchFile& file);
    Step handOutAlone(BatchFile& file);
    Step runHere(BatchFile& file, const RouteRow& row);
    void service(int timeoutMs);
    void complete(int id, RouteOutcome outcome);
    void checkWritten(FileOutcome& outcome);
    void deliver();
    void answer(int id, Slot& slot);
    bool drain();
    void stopRunning();
    BatchResult stopped();
    void died(int id, const std::string& why);
    bool targetBeingWritten(const std::string& target) const;
    engine::Pool* pool();

    Step convertFile(int i);
    Step copyFaxSource(BatchFile& file);
    Step developCamera(BatchFile& file);
    Step textSource(BatchFile& file);
    Step nameTarget(BatchFile& file);
    Step mpegAudioTarget(BatchFile& file);
    Step existingTarget(BatchFile& file);
    void showProgress(const BatchFile& file);
    Step dispatch(BatchFile& file);
    std::string folderFor(const std::string& source) const;
    bool takenByThisBatch(const std::string& target) const {
        return named_.count(target) != 0 || written_.count(target) != 0;
    }

    void record(const BatchFile& file, FileStatus status, std::string reason = {});
    void notWritten(const BatchFile& file, std::string reason) {
        record(file, FileStatus::NotWritten, std::move(reason));
    }
    BatchResult finish(int result);

    BatchState& state_;
    Settings& settings_;
    BatchHost& host_;
    const RouteTable& routes_;
    std::optional<WorkFolder> work_;  // the current file's, until its job takes it
    std::string singleTargetName_;
    std::string targetFolder_;
    BatchResult result_;
    // Targets handed to a route by an earlier file of this batch: they count as existing
    // for the overwrite rule even before (or without) being written, so two sources that
    // name one target never replace each other silently.
    std::set<std::string> named_;
    // Every file this batch wrote: a later file never replaces one of them unasked.
    std::set<std::string> written_;

    // Work folders of files that ended, emptied, for the next files: one made and removed
    // per file costs more than a small file's conversion takes. They go with the batch.
    std::vector<WorkFolder> spare_;
    std::string workerProgram_;  // empty: convert here
    int jobs_ = 1;
    std::unique_ptr<engine::Pool> pool_;
    bool alone_ = false;           // pool_ is the one worker of a file that runs alone
    std::map<int, Slot> slots_;    // by id, which follows the selection order
    int nextSlot_ = 0;
    int latestJob_ = -1;           // the file most recently handed out
    int finished_ = 0;
    unsigned long long budget_ = memory_budget();
    unsigned long long memoryInUse_ = 0;
    KeyPress key_ = KeyPress::None;  // a key taken while waiting for the workers
    std::chrono::steady_clock::time_point fileStart_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastPaint_;
};



BatchResult Batch::run() {
    host_.createProgress(state_.selection.count() < 2 ? ProgressBars::One : ProgressBars::Two,
                         state_.selection.count());
    // The count is re-read before every file: routes that consume the selection set it.
    for (int i = 0; i < state_.selection.count(); ++i) {
        KeyPress key = key_ != KeyPress::None ? key_ : host_.pollKey();
        key_ = KeyPress::None;
        if (key != KeyPress::None) {
            key_ = key;
            return stopped();
        }
        if (!startWorkFolder(i)) continue;
        Step step = convertFile(i);
        recycle(work_);  // work files A to D and whatever else the route left behind
        if (step == Step::Stop || step == Step::EndBatch) result_.endedEarly = true;
        if (step == Step::Stop) return finish(0);
        if (step == Step::EndBatch) break;
        // A route empties the selection when the user declined to go on.
        if (state_.selection.count() == 0) result_.endedEarly = true;
        // In single-target mode the first file's route took the whole selection.
        if (step == Step::Go && state_.singleTarget) break;
    }
    if (!drain()) return stopped();
    state_.selection.paths.clear();
    state_.selection.treeRoots.clear();
    host_.selectionCleared();
    return finish(1);
}

// A key taken while the batch waited for its workers.
BatchResult Batch::stopped() {
    if (key_ == KeyPress::Escape) host_.closeProgress();
    key_ = KeyPress::None;
    result_.endedEarly = true;
    stopRunning();
    return finish(0);
}

BatchResult Batch::finish(int result) {
    if (!drain()) stopRunning();
    result_.result = result;
    std::vector<FileOutcome> listed;
    for (const auto& f : result_.files)
        if (in_summary(f)) listed.push_back(f);
    if (!listed.empty()) host_.summary(listed);
    return std::move(result_);
}

// Each file has a work folder of its own, so files converted at once never share a work
// file; it goes when the file's conversion ends.
bool Batch::startWorkFolder(int i) {
    std::string error;
    if (!spare_.empty()) {
        work_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        work_ = WorkFolder::create(&error);
    }
    if (!work_) {
        const std::string& path = state_.selection.paths[static_cast<size_t>(i)];
        Slot& slot = newSlot(FileOutcome{path, {}, FileStatus::NotWritten, error, {}, 0});
        slot.ready = true;
        deliver();
        return false;
    }
    state_.tempFolder = work_->path();
    state_.workA = paths::join(state_.tempFolder, "fl1.bmp");
    state_.workB = paths::join(state_.tempFolder, "fl2.bmp");
    state_.workC.clear();
    state_.workD.clear();
    return true;
}

// A file's work folder when the file has ended: emptied for a later file, or removed when
// something in it could not be removed.
void Batch::recycle(std::optional<WorkFolder>& work) {
    if (!work) return;
    if (work->clear()) spare_.push_back(std::move(*work));
    work.reset();
}

Batch::Slot& Batch::newSlot(FileOutcome outcome) {
    Slot& slot = slots_[nextSlot_++];
    slot.outcome = std::move(outcome);
    slot.start = fileStart_;
    return slot;
}

void Batch::record(const BatchFile& file, FileStatus status, std::string reason) {
    Slot& slot = newSlot(FileOutcome{file.displaySource, file.target, status, std::move(reason), {}, 0});
    if (status == FileStatus::Written && paths::is_file(file.target)) slot.outcome.written = {file.target};
    slot.outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - slot.start).count();
    slot.ready = true;
    deliver();
}

// Hands the ready outcomes to the host in selection order, and answers the questions of
// the first file still converting: questions come in selection order too.
// A file whose worker has read and written nothing for a while holds back no other file's
// line: the files after it that are done are told at once, out of turn.
void Batch::deliver() {
    bool first = true;
    for (auto it = slots_.begin(); it != slots_.end();) {
        Slot& slot = it->second;
        if (!slot.ready) {
            if (first) answer(it->first, slot);
            first = false;
            if (!pool_ || slot.questions.size() || pool_->quietFor(it->first) < kHoldBackLimit) return;
            ++it;
            continue;
        }
        host_.fileDone(slot.outcome);
        result_.files.push_back(std::move(slot.outcome));
        it = slots_.erase(it);
        ++finished_;
        if (ProgressDialog* p = host_.progress(); p && p->bars() == ProgressBars::Two)
            p->command(kCmdCountProgress, finished_);
    }
}

void Batch::answer(int id, Slot& slot) {
    for (const engine::Event& q : slot.questions) {
        if (q.kind == engine::Event::Kind::AskWmf) pool_->answerSize(id, host_.askWmfSize(q.natural));
        else if (q.kind == engine::Event::Kind::EmfSize) pool_->answerSize(id, host_.emfSize(q.natural));
        else pool_->answerMessage(id, host_.message(q.text, q.icon, q.buttons, q.owner));
    }
    slot.questions.clear();
}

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
    std::filesystem::copy_file(file.currentSource, copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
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
    dispatch(file);
    return Step::NextFile;
}

Step Batch::nameTarget(BatchFile& file) {
    if (file.sourceRoute == SourceRoute::Sound && file.sourceCode == source_code(FormatId::Mod)) {
        file.target = paths::join(file.targetFolder, paths::base_name(file.currentSource) + ".mid");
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
    if (file.sourceRoute == SourceRoute::Sound)
        file.target = sound_target_name(state_, file.currentSource, file.targetFolder);
    else
        file.target = image_target_name(
            state_, state_.singleTarget ? singleTargetName_ : file.currentSource, file.targetFolder);
    return Step::Go;
}

// MPEG audio is always decoded to WAV beside the other targets, without a compatibility test.
Step Batch::mpegAudioTarget(BatchFile& file) {
    // A compressed sound format chosen in the list is encoded from the MPEG audio directly.
    for (const Format& f : kFormats) {
        if (f.writer != TargetRoute::SoundCodec || f.item.empty() || state_.targetList.itemText != f.item) continue;
        file.target = paths::join(file.targetFolder, paths::base_name(file.displaySource) + "." + std::string(f.targetExt));
        state_.targetCode = f.targetCode;
        file.targetRoute = TargetRoute::SoundCodec;
        return Step::Go;
    }
    std::string wav = paths::join(file.targetFolder, paths::base_name(file.currentSource) + ".wav");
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
        file.target = free_target_name(file.target, [this](const std::string& name) {
            return target_exists(name) || takenByThisBatch(name);
        });
    // A new name can also be taken: ask again until the target is free or kept.
    while (settings_.root.askIfExists && (target_exists(file.target) || takenByThisBatch(file.target))) {
        ExistsChoice choice = host_.askIfExists(file.target, file.displaySource);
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
    if (file.targetFolder != targetFolder_) {
        std::error_code ec;
        std::filesystem::create_directories(file.targetFolder, ec);
        if (ec) {
            notWritten(file, "the folder " + file.targetFolder + " cannot be created: " + ec.message());
            return Step::NextFile;
        }
    }
    named_.insert(file.target);
    if (!workerProgram_.empty()) return runs_alone(state_, file) ? handOutAlone(file) : handOut(file);
    // Alone: after every file before it, here in this process. A key meanwhile leaves the
    // file unconverted; the loop stops the batch.
    if (!drain()) return Step::Go;
    return runHere(file, *row);
}

// A route that runs alone (it lists the target folder, takes the whole selection or keeps
// process-wide state) still runs in a worker, so that a codec that crashes there costs this
// file and not the batch: after every file before it, in a worker of its own that gets the
// batch's state as it is now, all the cores and all the memory, with nothing else running.
Step Batch::handOutAlone(BatchFile& file) {
    if (!drain()) return Step::Go;
    pool_.reset();
    alone_ = true;
    const Step step = handOut(file);
    // Stopped meanwhile: the loop ends the worker.
    if (!drain()) return Step::Go;
    pool_.reset();
    alone_ = false;
    return step;
}

Step Batch::runHere(BatchFile& file, const RouteRow& row) {
    WrittenFiles before = written_before(file);
    state_.seriesBase = file_series_base(state_, file);
    RouteOutcome outcome;
    begin_picture_file();
    try {
        outcome = row.run(state_, settings_, host_, file);
    } catch (const std::exception& e) {
        outcome = RouteOutcome::failed(std::string("the conversion failed: ") + e.what());
    } catch (...) {
        outcome = RouteOutcome::failed("the conversion failed");
    }
    outcome.actions = take_picture_notes();
    const int id = nextSlot_;
    newSlot(FileOutcome{file.displaySource, file.target, FileStatus::NotWritten, {}, {}, 0}).written =
        std::move(before);
    complete(id, std::move(outcome));
    return Step::Go;
}

// Files are converted at once in worker processes, not threads: SoX, HDF4 and libwmf keep
// process-wide state, the imaging library runs threads of its own, and a codec that
// crashes must cost one file, not the batch. Each worker (a copy of the fork server the
// host made at its start, else tramorine-worker; see engine/fork_server.h) gets the
// batch's Settings and state once, then one file at a time with the file's own work folder
// as state.tempFolder (work files A and B in it); it runs the same route function a
// one-process batch would and answers with the RouteOutcome. The imaging library's
// threads per worker are bounded so that workers x threads stay within the cores, and
// its memory so that the workers together stay within the budget.
engine::Pool* Batch::pool() {
    if (!pool_) {
        const int workers = alone_ ? 1 : std::max(1, std::min(jobs_, state_.selection.count()));
        engine::PoolConfig config;
        config.program = workerProgram_;
        config.workers = workers;
        // Workers x the imaging library's threads stay within the cores.
        config.imagingThreads = std::max(1, engine::usable_cores() / workers);
        config.imagingMemory = std::max(256ull << 20, budget_ / static_cast<unsigned>(workers));
        config.silence = job_silence_limit();
        config.stall = job_stall_limit(settings_);
        config.forkServer = engine::prestarted_fork_server(routes_);
        engine::JobBatch batch{settings_, state_, state_.session ? *state_.session : SessionOptions{}};
        batch.state.session = nullptr;
        pool_ = std::make_unique<engine::Pool>(config, encode(batch));
    }
    return pool_.get();
}

bool Batch::targetBeingWritten(const std::string& target) const {
    for (const auto& [id, slot] : slots_)
        if (!slot.ready && slot.outcome.target == target) return true;
    return false;
}

// Waits for a free worker (and, for a huge picture, for memory; for a target another file
// is still writing, for that file), then hands the file over. A key pressed meanwhile
// leaves the file unconverted.
Step Batch::handOut(BatchFile& file) {
    // One file at a time needs no bound: its header is not read for it.
    // A huge JPEG, PNG or TIFF to a target the band writers serve holds a few bands; through
    // the library, its whole pixel cache.
    const unsigned long long memory =
        jobs_ > 1 ? engine::conversion_memory(file.currentSource, strip_target(state_, settings_).has_value()) : 0;
    auto mustWait = [&] {
        if (!pool()->canStart() || targetBeingWritten(file.target)) return true;
        return pool_->running() > 0 && memoryInUse_ + memory > budget_;
    };
    while (mustWait()) {
        service(50);
        if (key_ != KeyPress::None || state_.selection.count() == 0) return Step::Go;
    }
    const int id = nextSlot_;
    Slot& slot = newSlot(FileOutcome{file.displaySource, file.target, FileStatus::NotWritten, {}, {}, 0});
    slot.before = TargetStamp::of(file.target);
    slot.written = written_before(file);
    slot.memory = memory;
    slot.work = std::move(work_);
    engine::Job job{id, file, state_.targetCode, slot.work->path()};
    std::string error;
    if (!pool_->start(job, &error)) {
        // No worker at all: this file and the rest are converted here.
        work_ = std::move(slot.work);
        slots_.erase(id);
        --nextSlot_;
        workerProgram_.clear();
        if (!drain()) return Step::Go;
        const RouteRow* row = routes_.find(file.targetRoute, file.sourceRoute);
        return runHere(file, *row);
    }
    memoryInUse_ += memory;
    latestJob_ = id;
    return Step::Go;
}

// Written means written: every file listed exists and reads back as its type. A target
// that does not is taken away (this route replaced it: no partial target is left) and the
// source is not written. A numbered file that does not is left alone, as it may be an
// older file the folder listing took for new (file times are coarse), and is not counted.
void Batch::checkWritten(FileOutcome& outcome) {
    std::string targetFault, seriesFaults;
    std::vector<std::string> sound;
    for (const std::string& path : outcome.written) {
        const std::string fault = target_fault(path);
        if (fault.empty()) {
            sound.push_back(path);
        } else if (path == outcome.target) {
            targetFault = paths::file_name(path) + ": " + fault;
            paths::remove_file(path);
        } else {
            seriesFaults += (seriesFaults.empty() ? "" : "; ") + paths::file_name(path) + ": " + fault;
        }
    }
    outcome.written = std::move(sound);
    if (!targetFault.empty() || outcome.written.empty()) {
        outcome.status = FileStatus::NotWritten;
        const std::string faults = targetFault.empty() ? seriesFaults : targetFault;
        outcome.reason = faults.empty() ? "the conversion wrote no target"
                                        : "the target does not read back (" + faults + ")";
        return;
    }
    if (!seriesFaults.empty())
        outcome.reason += (outcome.reason.empty() ? "" : "; ") + ("some files do not read back (" + seriesFaults + ")");
}

void Batch::complete(int id, RouteOutcome outcome) {
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    Slot& slot = it->second;
    // The target, or the numbered series the route wrote instead.
    slot.outcome.written = slot.written.after(written_);
    slot.outcome.actions = std::move(outcome.actions);
    slot.outcome.sound = outcome.sound;
    written_.insert(slot.outcome.written.begin(), slot.outcome.written.end());
    switch (outcome.status) {
    // A route may tell what it had to change or leave out (written with warnings).
    case RouteStatus::Written:
        slot.outcome.status = FileStatus::Written;
        slot.outcome.reason = outcome.reason;
        slot.outcome.dropped = outcome.dropped;
        checkWritten(slot.outcome);
        break;
    case RouteStatus::Skipped:
        slot.outcome.status = FileStatus::Skipped;
        slot.outcome.reason = outcome.reason;
        break;
    case RouteStatus::NotWritten:
        slot.outcome.status = FileStatus::NotWritten;
        slot.outcome.reason = outcome.reason.empty() ? "the conversion wrote no target" : outcome.reason;
        break;
    }
    // A file that failed or was skipped takes no name it did not write.
    if (slot.outcome.status != FileStatus::Written &&
        std::find(slot.outcome.written.begin(), slot.outcome.written.end(), slot.outcome.target) ==
            slot.outcome.written.end())
        named_.erase(slot.outcome.target);
    slot.outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - slot.start).count();
    slot.ready = true;
    recycle(slot.work);
    memoryInUse_ -= std::min(memoryInUse_, slot.memory);
    deliver();
}

// What the workers report: progress of the file most recently started, questions (kept
// for their turn), outcomes. Keeps the window painted and takes a key pressed meanwhile.
void Batch::service(int timeoutMs) {
    using Kind = engine::Event::Kind;
    std::vector<engine::Event> events = pool_ ? pool_->wait(timeoutMs) : std::vector<engine::Event>{};
    for (engine::Event& e : events) {
        ProgressDialog* p = e.job == latestJob_ ? host_.progress() : nullptr;
        switch (e.kind) {
        case Kind::FileBar: if (p) p->command(kCmdFileProgress, e.number); break;
        case Kind::BarRange: if (p) p->setFileBarRange(e.number); break;
        case Kind::Text: if (p) p->setText(e.number, e.text); break;
        case Kind::Ask:
        case Kind::AskWmf:
        case Kind::EmfSize:
            if (auto it = slots_.find(e.job); it != slots_.end()) it->second.questions.push_back(std::move(e));
            break;
        case Kind::Done:
            // The user declined to go on: no more files are handed out.
            if (e.done.selectionCount == 0) state_.selection.paths.clear();
            // A route that runs alone may take the files after its own (a fax's pages).
            else if (alone_ && e.done.selectionCount > 0 && e.done.selectionCount < state_.selection.count())
                state_.selection.paths.resize(static_cast<size_t>(e.done.selectionCount));
            if (!e.done.settings.empty()) settings_from_snapshot(e.done.settings, settings_);
            if (e.done.overridesSet) state_.overrides = e.done.overrides;
            complete(e.job, std::move(e.done.outcome));
            break;
        case Kind::Died:
            died(e.job, e.text);
            break;
        }
    }
    deliver();
    // The window stays painted and its keys arrive, some 20 times a second, not at every
    // report of a worker.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPaint_ >= std::chrono::milliseconds(50)) {
        lastPaint_ = now;
        if (ProgressDialog* p = host_.progress()) p->repaint();
    }
    if (key_ == KeyPress::None) key_ = host_.pollKey();
}

// A file whose worker died or was ended: no partial target stays, neither the target it
// began nor its hidden temporary file (whose owner is gone now); its work folder goes with
// its slot.
void Batch::died(int id, const std::string& why) {
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    const std::string& target = it->second.outcome.target;
    if (!(TargetStamp::of(target) == it->second.before)) paths::remove_file(target);
    const std::string folder = paths::folder_of(target);
    remove_dead_targets(folder);
    complete(id, RouteOutcome::failed(why));
}

// The user stopped the batch: files being converted may finish for a moment, then the rest
// are ended, so that the batch stops within a second whatever a file is doing.
void Batch::stopRunning() {
    const auto end = std::chrono::steady_clock::now() + kStopGrace;
    auto running = [this] {
        return std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return !s.second.ready; });
    };
    while (running() && std::chrono::steady_clock::now() < end) service(20);
    if (!pool_) return;
    for (const engine::Event& e : pool_->stop()) died(e.job, e.text);
}

// Until every file handed out has finished; false as soon as a key stops the batch (the
// files still running are then the caller's to stop).
bool Batch::drain() {
    while (std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return !s.second.ready; })) {
        if (key_ != KeyPress::None) return false;
        service(50);
    }
    return key_ == KeyPress::None;
}

}  // namespace

std::optional<int> parse_jobs(const std::string& text) {
    size_t at = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    if (at == std::string::npos) return std::nullopt;
    int n = 0;
    for (; at <= end; ++at) {
        if (text[at] < '0' || text[at] > '9') return std::nullopt;
        n = n * 10 + (text[at] - '0');
        if (n > kMostJobs) return std::nullopt;
    }
    return n;
}

std::string not_a_regular_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    const char* kind = S_ISFIFO(st.st_mode)  ? "a FIFO (named pipe)"
                       : S_ISCHR(st.st_mode) ? "a character device"
                       : S_ISBLK(st.st_mode) ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISDIR(st.st_mode)  ? "a folder"
                                              : "not a regular file";
    return std::string("it is ") + kind + ", not a file that can be read to its end";
}

int jobs_meant(int jobs) { return jobs > 0 ? std::min(jobs, kMostJobs) : engine::usable_cores(); }

BatchResult convert_batch(BatchState& state, Settings& settings, BatchHost& host,
                          const std::string& singleTargetName, const std::string& targetFolder,
                          const RouteTable& routes, const EngineConfig& config) {
    state.targetList = host.targetList();
    host.setBusy(true);
    BatchResult result;
    // Album loudness: one gain for every file, measured before the first.
    const SessionOptions* given = state.session;
    SessionOptions album;
    if (given && given->sound.loudness && given->sound.album && !given->sound.albumMeasured) {
        album = *given;
        measure_album(album.sound, state.selection.paths);
        state.session = &album;
    }
    {
        Batch batch(state, settings, host, routes, config, singleTargetName,
                    paths::collapse_separators(targetFolder));
        result = batch.run();
    }
    state.session = given;
    host.setBusy(false);
    // The work folders went with their files; their names must not outlive them.
    state.tempFolder.clear();
    state.workA.clear();
    state.workB.clear();
    state.workC.clear();
    state.workD.clear();
    return result;
}

}  // namespace tram
