#pragma once
// The sound tests' helpers: the shared runner and readers (sox, soxi, mpg123, lame run
// with an argument list under a time limit), a skip for missing tools and a SoX sweep.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"

namespace soundtest {

using tram::test::fresh_folder;
using tram::test::have_program;
using tram::test::ProgramRun;
using tram::test::read_file;
using tram::test::run_program;
using tram::test::same_signal;
using tram::test::sound_stats;
using tram::test::soxi;
using tram::test::write_file;

// In a test: skips it, with the reason, when one of the tools is not installed.
#define TM_REQUIRE_TOOLS(...)                                                             \
    do {                                                                                  \
        for (const char* tool : {__VA_ARGS__})                                            \
            if (!soundtest::have_program(tool))                                           \
                GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs it)"; \
    } while (0)

// A sine sweep written by SoX: seconds long, at rate and channels, 16-bit.
inline bool make_sweep(const std::filesystem::path& path, int rate, int channels, double seconds) {
    return run_program({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                        path.string(), "synth", std::to_string(seconds), "sine", "200-2000", "gain", "-3"})
               .status == 0;
}

}  // namespace soundtest
