#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (a throwaway PostgreSQL included).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
# Everything this run makes outside the build folders lives in one folder of its own (runs on one
# machine never meet), and the tests' own temp files go there too; it is removed at the end, the
# throwaway PostgreSQL cluster with it.
systemp=${TMPDIR:-/tmp}
run=$(mktemp -d "$systemp/sw-test-run.XXXXXX")
pgdir=""
cleanup() {
  [ -n "$pgdir" ] && bash tools/server-pg-setup.sh --stop "$pgdir" >/dev/null 2>&1 || true
  rm -rf "$run"
}
trap cleanup EXIT
export TMPDIR="$run/tmp"
mkdir -p "$TMPDIR"
# Others may pass through (not list): the nginx check's workers read the site it stages in here.
chmod 711 "$run" "$TMPDIR"
# The npm packages first: the server embeds the ops page's chart library (uPlot) when it builds.
bash tools/web-install.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
# The browser game: built with emscripten and played in headless Chromium by the web test.
bash tools/web-build.sh
export SW_WEB_TESTS=1
# The cluster's own folder sits in the system's temp folder, where its owner (postgres) can reach it;
# cleanup stops and removes it.
if uri=$(TMPDIR="$systemp" bash tools/server-pg-setup.sh 2>"$run/pg-setup.log"); then
  export SW_PG_URI="$uri"
  pgdir=$(grep -o 'cluster in [^ ]*' "$run/pg-setup.log" | awk '{print $3}' | tail -n 1 || true)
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
ctest --test-dir "$build" --output-on-failure -V -R '^web_' >"$run/web-tests.log" 2>&1 || status=$?
grep -E '^[0-9]+: (ok|FAIL|web-measurements|goal|[0-9]+ passed)' "$run/web-tests.log" || cat "$run/web-tests.log"
# Every fuzz target built with libFuzzer and run a few seconds from its committed corpus: a target
# that no longer builds, or an input that now crashes, fails the run.
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
BUILD_DIR=build-fuzz OUT_DIR="$run/fuzz" bash tools/fuzz.sh "${SW_FUZZ_SECONDS:-5}" || { status=1; cat "$run"/fuzz/*/log | grep -A 20 -E '^==[0-9]+==|broken promise' || true; }
# Whatever the tests so far left in the temp folder is a leak to fix: named here (before the last
# suite, so the run still ends with its summary line), then removed with the run.
left=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 | head -n 20)
[ -z "$left" ] || printf 'warning: the tests left these in the temp folder:\n%s\n' "$left" >&2
# Last, so the run ends with the main suite's summary line.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^web_' || status=$?
exit $status
