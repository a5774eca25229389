// SBIG ST-4 to ST-8 camera images to FITS through netpbm's sbigtopgm and pamtofits, each
// a child process with an argument list and a time limit.
#include <chrono>
#include <filesystem>
#include <string>

#include "common/child_process.h"
#include "common/temp_target.h"
#include "tmmisc/misc_io.h"

namespace tmmisc {

bool sbig_to_fits(const std::string& input, const std::string& output) {
    using namespace std::chrono_literals;
    tram::TempTarget grey(output, ".pgm");
    tram::TempTarget fits(output);
    if (!grey.ok() || !fits.ok()) return false;
    if (!tram::run_child({"sbigtopgm", input}, "", grey.path(), 60s).succeeded()) return false;
    if (std::filesystem::file_size(grey.path()) == 0) return false;
    if (!tram::run_child({"pamtofits", grey.path()}, "", fits.path(), 60s).succeeded()) return false;
    return std::filesystem::file_size(fits.path()) > 0 && fits.commit();
}

}  // namespace tmmisc
