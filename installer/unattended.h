#pragma once
// install --unattended FOLDER: the installation actions without pages, every option on,
// each step printed; the first failure ends with a non-zero code.
#include <string>

#include "platform/registry.h"

namespace tram::install {

int run_unattended(const std::string& folder, const std::string& medium, Registry& registry);

}  // namespace tram::install
