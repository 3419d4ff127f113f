#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (a throwaway PostgreSQL included).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
# The browser game: built with emscripten and played in headless Chromium by the web test.
bash tools/web-build.sh
export SW_WEB_TESTS=1
pgdir=""
if uri=$(bash tools/server-pg-setup.sh 2>/tmp/sw-pg-setup.log); then
  export SW_PG_URI="$uri"
  pgdir=$(grep -o 'cluster in [^ ]*' /tmp/sw-pg-setup.log | awk '{print $3}' | tail -n 1 || true)
else
  echo "PostgreSQL could not be started; its tests will be skipped" >&2
fi
status=0
# The whole suite again under AddressSanitizer + UBSan; LeakSanitizer (part of ASan) also checks every
# game process the end-to-end tests start.
cmake --preset asan
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E '^web_' || status=$?
# Kill soak: 200 SIGKILLs at the moments one step changes both data files (the kill table), then 10 at
# random moments.
python3 tools/kill-soak.py --table 200 --kills 10 --game "$build/scratchword" || status=$?
# The browser tests on their own, so that their figures (sizes, bytes, stall, frames) are in the output.
ctest --test-dir "$build" --output-on-failure -V -R '^web_' >/tmp/sw-web-tests.log 2>&1 || status=$?
grep -E '^[0-9]+: (ok|FAIL|web-measurements|goal|[0-9]+ passed)' /tmp/sw-web-tests.log || cat /tmp/sw-web-tests.log
# Last, so the run ends with the main suite's summary line.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^web_' || status=$?
[ -n "$pgdir" ] && bash tools/server-pg-setup.sh --stop "$pgdir" >/dev/null 2>&1 || true
exit $status
