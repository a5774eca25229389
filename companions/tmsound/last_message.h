#pragma once
// Why the operation under way failed, in SoX's words among others: SoX reports through a
// callback, so its message is kept here until the call packs it into its result.
#include <string>
#include <vector>

namespace tmsound {

std::string& last_message();

}  // namespace tmsound
