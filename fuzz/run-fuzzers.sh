#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time with a fixed
# seed, starting from its seed corpus in fuzz/corpus/<target>. Fails on the first
# crash, sanitizer report, broken property or hang; prints the executions per target.
#   GX_FUZZ_SECONDS  time per target (default 60)
#   GX_FUZZ_BUILD    build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${GX_FUZZ_SECONDS:-60}
build=${GX_FUZZ_BUILD:-build-fuzz}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

# target and the longest input worth trying: a command line, a text of 255, a file
# over several blocks, a line with a match string, an ignore list, a file over several
# blocks with a pattern, a host text file over several blocks
targets=(
  "fuzz_command_line 512"
  "fuzz_char_codes 300"
  "fuzz_line_reader 12000"
  "fuzz_match 3000"
  "fuzz_ignore_list 4096"
  "fuzz_block_scan 30000"
  "fuzz_regex_scan 20000"
  "fuzz_shown_text 600"
  "fuzz_host_text 30000"
)

summary=()
for entry in "${targets[@]}"; do
  read -r target max_len <<<"$entry"
  work="$build/corpus-work/$target"     # new inputs go here, never into the repo
  artifacts="$build/artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  log="$build/$target.log"
  echo "fuzzing $target for ${seconds}s"
  status=0
  # -timeout: one input running longer than 10 s is a hang and fails the run.
  "$build/$target" -seed=1 -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$target: ${runs:-?} executions in ${seconds}s")
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "FAILED: $target (exit $status); failing input under $artifacts" >&2
    exit 1
  fi
done
printf '%s\n' "${summary[@]}"
