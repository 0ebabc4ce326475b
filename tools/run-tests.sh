#!/usr/bin/env bash
# Installs what the tests need on a fresh Debian machine, builds GX and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config googletest libgtest-dev libbenchmark-dev libvterm-dev libpcre2-dev
          clang libclang-rt-14-dev
          man-db groff-base mandoc dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGX_REQUIRE_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (the
# terminal tests then run build-asan/gx); any report fails the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cmake -S . -B build-asan -DGX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGX_REQUIRE_TESTS=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

# The parallel search under ThreadSanitizer: the platform's tests, the walk's and the
# parallel scan's, and the terminal tests with all threads (their gx is build-tsan/gx);
# any report fails the run. Left out: the test that counts gx's threads, since the
# sanitizer runs a thread of its own beside them.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
cmake -S . -B build-tsan -DGX_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGX_REQUIRE_TESTS=ON
cmake --build build-tsan -j "$jobs" --target gx platform_tests driver_tests terminal_tests
build-tsan/tests/platform_tests
build-tsan/tests/driver_tests --gtest_filter='ParallelScan*:*Walk*:ReaderThreads*:ReaderWakes*:FileRecord*'
ctest --test-dir build-tsan -R '^all_threads[.]' -E 'ReaderThreadsSetting' --output-on-failure -j "$jobs" --timeout 600

# Every fuzz target for a bounded time with a fixed seed (about a minute each).
fuzz/run-fuzzers.sh
