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
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
[ -n "$pgdir" ] && bash tools/server-pg-setup.sh --stop "$pgdir" >/dev/null 2>&1 || true
exit $status
