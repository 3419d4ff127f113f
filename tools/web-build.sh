#!/usr/bin/env bash
# Builds the browser game into build-web/site/ (installs what is missing first).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/web-install.sh
export NODE_PATH="$PWD/tools/web/node_modules"
cmake --preset web
cmake --build --preset web -j "$(nproc)"
echo "web build: $PWD/build-web/site"
