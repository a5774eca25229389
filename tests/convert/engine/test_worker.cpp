// The worker program of the engine tests: the test routes behind the real worker loop.
#include "convert/engine/worker.h"
#include "test_routes.h"

int main(int argc, char** argv) { return tram::engine::worker_main(argc, argv, tram::test::engine_test_routes()); }
