// The installer tests still compile the runner from here; it lives in tests/support
// (library tm_test_support).
#include "tests/support/run_program.cpp"
