#!/usr/bin/env bash
# Runs one test program with its own HOME, XDG folders and TMPDIR, so that no test
# ever touches the real user's files, and with Qt's offscreen platform.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tramorine-test.XXXXXX")
mkdir -p "$root/home" "$root/config" "$root/data" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp" QT_QPA_PLATFORM=offscreen
"$@"
rc=$?
rm -rf "$root"
exit $rc
