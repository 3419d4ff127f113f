#!/usr/bin/env bash
# Installs what building, running and testing Scratchword needs on Debian 12 (sudo when not root).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config git
      libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libspng-dev libdeflate-dev libpng-dev zlib1g-dev
      nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libpq-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      fonts-noto-core postgresql curl python3 clang-format
      wrk nginx-light   # wrk and nginx: the statistics server's benchmark (bench/server) and deploy/
      prometheus        # promtool checks the statistics server's /metrics (tests/server)
      zbar-tools        # a real QR reader for the transfer code's test
      libnginx-mod-http-brotli-static   # deploy/nginx.conf sends the site's .br files with it
      imagemagick       # tools/screenshots.py halves the README's pictures
      opus-tools)       # opusenc: tools/content/sounds.py stores the sounds as Ogg Opus
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
