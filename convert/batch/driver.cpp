#include "convert/batch/driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "convert/batch/driver_batch.h"
#include "convert/engine/pool.h"
#include "convert/engine/paths.h"
#include "convert/routes/sound_ops_route.h"

namespace tram {

namespace driver {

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
        if (q.kind == engine::Event::Kind::AskWmf)
            pool_->answerSize(id, host_.askWmfSize(q.natural));
        else if (q.kind == engine::Event::Kind::EmfSize)
            pool_->answerSize(id, host_.emfSize(q.natural));
        else
            pool_->answerMessage(id, host_.message(q.text, q.icon, q.buttons, q.owner));
    }
    slot.questions.clear();
}

}  // namespace driver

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
    const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO (named pipe)"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISDIR(st.st_mode)  ? "a folder"
                                              : "not a regular file";
    return std::string("it is ") + kind + ", not a file that can be read to its end";
}

int jobs_meant(int jobs) { return jobs > 0 ? std::min(jobs, kMostJobs) : engine::usable_cores(); }

BatchResult convert_batch(BatchState& state, Settings& settings, BatchHost& host, const std::string& singleTargetName,
                          const std::string& targetFolder, const RouteTable& routes, const EngineConfig& config) {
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
        driver::Batch batch(state, settings, host, routes, config, singleTargetName,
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
