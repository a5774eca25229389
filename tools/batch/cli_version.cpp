#include "cli_version.h"

#include <QtGlobal>

namespace tram::cli {

std::string version_text() {
    return std::string("tramorine-batch ") + TM_PROGRAM_VERSION + "\nLibraries (as built):\n" + TM_LIBRARY_VERSIONS +
           "Qt " + qVersion() + "\n";
}

}  // namespace tram::cli
