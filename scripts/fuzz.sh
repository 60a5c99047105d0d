#!/usr/bin/env bash
# Fuzzes the resource readers (packed DIB, RIFF WAVE, icon) for a bounded time
# each and prints what every run covered and found. Seeds are the small
# hand-made files under platform/fuzz/corpus/ plus the program's own sound and
# icon; the growing corpus lives in the build tree.
#   scripts/fuzz.sh [seconds per target, default 60]
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${VL_FUZZ_SECONDS:-60}}
build=build/fuzz
targets=(fuzz_dib fuzz_wave fuzz_icon)

cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz --target "${targets[@]}" || exit 1

# The program's assets in each target's input form.
seed_assets() {
  local dir=$1
  mkdir -p "$dir/fuzz_dib" "$dir/fuzz_wave" "$dir/fuzz_icon"
  cp res/loop.wav "$dir/fuzz_wave/program_loop.seed"
  # RT_GROUP_ICON (the ICONDIR and entry without the file offset, plus image
  # id 1) after its 2-byte length, then the RT_ICON image from offset 22.
  { printf '\x14\x00'; head -c 18 res/vintalume.ico; printf '\x01\x00'; tail -c +23 res/vintalume.ico; } \
    >"$dir/fuzz_icon/program_icon.seed"
}

seed_assets "$build/seeds"

# One fuzzer, its output in its log.
fuzz_one() {
  local t=$1 max_len=8192
  [ "$t" = fuzz_wave ] && max_len=32768
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  "$build/platform/$t" "$build/corpus/$t" "platform/fuzz/corpus/$t" "$build/seeds/$t" \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" >"$build/$t.log" 2>&1
}

# The readers are fuzzed side by side: the stage takes one target's time, not three.
echo "--- ${targets[*]}: ${seconds}s each, side by side"
declare -A pids
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  pids[$t]=$!
done

passed=0
failed=0
for t in "${targets[@]}"; do
  wait "${pids[$t]}"
  rc=$?
  log=$build/$t.log
  echo "--- $t"
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log"
  if [ $rc -eq 0 ]; then
    echo "$t: no crash, leak or timeout"
    passed=$((passed + 1))
  else
    echo "$t: FAILED (exit $rc); the input that did it is in $build/artifacts/$t/"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -10
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
