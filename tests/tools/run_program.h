#pragma once
// The installer tests still compile the runner from here; it lives in tests/support.
#include "tests/support/run_program.h"
