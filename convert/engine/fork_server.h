#pragma once
// Workers made by copying a process that has the program and its libraries loaded already:
// loading them takes longer than converting a small file. Such a process, a fork server, is
// either the worker program started by a pool ("tramorine-worker --forks"), or a copy of
// the host program itself made first thing in its main() (prestart_fork_server), so that
// the first worker of a batch costs no program load at all. A server is handed the sockets
// of the workers a batch wants, with the environment they must have. Copying a process with
// its libraries takes milliseconds, so the copies are made as a tree, several at once; each
// new worker first sends its pid (Msg::Hello) on its socket. Workers are children of the
// batch (CLONE_PARENT): the batch waits for them and may kill their process groups.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "convert/routes/routes.h"

namespace tram::engine {

struct WorkerSetup {
    std::vector<std::pair<std::string, std::string>> environment;  // set in the new worker
    std::string folder;                                            // its working folder
};

// The most workers one request makes.
constexpr int kMostWorkersAtOnce = 64;

// Asks the server on server for a worker on each of sockets (at most kMostWorkersAtOnce);
// false when the server has gone. Each socket then carries its worker's Hello, or ends
// when that worker could not be made.
bool request_workers(int server, const std::vector<int>& sockets, const WorkerSetup& setup);
// The pid in a worker's Hello on fd, waited for up to timeoutMs; -1 when none came.
pid_t read_hello(int fd, int timeoutMs);

// The server's loop on fd: returns in each new worker with that worker's socket (its setup
// applied, its Hello sent), and ends the server when the batch closes fd. batch: the
// batch's pid.
int serve_forks(int fd, pid_t batch);

// In a host's main(), while the process has one thread and before it starts any: makes the
// server that later batches of this process take their workers from, serving routes.
// Where it cannot be made, batches start the worker program as before.
void prestart_fork_server(const RouteTable& routes);

// The socket of the server made by prestart_fork_server for these routes; -1 when there
// is none (never made, made for other routes, or gone).
int prestarted_fork_server(const RouteTable& routes);
// The prestarted server failed a request: later batches start the worker program.
void forget_prestarted_fork_server();

}  // namespace tram::engine
