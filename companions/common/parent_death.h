#pragma once
// A child of ours never outlives us: killed with SIGKILL when the process (strictly, the
// thread) that started it ends, however it ends (kill -9 included). Called in the child
// between fork and exec with the parent's pid taken before the fork; only calls that are
// safe after a fork of a threaded process.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace tram {

// false when the parent is already gone (it died before the signal was armed): the child
// must then end at once instead of running its program.
inline bool die_with_parent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    return ::getppid() == parent;
}

}  // namespace tram
