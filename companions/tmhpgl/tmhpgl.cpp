// Tmhpgl: HPGL plots rendered by hp2xx, run as a child process. The plot comes on its
// standard input and the picture goes to a temporary name beside the output, so neither
// path can be taken for a switch and a failed run leaves no output. The plot is drawn at
// its true size ("-t"): a drawing of one inch is dpi pixels wide.
#include "tmhpgl/tmhpgl.h"

#include <chrono>
#include <filesystem>
#include <string>

#include "common/child_process.h"
#include "common/temp_target.h"

namespace tmhpgl {
namespace {

std::chrono::milliseconds g_limit = tram::CompanionState::kDefaultLimit;

}  // namespace

tram::WriteResult plot_to_pbm(const PlotRequest& request) {
    using tram::WriteResult;
    if (request.plot.empty() || request.pbm.empty()) return WriteResult::failed("Tmhpgl: the call needs two paths");
    if (request.dpi < 0 || request.dpi > 2400)
        return WriteResult::failed("Tmhpgl: the resolution \"" + std::to_string(request.dpi) + "\" is not valid");
    if (request.rotation < -360 || request.rotation > 360)
        return WriteResult::failed("Tmhpgl: the rotation \"" + std::to_string(request.rotation) + "\" is not valid");
    const std::string dpi = std::to_string(request.dpi == 0 ? 300 : request.dpi);

    tram::TempTarget temp(request.pbm, ".pbm");
    if (!temp.ok()) return WriteResult::failed("cannot write in the folder of " + request.pbm);
    tram::ChildRun r = tram::run_child(
        {"hp2xx", "-q", "-t", "-m", "pbm", "-d", dpi, "-r", std::to_string(request.rotation), "-f", temp.path()},
        request.plot, "", g_limit);
    if (!r.succeeded()) return WriteResult::failed(r.failure("hp2xx"));
    std::error_code ec;
    if (std::filesystem::file_size(temp.path(), ec) == 0 || ec)
        return WriteResult::failed("hp2xx drew nothing from " + request.plot);
    return temp.commit() ? WriteResult::written() : WriteResult::failed("cannot write " + request.pbm);
}

void set_time_limit(int milliseconds) {
    g_limit = milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : tram::CompanionState::kDefaultLimit;
}

}  // namespace tmhpgl
