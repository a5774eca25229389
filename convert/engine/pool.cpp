#include "convert/engine/pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "convert/engine/fork_server.h"
#include "convert/engine/wire.h"

extern char** environ;

namespace tram::engine {

struct Pool::Worker {
    pid_t pid = -1;
    int fd = -1;
    int job = -1;  // the job being converted, -1 when idle
    bool dead = false;
    std::chrono::steady_clock::time_point heard;    // its last report (or its job's start)
    bool asking = false;                            // waiting for the answer to a question: not silent by its own doing
    unsigned long long io = 0;                      // bytes its process group has read and written, as last seen
    std::chrono::steady_clock::time_point active;   // when that count last moved
    std::chrono::steady_clock::time_point started;  // its job's start

    ~Worker() {
        if (fd >= 0) ::close(fd);
        if (pid > 0 && !dead) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

int usable_cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// How a worker ended, in the user's words.
std::string ending_of(int status) {
    if (WIFSIGNALED(status))
        return "the conversion stopped unexpectedly (" + std::string(strsignal(WTERMSIG(status))) + ")";
    if (WIFEXITED(status))
        return "the conversion stopped unexpectedly (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "the conversion stopped unexpectedly";
}

// What a worker's environment sets: the imaging library's threads and memory bounded.
std::vector<std::pair<std::string, std::string>> worker_settings(const PoolConfig& config) {
    const std::string threads = std::to_string(std::max(1, config.imagingThreads));
    std::vector<std::pair<std::string, std::string>> set = {
        {"MAGICK_THREAD_LIMIT", threads},
        {"OMP_NUM_THREADS", threads},
    };
    if (config.imagingMemory) {
        set.push_back({"MAGICK_MEMORY_LIMIT", std::to_string(config.imagingMemory)});
        set.push_back({"MAGICK_MAP_LIMIT", std::to_string(config.imagingMemory * 2)});
    }
    return set;
}

// The environment of a worker program: ours, with its settings.
std::vector<std::string> worker_environment(const PoolConfig& config) {
    const auto set = worker_settings(config);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        bool replaced = false;
        for (const auto& [name, value] : set) replaced |= std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        if (!replaced) env.emplace_back(*e);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

// Bytes read and written (rchar + wchar) by each worker and everything below it (the
// delegates it runs sit in process groups of their own), from /proc.
std::vector<unsigned long long> tree_io(const std::vector<pid_t>& workers) {
    struct Process {
        pid_t parent = 0;
        bool stopped = false;
    };
    std::unordered_map<pid_t, Process> table;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int fd = ::open(("/proc/" + name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n <= 0) continue;
        buffer[n] = 0;
        const char* close = std::strrchr(buffer, ')');
        char state = 0;
        int parent = 0;
        if (!close || std::sscanf(close + 1, " %c %d", &state, &parent) != 2) continue;
        table[static_cast<pid_t>(std::atoi(name.c_str()))] = {static_cast<pid_t>(parent), state == 'T' || state == 't'};
    }
    std::vector<unsigned long long> sums(workers.size(), 0);
    for (const auto& [pid, process] : table) {
        // The worker this process belongs to, if any.
        pid_t at = pid;
        size_t which = workers.size();
        for (int depth = 0; depth < 64 && at > 1 && which == workers.size(); ++depth) {
            const auto found = std::find(workers.begin(), workers.end(), at);
            if (found != workers.end()) which = static_cast<size_t>(found - workers.begin());
            const auto up = table.find(at);
            if (up == table.end()) break;
            at = up->second.parent;
        }
        // A stopped process counts nothing, whatever it did before.
        if (which == workers.size() || process.stopped) continue;
        FILE* io = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "re");
        if (!io) continue;
        char line[128];
        unsigned long long value = 0;
        while (std::fgets(line, sizeof line, io))
            if (std::sscanf(line, "rchar: %llu", &value) == 1 || std::sscanf(line, "wchar: %llu", &value) == 1)
                sums[which] += value;
        std::fclose(io);
    }
    return sums;
}

std::string current_folder() {
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    return ec ? std::string() : folder;
}

}  // namespace

Pool::Pool(PoolConfig config, std::string batchFrame)
    : config_(std::move(config)), batchFrame_(std::move(batchFrame)) {}

namespace {

// Waits for processes that were told to end, up to a second together; one still there
// then is killed with its process group.
void reap(std::vector<pid_t> pids) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (pid_t pid : pids) {
        while (::waitpid(pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace

// Closing its socket ends an idle worker: all are told at once. A large process takes
// milliseconds to be gone, and nothing of the batch depends on it any more: the batch goes
// on while a thread of its own waits for them.
Pool::~Pool() {
    if (forks_.fd >= 0) ::close(forks_.fd);
    std::vector<pid_t> ending;
    for (auto& w : workers_) {
        ::close(w->fd);
        w->fd = -1;
        if (!w->dead) ending.push_back(w->pid);
        w->dead = true;
    }
    if (forks_.pid > 0) {
        ::kill(-forks_.pid, SIGKILL);
        ending.push_back(forks_.pid);
    }
    if (ending.empty()) return;
    try {
        std::thread(reap, ending).detach();
    } catch (const std::system_error&) {
        reap(std::move(ending));
    }
}

int Pool::running() const {
    int n = 0;
    for (const auto& w : workers_) n += w->job >= 0;
    return n;
}

bool Pool::canStart() const { return running() < config_.workers; }

// Starts the worker program with an argument list: "--serve" (a worker) or "--forks" (the
// process that starts further workers), its socket as descriptor 3; -1 with *error.
pid_t Pool::startProgram(const char* mode, int socket, std::string* error) {
    // Its end becomes its descriptor 3; everything else of ours stays closed.
    constexpr int kChildFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto itself would keep close-on-exec: move it out of the way first.
    int moved = -1;
    if (socket == kChildFd) socket = moved = ::fcntl(socket, F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_adddup2(&actions, socket, kChildFd);
    // Library chatter of a worker goes to standard error, never between the batch's lines;
    // nothing it runs reads the batch's terminal.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A process group of its own: a worker stopped for a hung file is ended with whatever
    // it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::string fdText = std::to_string(kChildFd);
    std::vector<char*> argv{const_cast<char*>(config_.program.c_str()), const_cast<char*>(mode),
                            const_cast<char*>(fdText.c_str()), nullptr};
    std::vector<std::string> env = worker_environment(config_);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, config_.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (moved >= 0) ::close(moved);
    if (rc != 0) {
        *error = "no worker can be started (" + config_.program + "): " + std::strerror(rc);
        return -1;
    }
    return pid;
}

// The fork server: tramorine-worker --forks, started beside the first of several workers.
void Pool::startForkServer(std::string* error) {
    int fds[2];
    forks_.failed = true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    forks_.pid = startProgram("--forks", fds[1], error);
    ::close(fds[1]);
    if (forks_.pid < 0) {
        ::close(fds[0]);
        return;
    }
    forks_.fd = fds[0];
    forks_.failed = false;
}

// Workers from a fork server, up to count at once: the shared one when the pool has it,
// else the pool's own. Returns how many joined the pool; a server that made none is not
// asked again.
int Pool::forkWorkers(int count) {
    const bool shared = config_.forkServer >= 0;
    const int server = shared ? config_.forkServer : forks_.fd;
    if (server < 0) return 0;
    std::vector<int> ours, theirs;
    for (int i = 0; i < std::clamp(count, 1, kMostWorkersAtOnce); ++i) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) break;
        ours.push_back(fds[0]);
        theirs.push_back(fds[1]);
    }
    const bool asked = !theirs.empty() && request_workers(server, theirs, {worker_settings(config_), current_folder()});
    for (int fd : theirs) ::close(fd);
    int made = 0;
    // A server still loading its program may take a while; one that hangs does not hold
    // the batch for ever: ten seconds for all the workers of the request together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int fd : ours) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const pid_t pid = asked ? read_hello(fd, std::max(0, static_cast<int>(left.count()))) : -1;
        if (pid > 0 && !wire::send_frame(fd, batchFrame_)) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        } else if (pid > 0) {
            auto worker = std::make_unique<Worker>();
            worker->pid = pid;
            worker->fd = fd;
            workers_.push_back(std::move(worker));
            ++made;
            continue;
        }
        ::close(fd);
    }
    if (made == 0 && shared) {
        forget_prestarted_fork_server();
        config_.forkServer = -1;
    } else if (made == 0) {
        ::close(forks_.fd);
        forks_.fd = -1;
        forks_.failed = true;
    }
    return made;
}

Pool::Worker* Pool::spawn(std::string* error) {
    // Every worker from the shared fork server, where the host made one, as many at once
    // as the pool may hold: the first file waits for one copy, not for the program to
    // load. Else, with several workers, the first is started as a program and beside it a
    // fork server of the program for the others. One worker alone, or where the servers
    // fail, is started as a program.
    int live = 0;
    for (const auto& w : workers_) live += !w->dead;
    const int wanted = std::max(1, config_.workers - live);
    const size_t before = workers_.size();
    if (config_.forkServer >= 0 && forkWorkers(wanted) > 0) return workers_[before].get();
    if (config_.workers > 1) {
        if (forks_.fd >= 0) {
            if (forkWorkers(wanted) > 0) return workers_[before].get();
        } else if (!forks_.failed) {
            startForkServer(error);
        }
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        *error = std::string("no worker can be started: ") + std::strerror(errno);
        return nullptr;
    }
    const pid_t pid = startProgram("--serve", fds[1], error);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return nullptr;
    }
    auto worker = std::make_unique<Worker>();
    worker->pid = pid;
    worker->fd = fds[0];
    if (!wire::send_frame(worker->fd, batchFrame_)) {
        *error = "the worker " + config_.program + " did not start";
        return nullptr;
    }
    workers_.push_back(std::move(worker));
    return workers_.back().get();
}

// Takes a worker out of the pool, killed with its process group (whatever it started there
// goes with it; a worker that died already keeps its own ending), and waited for; its job,
// if any, becomes a Died event. why: the reason given, else how the worker ended.
Event Pool::end(Worker& w, std::string why) {
    int status = 0;
    ::kill(-w.pid, SIGKILL);
    ::waitpid(w.pid, &status, 0);
    w.dead = true;
    Event died{};
    died.kind = Event::Kind::Died;
    died.job = w.job;
    died.text = why.empty() ? ending_of(status) : std::move(why);
    w.job = -1;
    return died;
}

std::vector<Event> Pool::stop() {
    std::vector<Event> events;
    for (auto& w : workers_)
        if (!w->dead && w->job >= 0) events.push_back(end(*w, "the batch was stopped while it was converted"));
    std::erase_if(workers_, [](const std::unique_ptr<Worker>& w) { return w->dead; });
    return events;
}

bool Pool::start(const Job& job, std::string* error) {
    Worker* idle = nullptr;
    for (auto& w : workers_)
        if (w->job < 0 && !w->dead) idle = w.get();
    if (!idle) idle = spawn(error);
    if (!idle) return false;
    if (!wire::send_frame(idle->fd, encode(job))) {
        // It died while idle: try once more with a fresh one.
        idle->dead = true;
        ::waitpid(idle->pid, nullptr, 0);
        idle = spawn(error);
        if (!idle || !wire::send_frame(idle->fd, encode(job))) return false;
    }
    idle->job = job.id;
    idle->heard = idle->active = idle->started = std::chrono::steady_clock::now();
    idle->asking = false;
    idle->io = 0;
    return true;
}

std::vector<Event> Pool::wait(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    std::vector<Event> events;
    std::vector<pollfd> fds;
    std::vector<Worker*> polled;
    const auto now = Clock::now();
    for (auto& w : workers_) {
        if (w->dead || w->job < 0) continue;
        fds.push_back({w->fd, POLLIN, 0});
        polled.push_back(w.get());
        // Wake up when the first silent worker reaches the limit.
        if (config_.silence.count() > 0 && !w->asking) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(w->heard + config_.silence - now);
            timeoutMs = std::clamp(static_cast<int>(left.count()) + 1, 0, timeoutMs);
        }
    }
    if (fds.empty()) {
        if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return events;
    }
    // The stall limit is judged at least once a second.
    if (config_.stall.count() > 0) timeoutMs = std::min(timeoutMs, 1000);
    ::poll(fds.data(), fds.size(), timeoutMs);
    sampleActivity();
    for (size_t i = 0; i < fds.size(); ++i) {
        Worker& w = *polled[i];
        if (!fds[i].revents) {
            if (config_.silence.count() > 0 && !w.asking && Clock::now() - w.heard > config_.silence) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(config_.silence).count();
                events.push_back(end(
                    w, "the conversion reported nothing for " + std::to_string(seconds) + " seconds and was stopped"));
            } else if (config_.stall.count() > 0 && !w.asking && Clock::now() - w.active > config_.stall) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(config_.stall).count();
                events.push_back(end(w, "the conversion read and wrote nothing for " + std::to_string(seconds) +
                                            " seconds and was stopped"));
            }
            continue;
        }
        std::string frame;
        if (!wire::receive_frame(w.fd, frame)) {
            events.push_back(end(w, {}));
            continue;
        }
        w.heard = Clock::now();
        wire::Reader r(frame);
        Event e{};
        e.kind = Event::Kind::Done;
        e.job = w.job;
        switch (static_cast<Msg>(r.u8())) {
            case Msg::FileBar:
                e.kind = Event::Kind::FileBar;
                e.number = r.i32();
                break;
            case Msg::BarRange:
                e.kind = Event::Kind::BarRange;
                e.number = r.i32();
                break;
            case Msg::Text:
                e.kind = Event::Kind::Text;
                e.number = r.i32();
                e.text = r.str();
                break;
            case Msg::Ask:
                e.kind = Event::Kind::Ask;
                e.text = r.str();
                e.icon = static_cast<BoxIcon>(r.i32());
                e.buttons = static_cast<BoxButtons>(r.i32());
                e.owner = static_cast<BoxOwner>(r.i32());
                w.asking = true;
                break;
            case Msg::AskWmf:
            case Msg::EmfSize:
                e.kind = static_cast<Msg>(frame[0]) == Msg::AskWmf ? Event::Kind::AskWmf : Event::Kind::EmfSize;
                e.natural.width = r.i32();
                e.natural.height = r.i32();
                w.asking = true;
                break;
            case Msg::Done:
                if (!decode(frame, e.done)) e.done.outcome = RouteOutcome::failed("the worker's report was damaged");
                w.job = -1;
                break;
            default:
                e.done.outcome = RouteOutcome::failed("the worker's report was damaged");
                w.job = -1;
                break;
        }
        events.push_back(std::move(e));
    }
    // Dead workers go; their processes are waited for already.
    std::erase_if(workers_, [](const std::unique_ptr<Worker>& w) { return w->dead; });
    return events;
}

// Reads the I/O counts of the running workers' process groups, at most twice a second.
void Pool::sampleActivity() {
    const auto now = std::chrono::steady_clock::now();
    if (now - sampled_ < std::chrono::milliseconds(500)) return;
    sampled_ = now;
    std::vector<pid_t> groups;
    std::vector<Worker*> running;
    // A job younger than a second is neither stalled nor holding back others (its start
    // counts as activity): the walk over every process of the system waits for one older.
    for (auto& w : workers_)
        if (!w->dead && w->job >= 0 && now - w->started >= std::chrono::seconds(1)) {
            groups.push_back(w->pid);
            running.push_back(w.get());
        }
    if (groups.empty()) return;
    const std::vector<unsigned long long> io = tree_io(groups);
    for (size_t i = 0; i < running.size(); ++i) {
        Worker& w = *running[i];
        if (io[i] != w.io || w.asking) w.active = now;
        w.io = io[i];
    }
}

std::chrono::milliseconds Pool::quietFor(int job) const {
    for (const auto& w : workers_)
        if (w->job == job && !w->dead && !w->asking)
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - w->active);
    return std::chrono::milliseconds(0);
}

void Pool::reply(int job, const std::string& frame) {
    for (auto& w : workers_) {
        if (w->job != job || w->dead) continue;
        wire::send_frame(w->fd, frame);
        w->asking = false;
        w->heard = w->active = std::chrono::steady_clock::now();
    }
}

void Pool::answerMessage(int job, BoxAnswer answer) {
    reply(job, wire::Writer(static_cast<uint8_t>(Msg::Answer)).i32(static_cast<int>(answer)).bytes());
}

void Pool::answerSize(int job, const std::optional<WmfSize>& size) {
    wire::Writer w(static_cast<uint8_t>(Msg::Answer));
    w.i32(size ? 1 : 0).i32(size ? size->width : 0).i32(size ? size->height : 0);
    reply(job, w.bytes());
}

}  // namespace tram::engine
