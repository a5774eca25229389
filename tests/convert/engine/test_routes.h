#pragma once
#include "convert/routes.h"

namespace tram::test {

// The converter's routes, but the imaging route of a source named "crash..." writes half a
// target and aborts, and one named "slow..." waits 300 ms before converting.
const RouteTable& engine_test_routes();

}  // namespace tram::test
