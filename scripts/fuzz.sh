#!/usr/bin/env bash
# Runs the libFuzzer targets of a build configured with -DCOPPERQUILL_FUZZ=ON:
# each target first replays its stored regression inputs, then fuzzes from its
# seed corpus; the seconds are split evenly between the targets.
#
#   scripts/fuzz.sh [build-dir] [seconds]     default: build-asan, 40 seconds
#   scripts/fuzz.sh build-asan 3600           a longer run by hand
#
# New corpus entries and crash inputs go to $FUZZ_WORK (default: a fresh
# temporary folder, printed at the end). An input that breaks a target belongs
# in tests/fuzz/regressions/<target>/ once the fault is fixed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build-asan}"
SECONDS_TOTAL="${2:-${FUZZ_SECONDS:-40}}"
WORK="${FUZZ_WORK:-$(mktemp -d /tmp/cq-fuzz-work-XXXXXX)}"

shopt -s nullglob
targets=("$BUILD"/tests/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets in $BUILD (configure it with -DCOPPERQUILL_FUZZ=ON)" >&2
  exit 1
fi
per_target=$(( SECONDS_TOTAL / ${#targets[@]} ))
[ "$per_target" -lt 1 ] && per_target=1

status=0
for target in "${targets[@]}"; do
  name="${target##*/fuzz_}"
  corpus="$ROOT/tests/fuzz/corpus/$name"
  regressions=("$ROOT/tests/fuzz/regressions/$name"/*)
  [ -d "$corpus" ] || corpus=""
  mkdir -p "$WORK/$name"
  common=(-timeout=20 -rss_limit_mb=4096 -artifact_prefix="$WORK/$name-")
  case "$name" in
    router) common+=(-dict="$ROOT/tests/fuzz/router.dict") ;;
    *_reader) common+=(-dict="$ROOT/tests/fuzz/json.dict") ;;
  esac

  if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $name: replaying ${#regressions[@]} regression inputs"
    if ! "$target" "${common[@]}" "${regressions[@]}" >"$WORK/$name-replay.log" 2>&1; then
      tail -40 "$WORK/$name-replay.log"
      status=1
      continue
    fi
  fi
  echo "== $name: fuzzing for ${per_target}s"
  if ! "$target" "${common[@]}" -max_total_time="$per_target" -print_final_stats=1 \
      "$WORK/$name" $corpus >"$WORK/$name.log" 2>&1; then
    tail -40 "$WORK/$name.log"
    echo "fuzz_$name broke a property; the input is in $WORK/$name-*" >&2
    status=1
    continue
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$WORK/$name.log" | tr '\n' ' '
  echo
done
echo "Fuzz work folder: $WORK"
exit $status
