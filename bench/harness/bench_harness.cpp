#include "bench/harness/bench_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace tram::bench {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Resident memory of root and every process below it, from /proc.
long long tree_rss_kib(pid_t root) {
    std::map<pid_t, std::pair<pid_t, long long>> procs;  // pid -> (parent, rss pages)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        std::vector<std::string> f;
        while (fields >> field) f.push_back(field);
        if (f.size() < 22) continue;  // f[0] is the state, f[1] the parent, f[21] the rss
        procs[std::stoi(name)] = {std::stoi(f[1]), std::stoll(f[21])};
    }
    long long pages = 0;
    for (const auto& [pid, info] : procs) {
        for (pid_t p = pid; p > 1;) {
            if (p == root) {
                pages += info.second;
                break;
            }
            auto up = procs.find(p);
            if (up == procs.end()) break;
            p = up->second.first;
        }
    }
    return pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::string tail_of(const std::string& path, std::size_t keep) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > keep ? text.substr(text.size() - keep) : text;
}

}  // namespace

double median_of(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int usable_cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

ProgramFigures run_program(const std::vector<std::string>& argv, int timeoutSeconds, bool sampleMemory) {
    ProgramFigures r;
    const char* tmp = std::getenv("TMPDIR");
    std::string errPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-err-XXXXXX";
    const int errFd = ::mkstemp(errPath.data());
    if (errFd < 0) return r;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);  // its own group, so that a timeout stops its children too
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(errFd, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(errFd);
    if (pid < 0) {
        std::filesystem::remove(errPath);
        return r;
    }
    ::setpgid(pid, pid);
    // Woken by the child's end (a pidfd), not by polling, so that short programs are not
    // rounded up to a sleep interval; memory sampling wakes every 20 ms as well.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    int wstatus = 0;
    bool timedOut = false, reaped = false;
    while (!reaped) {
        if (sampleMemory) r.peakTreeKiB = std::max(r.peakTreeKiB, tree_rss_kib(pid));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        int wait = static_cast<int>(std::min<long long>(left, sampleMemory || pidfd < 0 ? 20 : 1000));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            if (::poll(&p, 1, wait) > 0) break;
        } else if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
            reaped = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (timedOut) ::kill(-pid, SIGKILL);
    if (!reaped) ::waitpid(pid, &wstatus, 0);
    r.seconds = since(start);
    if (pidfd >= 0) ::close(pidfd);
    if (!timedOut && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    r.err = tail_of(errPath, 2000);
    if (timedOut) r.err += "\n(stopped after " + std::to_string(timeoutSeconds) + " s)";
    std::filesystem::remove(errPath);
    return r;
}

double timed_program(const std::vector<std::string>& argv, int timeoutSeconds) {
    const ProgramFigures r = run_program(argv, timeoutSeconds);
    if (r.status == 0) return r.seconds;
    std::fprintf(stderr, "%s failed (status %d):\n%s\n", argv.empty() ? "?" : argv[0].c_str(), r.status, r.err.c_str());
    return -1;
}

double timed(const std::function<bool()>& work) {
    const auto start = Clock::now();
    return work() ? since(start) : -1;
}

bool have_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

Bench::Bench(std::string title, int argc, char** argv, int passes, int warmups)
    : title_(std::move(title)), passes_(passes), warmups_(warmups) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--passes" || a == "--warmups") && i + 1 < argc) {
            const int n = std::atoi(argv[++i]);
            (a == "--passes" ? passes_ : warmups_) = n;
        } else {
            rest_.push_back(a);
        }
    }
    passes_ = std::max(passes_, 1);
    warmups_ = std::max(warmups_, 0);
    std::printf("%s\n", title_.c_str());
    std::printf("cores: %d usable (%u online)\n", usable_cores(), std::thread::hardware_concurrency());
    std::fflush(stdout);
}

void Bench::add(std::string name, std::function<double()> run, std::function<void()> prepare, std::string unit) {
    contenders_.push_back({std::move(name), std::move(unit), std::move(run), std::move(prepare), {}});
}

bool Bench::measure() {
    std::printf("%d warm-up round(s), then %d pass(es); contenders alternate, a different one first each round\n",
                warmups_, passes_);
    const std::size_t n = contenders_.size();
    for (int round = 0; round < warmups_ + passes_; ++round) {
        const bool warm = round < warmups_;
        std::string line =
            warm ? "warm-up " + std::to_string(round + 1) + ":" : "pass " + std::to_string(round - warmups_ + 1) + ":";
        std::vector<std::string> parts(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % n;
            Contender& c = contenders_[i];
            if (c.prepare) c.prepare();
            const double figure = c.run();
            if (figure < 0) {
                std::printf("%s %s failed\n", line.c_str(), c.name.c_str());
                fail(c.name + " failed");
                return false;
            }
            if (!warm) c.figures.push_back(figure);
            char buf[160];
            std::snprintf(buf, sizeof buf, " %s %.3f %s", c.name.c_str(), figure, c.unit.c_str());
            parts[i] = buf;
        }
        for (const auto& p : parts) line += p;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    std::printf("median:");
    for (const auto& c : contenders_) std::printf("  %s %.3f %s", c.name.c_str(), median_of(c.figures), c.unit.c_str());
    std::printf("\n");
    return true;
}

const Bench::Contender* Bench::find(const std::string& name) const {
    for (const auto& c : contenders_)
        if (c.name == name) return &c;
    return nullptr;
}

double Bench::median(const std::string& name) const {
    const Contender* c = find(name);
    return c ? median_of(c->figures) : -1;
}

bool Bench::verdict(const std::string& line, bool met) {
    std::printf("%s: %s\n", line.c_str(), met ? "goal met" : "goal missed");
    std::fflush(stdout);
    if (!met && exit_ == kGoalsMet) exit_ = kGoalMissed;
    return met;
}

bool Bench::ratio_at_most(const std::string& a, const std::string& b, double limit, const std::string& note) {
    const double x = median(a), y = median(b);
    if (x < 0 || y <= 0) {
        fail("no figures for " + a + " / " + b);
        return false;
    }
    char buf[400];
    std::snprintf(buf, sizeof buf, "%s / %s: %.3f (goal at most %.3f%s%s)", a.c_str(), b.c_str(), x / y, limit,
                  note.empty() ? "" : "; ", note.c_str());
    return verdict(buf, x / y <= limit);
}

bool Bench::ratio_at_least(const std::string& a, const std::string& b, double limit, const std::string& note) {
    const double x = median(a), y = median(b);
    if (x <= 0 || y < 0) {
        fail("no figures for " + a + " / " + b);
        return false;
    }
    char buf[400];
    std::snprintf(buf, sizeof buf, "%s / %s: %.3f (goal at least %.3f%s%s)", a.c_str(), b.c_str(), x / y, limit,
                  note.empty() ? "" : "; ", note.c_str());
    return verdict(buf, x / y >= limit);
}

bool Bench::at_most(const std::string& what, double value, double limit, const std::string& unit,
                    const std::string& note) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%s: %.3f %s (goal at most %.3f %s%s%s)", what.c_str(), value, unit.c_str(), limit,
                  unit.c_str(), note.empty() ? "" : "; ", note.c_str());
    return verdict(buf, value <= limit);
}

void Bench::fail(const std::string& reason) {
    std::printf("no verdict: %s\n", reason.c_str());
    std::fflush(stdout);
    exit_ = kNoVerdict;
}

std::string make_work_folder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    return ::mkdtemp(path.data()) ? path : std::string();
}

void empty_folder(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
}

int count_files(const std::filesystem::path& dir) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
    return n;
}

}  // namespace tram::bench
