#pragma once
// Runs a program with an argument list (no shell) and a time limit, its output kept in
// files of a private folder.
#include <string>
#include <vector>

namespace tram::test {

struct ProgramRun {
    int status = -1;  // exit status; -1 when it did not exit normally or timed out
    bool timedOut = false;
    std::string out, err;
};

ProgramRun run_program(const std::vector<std::string>& argv, int timeoutSeconds = 120);

// Whether a program of that name is on the PATH.
bool have_program(const std::string& name);

}  // namespace tram::test
