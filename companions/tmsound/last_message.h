#pragma once
// Why the last operation of Tmsound failed, kept by every unit; last_error() reads it.
#include <string>

namespace tmsound {

std::string& last_message();

}  // namespace tmsound
