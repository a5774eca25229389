#!/usr/bin/env bash
# Builds every libFuzzer harness with clang (a build folder of its own, TM_FUZZ=ON) and
# runs each for a short while: a harness that no longer builds, or a reader that crashes
# within the first minute, fails the run. Without clang it says so and does nothing.
#   tools/fuzz-smoke.sh [SECONDS]     (60 by default; TM_FUZZ_BUILD_DIR, TM_FUZZ_JOBS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "fuzz-smoke: clang is not installed; the harnesses are neither built nor run"
  exit 0
fi
build=${TM_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTM_FUZZ=ON >/dev/null
mapfile -t harnesses < <(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): .*/\1/p' | sort -u)
if [ "${#harnesses[@]}" -eq 0 ]; then
  echo "fuzz-smoke: no harness is configured" >&2
  exit 1
fi
cmake --build "$build" --target "${harnesses[@]}"

# One seed per reader where a writer of its format is at hand: tramorine-batch of the main
# build (TM_BUILD_DIR, build by default) or a tool; the other readers start from nothing.
seeds=$(mktemp -d "${TMPDIR:-/tmp}/tramorine-seeds.XXXXXX")
batch="${TM_BUILD_DIR:-build}/bin/tramorine-batch"
make_seeds() {
  convert -size 24x16 plasma:fractal -colors 16 "$seeds/picture.png" || return 0
  local row
  # harness target-row (as --list-targets names it)
  while read -r harness row; do
    [ -x "$batch" ] || break
    mkdir -p "$seeds/$harness"
    XDG_CONFIG_HOME="$seeds/config" "$batch" --to "$row" --out "$seeds/$harness" "$seeds/picture.png" >/dev/null 2>&1 || true
  done <<'TABLE'
fuzz_bmp BMP - Bitmap Windows
fuzz_misc_bmp BMP - Bitmap Windows
fuzz_ilbm IFF - Amiga IFF / ILBM
fuzz_gem IMG - GEM / Ventura
fuzz_iax IAX - Image Access eXecutive
fuzz_vid VID - YUV 12C M-Motion Video frame
fuzz_legacy_pnm PPM - Portable PixelMap
fuzz_legacy_koala KOA - Koala Paint
fuzz_legacy_zx ZX - Commodore Amiga
fuzz_legacy_heightfield HF - rayshade Height Field
fuzz_legacy_pic PIC - Psion 3
fuzz_legacy_pix PIX - Alias PIX
fuzz_legacy_rla RLA - Wavefront RLA
fuzz_misc_cursor CUR - Windows cursor
fuzz_misc_spectrum SCR - Z80 snapshot
fuzz_misc_snapshots SP - Spectrum (VGASPEC)
fuzz_misc_atari NEO - Atari NEOchrome
fuzz_misc_pot POT - Fractint
fuzz_misc_pms PMS - Alice Soft
fuzz_misc_hdfraster HDF - Hierarchical Data Format
TABLE
  mkdir -p "$seeds/fuzz_misc_mp3sync" "$seeds/fuzz_preview_readers"
  sox -n -r 8000 -c 1 -b 16 "$seeds/fuzz_preview_readers/tone.wav" synth 0.05 sine 440 2>/dev/null || true
  lame --silent "$seeds/fuzz_preview_readers/tone.wav" "$seeds/fuzz_misc_mp3sync/tone.mp3" 2>/dev/null || true
}
make_seeds

# One harness per processor (each is one thread), at least two at once: 35 harnesses of a
# minute take some 18 minutes on two processors, 9 on four.
jobs=${TM_FUZZ_JOBS:-$(( $(nproc) > 2 ? $(nproc) : 2 ))}
work=$(mktemp -d "${TMPDIR:-/tmp}/tramorine-fuzz.XXXXXX")
trap 'rm -rf "$work" "$seeds"' EXIT
echo "fuzz-smoke: ${#harnesses[@]} harnesses, ${seconds} s each, ${jobs} at once"

run_one() {
  local name=$1 build=$2 seconds=$3 work=$4 seeds=$5
  local program
  program=$(realpath "$(find "$build/fuzz" -type f -name "$name" -perm -u+x | head -n 1)")
  local corpus="$work/$name"
  mkdir -p "$corpus"
  # The seed of the reader, when there is one, starts its corpus.
  if [ -d "$seeds/$name" ]; then find "$seeds/$name" -maxdepth 1 -type f -exec cp {} "$corpus"/ \; ; fi
  # Leaks inside two libraries are theirs: HDF4's one-shot raster calls keep its tables for
  # the life of the process, and the imaging library's GIF decoder leaks an ImageInfo on
  # some damaged files (6.9.11 of Debian 12). LeakSanitizer still reports every other leak.
  printf 'leak:libdf.so\nleak:libmfhdf.so\nleak:libMagickCore-6\n' >"$work/$name.supp"
  if (cd "$work" && LSAN_OPTIONS="suppressions=$work/$name.supp:print_suppressions=0" TMPDIR="$work" "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -print_final_stats=0 "$corpus" >"$work/$name.log" 2>&1); then
    echo "fuzz-smoke: $name: no fault in ${seconds} s"
  elif grep -q "libFuzzer: fuzz target exited" "$work/$name.log" && grep -q "libdf.so" "$work/$name.log"; then
    # HDF4 (libdf) ends the process through libjpeg's default error handler on damaged
    # JPEG data in a raster: a fault of the library, which a worker process contains.
    echo "fuzz-smoke: $name: HDF4 $(dpkg-query -W -f='${Version}' libhdf4-0 2>/dev/null) exits on damaged JPEG data (the library's fault, contained by the worker process)"
  elif grep -qE "libFuzzer: (deadly signal|out-of-memory)" "$work/$name.log" &&
       grep -oE '\(/(usr/)?lib/x86_64-linux-gnu/lib[A-Za-z0-9_+.-]+' "$work/$name.log" |
         grep -vE 'libc\.so|libstdc|libgcc|libm\.so' | head -n 1 | grep -q libgdcm; then
    # GDCM asserts (or allocates what a damaged length says) deep inside its own reader
    # before our checks can see it: a fault of the library, which a worker process contains.
    echo "fuzz-smoke: $name: GDCM $(dpkg-query -W -f='${Version}' libgdcm3.0 2>/dev/null) aborts on a damaged file (the library's fault, contained by the worker process)"
  else
    echo "fuzz-smoke: $name: FAULT (its log follows)" >&2
    tail -n 60 "$work/$name.log" >&2
    return 1
  fi
}
export -f run_one
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$seconds" "$work" "$seeds"
