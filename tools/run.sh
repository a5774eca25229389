#!/usr/bin/env bash
# Installs what is needed, builds Tramorine, installs it for this user and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${TM_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
if [ ! -x "$build/bin/Tramorine" ]; then
  echo "The converter's window is not built yet; the batch front end is $build/bin/tramorine-batch."
  exit 0
fi
if [ -x "$build/bin/install" ] && cmake --build "$build" --target dist >/dev/null 2>&1; then
  "$build/dist/install" --unattended "${TRAMORINE_HOME:-$HOME/.local/opt/Tramorine}"
  exec "${TRAMORINE_HOME:-$HOME/.local/opt/Tramorine}/Tramorine"
fi
exec "$build/bin/Tramorine"
