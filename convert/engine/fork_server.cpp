#include "convert/engine/fork_server.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "convert/engine/job.h"
#include "convert/engine/wire.h"
#include "convert/engine/worker.h"

namespace tram::engine {

namespace {

// The request: the workers' sockets ride on the first byte of the length of the setup.
std::string encode(const WorkerSetup& setup) {
    wire::Writer w(0);
    w.str(setup.folder).i32(static_cast<int32_t>(setup.environment.size()));
    for (const auto& [name, value] : setup.environment) w.str(name).str(value);
    return w.bytes();
}

// What a new worker does first: the environment of a worker program started for the same
// pool. The OpenMP runtime read OMP_NUM_THREADS when it was loaded, so it is told again.
void apply(const std::string& bytes) {
    wire::Reader r(bytes);
    r.u8();
    const std::string folder = r.str();
    for (int n = r.i32(); n > 0 && !r.failed(); --n) {
        const std::string name = r.str(), value = r.str();
        ::setenv(name.c_str(), value.c_str(), 1);
        if (name == "OMP_NUM_THREADS")
            if (auto set = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
                set(std::max(1, std::atoi(value.c_str())));
    }
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) std::_Exit(1);
}

// A new worker as a sibling of this process (a child of the batch, which waits for it and
// may kill its group), from this process's memory with every library loaded already: no
// program to load again. Raw clone: this process has one thread and holds no lock.
pid_t fork_as_sibling() {
    return static_cast<pid_t>(::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

struct Prestarted {
    std::mutex mutex;
    const RouteTable* routes = nullptr;
    int fd = -1;
};

Prestarted& prestarted() {
    static Prestarted p;
    return p;
}

}  // namespace

bool request_workers(int server, const std::vector<int>& sockets, const WorkerSetup& setup) {
    if (sockets.empty() || sockets.size() > static_cast<size_t>(kMostWorkersAtOnce)) return false;
    const std::string body = encode(setup);
    const uint32_t size = static_cast<uint32_t>(body.size());
    iovec io[2] = {{const_cast<uint32_t*>(&size), sizeof size}, {const_cast<char*>(body.data()), body.size()}};
    std::vector<char> control(CMSG_SPACE(sizeof(int) * sockets.size()));
    msghdr msg{};
    msg.msg_iov = io;
    msg.msg_iovlen = 2;
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * sockets.size());
    std::memcpy(CMSG_DATA(c), sockets.data(), sizeof(int) * sockets.size());
    return ::sendmsg(server, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof size + body.size());
}

pid_t read_hello(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    std::string frame;
    if (::poll(&p, 1, timeoutMs) != 1 || !wire::receive_frame(fd, frame)) return -1;
    wire::Reader r(frame);
    if (static_cast<Msg>(r.u8()) != Msg::Hello) return -1;
    const pid_t pid = r.i32();
    return r.failed() || pid <= 0 ? -1 : pid;
}

namespace {

// Makes a worker for each of sockets, this process the last of them: the upper half goes
// to a copy that does the same, this process goes on with the lower half, so that n
// workers take about log2(n) copies one after another. Returns this worker's socket.
int spread(std::vector<int> sockets, pid_t batch) {
    while (sockets.size() > 1) {
        const size_t half = sockets.size() / 2;
        std::vector<int> upper(sockets.begin() + static_cast<long>(half), sockets.end());
        sockets.resize(half);
        const pid_t child = fork_as_sibling();
        if (child == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != batch) std::_Exit(1);
            for (int fd : sockets) ::close(fd);
            sockets = std::move(upper);
        } else {
            // Not made: their sockets end, and the batch does without them.
            for (int fd : upper) ::close(fd);
        }
    }
    const int32_t pid = static_cast<int32_t>(::getpid());
    if (!wire::send_frame(sockets[0], wire::Writer(static_cast<uint8_t>(Msg::Hello)).i32(pid).bytes())) std::_Exit(1);
    return sockets[0];
}

}  // namespace

int serve_forks(int fd, pid_t batch) {
    for (;;) {
        uint32_t size = 0;
        iovec io{&size, sizeof size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostWorkersAtOnce)];
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | MSG_WAITALL);
        if (n < 0 && errno == EINTR) continue;
        std::vector<int> sockets;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const size_t at = sockets.size();
            sockets.resize(at + count);
            std::memcpy(sockets.data() + at, CMSG_DATA(c), count * sizeof(int));
        }
        std::string body(n == sizeof size && size <= (1u << 20) ? size : 0, '\0');
        if (n != sizeof size || !wire::read_exactly(fd, body.data(), body.size())) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        if (sockets.empty()) continue;
        // The copies are made by a copy of this server, which answers the next request
        // meanwhile.
        const pid_t child = fork_as_sibling();
        if (child == 0) {
            ::close(fd);
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != batch) std::_Exit(1);
            apply(body);
            return spread(std::move(sockets), batch);
        }
        for (int socket : sockets) ::close(socket);
    }
}

void prestart_fork_server(const RouteTable& routes) {
    Prestarted& p = prestarted();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.fd >= 0) return;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    const pid_t batch = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // As a worker program is started: a process group of its own, nothing read from the
        // terminal, its chatter on standard error, gone when the host goes.
        ::close(fds[0]);
        ::setpgid(0, 0);
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTTOU, SIG_IGN);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != batch) std::_Exit(1);
        ::prctl(PR_SET_NAME, "tramorine-forks");
        // A host started with a standard stream closed may hold the socket there.
        int server = fds[1];
        if (server <= STDERR_FILENO) server = ::fcntl(server, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (const int null = ::open("/dev/null", O_RDONLY); null >= 0) {
            ::dup2(null, STDIN_FILENO);
            if (null != STDIN_FILENO) ::close(null);
        }
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        const int socket = serve_forks(server, batch);
        ::prctl(PR_SET_NAME, "tramorine-work");
        const int status = serve_jobs(socket, routes);
        std::fflush(nullptr);
        std::_Exit(status);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return;
    }
    p.fd = fds[0];
    p.routes = &routes;
}

int prestarted_fork_server(const RouteTable& routes) {
    Prestarted& p = prestarted();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.routes == &routes ? p.fd : -1;
}

void forget_prestarted_fork_server() {
    Prestarted& p = prestarted();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.fd >= 0) ::close(p.fd);
    p.fd = -1;
    p.routes = nullptr;
}

}  // namespace tram::engine
