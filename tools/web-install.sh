#!/usr/bin/env bash
# Installs what the web build and its browser tests need on Debian 12: emscripten, the stb headers,
# nlohmann-json, chromium, fonttools with brotli (pyftsubset cuts the fonts to the game's glyphs, as
# WOFF2), and (npm) acorn for emscripten's JS optimizer and playwright-core to drive
# chromium, and uPlot for the statistics server's ops page. The npm packages go to
# tools/web/node_modules (not committed).
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for pkg in emscripten libstb-dev nlohmann-json3-dev chromium cmake ninja-build fonttools python3-brotli; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# node and npm may come from elsewhere than Debian's packages; only missing commands are installed.
command -v node >/dev/null 2>&1 || need+=(nodejs)
command -v npm >/dev/null 2>&1 || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi
if [ ! -d tools/web/node_modules/acorn ] || [ ! -d tools/web/node_modules/playwright-core ] ||
   [ ! -d tools/web/node_modules/uplot ]; then
  (cd tools/web && npm install --no-audit --no-fund --loglevel=error)
fi
