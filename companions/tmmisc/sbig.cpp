// SBIG ST-4 to ST-8 camera images to FITS through netpbm's sbigtopgm, pamflip and pamtofits,
// each a child process with an argument list and a time limit.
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
    tram::TempTarget turned(output, ".pgm");
    tram::TempTarget fits(output);
    if (!grey.ok() || !turned.ok() || !fits.ok()) return false;
    if (!tram::run_child({"sbigtopgm", input}, "", grey.path(), 60s).succeeded()) return false;
    if (std::filesystem::file_size(grey.path()) == 0) return false;
    // The camera stores its top row first, pamtofits writes rows in the order it gets them,
    // and FITS readers put the first row at the bottom: the picture goes in upside down.
    if (!tram::run_child({"pamflip", "-topbottom", grey.path()}, "", turned.path(), 60s).succeeded()) return false;
    if (!tram::run_child({"pamtofits", turned.path()}, "", fits.path(), 60s).succeeded()) return false;
    return std::filesystem::file_size(fits.path()) > 0 && fits.commit();
}

}  // namespace tmmisc
