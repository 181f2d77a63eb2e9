#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/, and runs every test there. Any sanitizer report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-asan -G Ninja -DORV_SANITIZE=ON -DORV_BUILD_BENCH=OFF >/dev/null
# Sanitized compiles need several times the memory of plain ones; keep the parallelism moderate.
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build build-asan --parallel "$jobs"
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" "$@"
