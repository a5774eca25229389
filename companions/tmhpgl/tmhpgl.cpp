// Tmhpgl: HPGL plots rendered by hp2xx, run as a child process. The plot comes on its
// standard input and the picture goes to a temporary name beside the output, so neither
// path can be taken for a switch and a failed run leaves no output. The plot is drawn at
// its true size ("-t"): a drawing of one inch is dpi pixels wide.
#include "tmhpgl/tmhpgl.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/child_process.h"
#include "common/temp_target.h"

namespace tmhpgl {
namespace {

tram::CompanionState g_state;

int failed(std::string why, int result = 1) { return g_state.fail(std::move(why), result); }

bool whole_number(const std::string& s, int low, int high) {
    if (s.empty() || s.size() > 6) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    return *end == '\0' && v >= low && v <= high;
}

}  // namespace

int op1(int argc, char** argv) {
    g_state.error.clear();
    if (argc != 10 || !argv) return failed("Tmhpgl: the call needs 10 elements");
    std::string a[10];
    for (int i = 0; i < 10; ++i) {
        if (!argv[i]) return failed("Tmhpgl: the call needs 10 elements");
        a[i] = argv[i];
    }
    if (a[2] != "-d" || a[4] != "-r" || a[6] != "-f" || a[8] != "-m" || a[9] != "pbm")
        return failed("Tmhpgl: the call needs -d dpi -r rotation -f output -m pbm");
    if (!whole_number(a[3], 0, 2400)) return failed("Tmhpgl: the resolution \"" + a[3] + "\" is not valid");
    // 0 is a resolution never chosen: the HPGL options show it as 300, and so it is drawn.
    const std::string dpi = std::strtol(a[3].c_str(), nullptr, 10) == 0 ? "300" : a[3];
    if (!whole_number(a[5], -360, 360)) return failed("Tmhpgl: the rotation \"" + a[5] + "\" is not valid");
    const std::string& source = a[1];
    const std::string& output = a[7];

    tram::TempTarget temp(output, ".pbm");
    if (!temp.ok()) return failed("cannot write in the folder of " + output);
    tram::ChildRun r = tram::run_child({"hp2xx", "-q", "-t", "-m", "pbm", "-d", dpi, "-r", a[5], "-f", temp.path()},
                                       source, "", g_state.limit);
    if (!r.succeeded()) return failed(r.failure("hp2xx"));
    std::error_code ec;
    if (std::filesystem::file_size(temp.path(), ec) == 0 || ec) return failed("hp2xx drew nothing from " + source);
    return temp.commit() ? 0 : failed("cannot write " + output);
}

const char* last_error() { return g_state.error.c_str(); }

void set_time_limit(int milliseconds) { g_state.set_limit(milliseconds); }

}  // namespace tmhpgl
