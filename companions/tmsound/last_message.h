#pragma once
// Why the last operation of Tmsound failed, kept by every unit; last_error() reads it.
#include <string>
#include <vector>

namespace tmsound {

std::string& last_message();
// The tag fields the last operation could not carry (last_dropped() reads them).
void set_dropped(const std::vector<std::string>& fields);

}  // namespace tmsound
