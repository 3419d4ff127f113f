#!/usr/bin/env bash
# Lighthouse (mobile, its default) against the browser build, served with the statistics API by the
# game's own server on a loopback port. Prints the four category scores and the main figures, writes
# the whole report to build-web/lighthouse/, and fails unless performance is scored, accessibility is
# 1.00 and best practices is 1.00.
#   tools/lighthouse.sh            (builds what is missing first)
#   SW_CHROMIUM=/path/to/chromium  another browser than the chromium on PATH
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ -f build-web/site/index.html ] || bash tools/web-build.sh
build=${BUILD_DIR:-build}
if [ ! -x "$build/scratchword-stats" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target scratchword-stats -j 2
fi
if [ ! -x tools/lighthouse/node_modules/.bin/lighthouse ]; then
  (cd tools/lighthouse && npm ci --no-audit --no-fund --loglevel=error)
fi
chrome=${SW_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chrome" ] || { echo "lighthouse: no chromium on PATH (set SW_CHROMIUM)" >&2; exit 2; }

work=$(mktemp -d)
out="$root/build-web/lighthouse"
mkdir -p "$out"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
"$build/scratchword-stats" --bind 127.0.0.1 --port "$port" --db "$work/stats.db" --web "$root/build-web/site" \
  2>"$work/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

flags="--headless=new --disable-gpu --disable-quic --no-first-run --disable-background-networking"
flags="$flags --disable-component-update --disable-sync --user-data-dir=$work/profile"
[ "$(id -u)" = 0 ] && flags="$flags --no-sandbox" # chromium will not start as root without it
CHROME_PATH="$chrome" tools/lighthouse/node_modules/.bin/lighthouse "http://127.0.0.1:$port/?lang=en" \
  --quiet --output=json --output=html --output-path="$out/report" --chrome-flags="$flags"

node - "$out/report.report.json" <<'EOF'
const r = require(process.argv[2]);
const score = (c) => (r.categories[c].score === null ? null : r.categories[c].score);
const fig = (id) => (r.audits[id] ? r.audits[id].displayValue || r.audits[id].score : "-");
const s = { performance: score("performance"), accessibility: score("accessibility"),
            "best-practices": score("best-practices"), seo: score("seo") };
console.log("lighthouse " + r.lighthouseVersion + " (" + r.configSettings.formFactor + "): " +
            Object.entries(s).map(([k, v]) => k + " " + (v === null ? "not scored" : v.toFixed(2))).join(", "));
for (const id of ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "cumulative-layout-shift",
                  "speed-index", "bootup-time"])
  console.log("  " + id + ": " + fig(id));
const failed = (c) => Object.values(r.categories[c].auditRefs).map((a) => r.audits[a.id])
  .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== "informative" && a.scoreDisplayMode !== "manual")
  .map((a) => a.id);
for (const c of ["accessibility", "best-practices"]) if (s[c] !== 1) console.log("  " + c + " below 1: " + failed(c).join(", "));
if (r.runtimeError) console.log("  runtime error: " + r.runtimeError.code);
const ok = s.performance !== null && s.accessibility === 1 && s["best-practices"] === 1;
process.exit(ok ? 0 : 1);
EOF
