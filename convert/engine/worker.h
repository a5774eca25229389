#pragma once
// The worker side of a parallel batch: a process started by the batch (tramorine-worker)
// that takes the batch, then one job at a time, over the socket it was given, runs the
// file's route and reports back. Progress goes to the batch as it comes; a question waits
// for the batch's answer.
#include "convert/routes/routes.h"

namespace tram::engine {

// Serves jobs on fd until the batch closes it; returns the process exit status.
int serve_jobs(int fd, const RouteTable& routes);

// main() of a worker program: "<program> --serve <fd>", a worker; "<program> --forks <fd>",
// the process that starts the batch's further workers from its own loaded image (see
// Pool). Returns the exit status.
int worker_main(int argc, char** argv, const RouteTable& routes);

}  // namespace tram::engine
