#pragma once
// The worker processes of one batch. Each worker is a copy of a fork server (fork_server.h)
// or a tramorine-worker process started with an argument list (never a shell), joined to
// the batch by a socket pair. A worker
// receives the batch once, then converts one file at a time; a file it was converting when
// it died (a crash in a codec) is reported as an Event of its own, and the next file gets a
// fresh worker; so does a file whose worker falls silent for longer than the limit (it is
// killed). Workers end when the pool is destroyed.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "convert/engine/job.h"

namespace tram::engine {

struct PoolConfig {
    std::string program;     // the worker program
    int workers = 1;         // at most this many at once
    int imagingThreads = 1;  // the imaging library's own threads in each worker
    // The imaging library's memory and map limits per worker, in bytes (0: its own).
    unsigned long long imagingMemory = 0;
    // A worker that reports nothing about its file for longer than this (not counting the
    // time it waits for an answer) is taken to hang: it is killed with its process group
    // and its file reported as Died. Zero: no limit.
    std::chrono::milliseconds silence{0};
    // A worker that (with whatever it started) reads and writes nothing
    // for longer than this, not counting the time it waits for an answer, hangs as well:
    // a loop in a delegate, a stopped process. Zero: no limit.
    std::chrono::milliseconds stall{0};
    // A server to take every worker from (prestarted_fork_server); -1: workers are started
    // as programs, and with several, a fork server of the program beside the first.
    int forkServer = -1;
};

struct Event {
    enum class Kind { FileBar, Text, BarRange, Ask, AskWmf, EmfSize, Done, Died } kind;
    int job = 0;
    int number = 0;    // FileBar, BarRange: the value; Text: the control
    WmfSize natural;   // AskWmf, EmfSize: the metafile's own size
    std::string text;  // Text; Ask: the question; Died: how the worker ended
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    BoxOwner owner = BoxOwner::Main;
    JobDone done;  // Done
};

class Pool {
public:
    Pool(PoolConfig config, std::string batchFrame);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // A file can be handed out now (a worker is idle, or another may be started).
    bool canStart() const;
    int running() const;
    // Hands the job to an idle worker, starting one when needed. false with *error when no
    // worker can be started.
    bool start(const Job& job, std::string* error);
    // Waits up to timeoutMs for what the workers report.
    std::vector<Event> wait(int timeoutMs);
    // Ends every worker that is still converting (with its process group): one Died event
    // each, the text saying the batch was stopped.
    std::vector<Event> stop();
    // Answers the question a job's worker is waiting on.
    void answerMessage(int job, BoxAnswer answer);
    void answerSize(int job, const std::optional<WmfSize>& size);
    // How long the worker of a running job has read and written nothing (zero when it is
    // waiting for an answer, or the job is not running).
    std::chrono::milliseconds quietFor(int job) const;

private:
    struct Worker;
    Worker* spawn(std::string* error);
    pid_t startProgram(const char* mode, int socket, std::string* error);
    void startForkServer(std::string* error);
    int forkWorkers(int count);
    Event end(Worker& w, std::string why);
    void reply(int job, const std::string& frame);
    void sampleActivity();
    std::chrono::steady_clock::time_point sampled_{};

    PoolConfig config_;
    std::string batchFrame_;
    std::vector<std::unique_ptr<Worker>> workers_;
    struct {
        pid_t pid = -1;
        int fd = -1;
        bool failed = false;
    } forks_;  // the fork server, started with the first of several workers
};

// The number of processors this process may run on.
int usable_cores();

}  // namespace tram::engine
