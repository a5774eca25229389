// Conversions at once: each file handed to a worker process (or run here when there is
// none), its questions answered in turn, what it wrote checked, and a stop that ends them.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "catalogue/formats.h"
#include "convert/batch/driver_batch.h"
#include "convert/batch/driver_texts.h"
#include "convert/engine/fork_server.h"
#include "convert/engine/picture_size.h"
#include "convert/routes/imaging_pdf.h"
#include "convert/routes/imaging_reduce.h"
#include "convert/routes/imaging_strips.h"
#include "convert/routes/route_modern.h"
#include "convert/batch/naming.h"
#include "convert/engine/paths.h"
#include "convert/routes/picture_pipeline.h"
#include "convert/batch/size_target.h"
#include "convert/batch/target_check.h"
#include "common/leftovers.h"
#include "tmgraph/tmgraph.h"
#include "settings/settings_store.h"

namespace tram::driver {

namespace {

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

// How long a worker may read and write nothing before it is taken to hang (the
// root.stallSeconds Setting, 0: one minute).
std::chrono::milliseconds job_stall_limit(const Settings& settings) {
    return std::chrono::seconds(settings.root.stallSeconds ? settings.root.stallSeconds : kStallSeconds);
}

// What a file's route may write: its target, or a series named after the target or source.
WrittenFiles written_before(const BatchFile& file) {
    return WrittenFiles::before(file.target, {paths::base_name(file.target), paths::base_name(file.displaySource)});
}

}  // namespace

std::string worker_beside_this_program() { return paths::join(paths::program_folder(), "tramorine-worker"); }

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
    // A folder below the target folder (kept from the source's tree, or made by a naming
    // pattern) is made as needed.
    if (const std::string folder = paths::folder_of(file.target);
        paths::collapse_separators(folder + "/") != paths::collapse_separators(targetFolder_ + "/")) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            notWritten(file, "the folder " + folder + " cannot be created: " + ec.message());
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
    state_.sized = {};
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
    complete(id, std::move(outcome), state_.sized);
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
    // A size target decodes the whole picture, band writers or not.
    const bool bands = (strip_target(state_, settings_).has_value() || pdf_holds_bands(state_)) &&
                       !(state_.session && state_.session->maxBytes > 0);
    unsigned long long memory = jobs_ > 1 ? engine::conversion_memory(file.currentSource, bands) : 0;
    // A photo decoded straight for a target of today's formats holds less than the library would.
    if (jobs_ > 1)
        if (const std::optional<uint64_t> modern = modern_target_memory(state_, settings_, file)) memory = *modern;
    // libjxl's encoder holds about 50 bytes a pixel (5.3 GB measured for 108 Mpixel), three
    // times the general estimate.
    if (jobs_ > 1 && file.targetRoute == TargetRoute::Modern && state_.targetCode == target_code(FormatId::Jxl))
        memory *= 3;
    // A huge picture with a first resize or crop holds a few bands and the smaller picture.
    if (jobs_ > 1)
        if (const std::optional<uint64_t> reduced = reduced_picture_memory(state_, settings_, file.currentSource))
            memory = engine::conversion_memory(file.currentSource, true) + *reduced;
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
        outcome.reason =
            faults.empty() ? "the conversion wrote no target" : "the target does not read back (" + faults + ")";
        return;
    }
    if (!seriesFaults.empty())
        outcome.reason += (outcome.reason.empty() ? "" : "; ") + ("some files do not read back (" + seriesFaults + ")");
}

// A size target the target's writer could not take (it has no quality): said, not hidden.
void Batch::overSizeTarget(FileOutcome& outcome) const {
    const int most = state_.session ? state_.session->maxBytes : 0;
    if (most <= 0 || outcome.status != FileStatus::Written || outcome.sized.quality > 0) return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(outcome.target, ec);
    if (ec || size <= static_cast<std::uintmax_t>(most)) return;
    outcome.reason += std::string(outcome.reason.empty() ? "" : "; ") + "it is " + std::to_string(size) +
                      " bytes, over the size target of " + size_text(most) +
                      ": the size target applies to JPEG targets only";
}

void Batch::complete(int id, RouteOutcome outcome, const SizedTarget& sized) {
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    Slot& slot = it->second;
    // The target, or the numbered series the route wrote instead.
    slot.outcome.written = slot.written.after(written_);
    slot.outcome.actions = std::move(outcome.actions);
    slot.outcome.sound = outcome.sound;
    slot.outcome.dropped = outcome.dropped;
    slot.outcome.sized = sized;
    written_.insert(slot.outcome.written.begin(), slot.outcome.written.end());
    switch (outcome.status) {
        // A route may tell what it had to change or leave out (written with warnings).
        case RouteStatus::Written:
            slot.outcome.status = FileStatus::Written;
            slot.outcome.reason = outcome.reason;
            checkWritten(slot.outcome);
            overSizeTarget(slot.outcome);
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
            case Kind::FileBar:
                if (p) p->command(kCmdFileProgress, e.number);
                break;
            case Kind::BarRange:
                if (p) p->setFileBarRange(e.number);
                break;
            case Kind::Text:
                if (p) p->setText(e.number, e.text);
                break;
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
                complete(e.job, std::move(e.done.outcome), e.done.sized);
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

}  // namespace tram::driver
