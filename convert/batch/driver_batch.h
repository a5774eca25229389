#pragma once
// The batch driver's own parts, shared by its units: the loop and the outcomes
// (driver.cpp), the steps of one file before its conversion (driver_steps.cpp: the
// source's pre-steps, naming and the questions) and the conversions at once
// (driver_pool.cpp). Not for use outside the driver.
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/batch/driver.h"
#include "convert/engine/pool.h"
#include "convert/engine/work_files.h"
#include "convert/batch/written_files.h"

namespace tram::driver {

// What the loop does after a step.
enum class Step { Go, NextFile, EndBatch, Stop };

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

// tramorine-worker beside this program.
std::string worker_beside_this_program();

// A file whose worker reads and writes nothing for this long lets the lines of the files
// after it pass.
constexpr std::chrono::milliseconds kHoldBackLimit{2000};

// Bytes the running conversions may take together (driver_pool.cpp).
unsigned long long memory_budget();

class Batch {
public:
    Batch(BatchState& state, Settings& settings, BatchHost& host, const RouteTable& routes, const EngineConfig& config,
          std::string singleTargetName, std::string targetFolder)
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
        std::optional<WorkFolder> work;  // the job's work folder, removed when it ends
        TargetStamp before;
        unsigned long long memory = 0;
        std::vector<engine::Event> questions;         // asked by its worker, answered in order
        std::chrono::steady_clock::time_point start;  // the file's turn
        WrittenFiles written;                         // what was there before its route, to tell what it wrote
    };
    Slot& newSlot(FileOutcome outcome);

    bool startWorkFolder(int i);
    void recycle(std::optional<WorkFolder>& work);
    Step handOut(BatchFile& file);
    Step handOutAlone(BatchFile& file);
    Step runHere(BatchFile& file, const RouteRow& row);
    void service(int timeoutMs);
    void complete(int id, RouteOutcome outcome, const SizedTarget& sized = {});
    void checkWritten(FileOutcome& outcome);
    void overSizeTarget(FileOutcome& outcome) const;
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
    Step patternName(BatchFile& file);
    Step existingTarget(BatchFile& file);
    void showProgress(const BatchFile& file);
    Step dispatch(BatchFile& file);
    std::string folderFor(const std::string& source) const;
    bool takenByThisBatch(const std::string& target) const {
        return named_.count(target) != 0 || written_.count(target) != 0 || state_.earlierTargets.count(target) != 0;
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
    bool alone_ = false;         // pool_ is the one worker of a file that runs alone
    std::map<int, Slot> slots_;  // by id, which follows the selection order
    int nextSlot_ = 0;
    int latestJob_ = -1;  // the file most recently handed out
    int finished_ = 0;
    unsigned long long budget_ = memory_budget();
    unsigned long long memoryInUse_ = 0;
    KeyPress key_ = KeyPress::None;  // a key taken while waiting for the workers
    std::chrono::steady_clock::time_point fileStart_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastPaint_;
};

}  // namespace tram::driver
