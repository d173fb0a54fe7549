#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 60) from a corpus seeded with the real content files and prints,
# per target: executions, coverage at start and end, and whether it found a crash, leak or hang.
# Usage: fuzz/run.sh [SECONDS] [BUILD_DIR]   (BUILD_DIR configured with -DTUMBLEWAY_FUZZ=ON, clang)
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
BUILD=${2:-build-fuzz}
ROOT=$PWD
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tw-fuzz.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

seeds_for() {
  case "$1" in
    scene_loader) ls content/scenes/*.json ;;
    settings_loader) ls content/settings.json ;;
    script_reader) ls tests/e2e/*.tws 2>/dev/null ;;
    replay_reader) ;;
    online_answer) ;;
  esac
}

failed=0
found=0
for bin in "$BUILD"/fuzz_*; do
  [ -x "$bin" ] || continue
  found=1
  name=$(basename "$bin"); name=${name#fuzz_}
  corpus="$WORK/$name"; mkdir -p "$corpus"
  for f in $(seeds_for "$name"); do cp "$f" "$corpus/"; done
  [ -d "fuzz/seeds/$name" ] && cp fuzz/seeds/"$name"/* "$corpus/" 2>/dev/null
  dict="fuzz/$name.dict"; [ -f "$dict" ] || dict="fuzz/json.dict"
  log="$WORK/$name.log"
  # Runs in the work folder, so a scene's includes find no files of ours.
  (cd "$WORK" && "$ROOT/$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -dict="$ROOT/$dict" -artifact_prefix="$WORK/$name-" -print_final_stats=1 "$corpus" >"$log" 2>&1)
  rc=$?
  start=$(grep -m1 -oE 'INITED cov: [0-9]+' "$log" | grep -oE '[0-9]+$')
  end=$(grep -oE '(DONE|pulse|NEW|REDUCE) +cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  if [ $rc -ne 0 ]; then
    failed=1
    echo "fuzz_$name: FAILED (exit $rc) after ${execs:-?} executions"
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20
    for a in "$WORK/$name"-*; do [ -f "$a" ] && { mkdir -p "$ROOT/$BUILD/artifacts"; cp "$a" "$ROOT/$BUILD/artifacts/"; echo "  input kept in $BUILD/artifacts/$(basename "$a")"; }; done
  else
    echo "fuzz_$name: ${execs:-?} executions in ${SECONDS_EACH}s, coverage ${start:-?} -> ${end:-?} (+$(( ${end:-0} - ${start:-0} ))), no crash, leak or hang"
  fi
done
[ $found -eq 1 ] || { echo "no fuzz targets in $BUILD (configure with -DTUMBLEWAY_FUZZ=ON and clang)"; exit 1; }
exit $failed
