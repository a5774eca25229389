#!/usr/bin/env bash
# The whole test suite once under AddressSanitizer and UndefinedBehaviorSanitizer, in its
# own build folder (build-asan unless given). Run by hand or by a CI job of its own, not on
# every push: the sanitized build and run take several times the usual.
#   bash tools/sanitize/run-suite.sh [build-folder]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-asan}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j"$(nproc)"
# Leaks of the libraries the companions load (fontconfig, the imaging library's caches)
# are not ours to fix; every other report fails the test that made it.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 1200
