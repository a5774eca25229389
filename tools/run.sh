#!/usr/bin/env bash
# Installs what is needed, builds Tramorine and its installation medium, installs it for
# this user (TRAMORINE_HOME, default ~/.local/opt/Tramorine) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${TM_BUILD_DIR:-build}
home=${TRAMORINE_HOME:-$HOME/.local/opt/Tramorine}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
cmake --build "$build" --target dist
"$build/dist/install" --unattended "$home"
exec "$home/Tramorine"
