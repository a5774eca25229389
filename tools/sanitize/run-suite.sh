#!/usr/bin/env bash
# The whole test suite once under AddressSanitizer and UndefinedBehaviorSanitizer, in its
# own build folder (build-asan unless given). Run by hand or by a CI job of its own, not on
# every push: the sanitized build and run take several times the usual.
#   bash tools/sanitize/run-suite.sh [build-folder]      (JOBS=n to use fewer cores)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-asan}
jobs=${JOBS:-$(nproc)}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j"$jobs"
# Every report also goes to a file of its own: a test that runs tramorine-batch or a
# worker may expect that file to fail and so pass although the child died of a report.
logs=$build/sanitizer-reports
rm -rf "$logs"
mkdir -p "$logs"
# Leaks of the libraries the companions load (fontconfig, the imaging library's caches)
# are not ours to fix; every other report fails the test that made it.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:log_path=$logs/asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan
status=0
ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 1200 || status=$?
if [ -n "$(ls -A "$logs")" ]; then
    echo "sanitizer reports (also from child processes), in $logs:"
    for f in "$logs"/*; do echo "== $f"; head -40 "$f"; done
    exit 1
fi
exit "$status"
