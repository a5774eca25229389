// tramorine-worker: converts the files a Tramorine batch hands it, one at a time, through
// the converter's own routes. Started by the batch (see convert/engine/pool.h).
#include "convert/engine/worker.h"

int main(int argc, char** argv) { return tram::engine::worker_main(argc, argv, tram::default_routes()); }
