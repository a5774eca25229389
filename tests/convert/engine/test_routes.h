#pragma once
#include "convert/routes/routes.h"

namespace tram::test {

// The converter's routes, but the imaging route of a source named "crash..." writes half a
// target and aborts, one named "slow..." waits 300 ms before converting, and one named
// "hang..." begins its target (the target itself and a hidden temporary one), starts a
// child "sleep 60" (its pid in the file "<source>.child") and then waits for a minute
// without a word.
const RouteTable& engine_test_routes();

}  // namespace tram::test
