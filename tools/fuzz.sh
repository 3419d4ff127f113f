#!/usr/bin/env bash
# Fuzzes each target for a given time, several at once.
#
#   tools/fuzz.sh SECONDS [TARGET...]        (default: every target)
#
# Needs a libFuzzer build (the "fuzz" preset): BUILD_DIR (default build-fuzz)
# holding fuzz/fuzz_<target>. New inputs go to OUT_DIR/<target>/corpus (default
# fuzz-out), crashes to OUT_DIR/<target>/, a log per target beside them; the
# committed seeds in fuzz/corpus/<target> are read, never written. JOBS targets
# run at once (default: the cores less 4). Exit status 1 when anything crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
build=${BUILD_DIR:-build-fuzz}
out=${OUT_DIR:-fuzz-out}
jobs=${JOBS:-$(( $(nproc) > 5 ? $(nproc) - 4 : 1 ))}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(save_json prefs lang netparam png catalogue level_words form request comfort commit_record http_reply sync_record)
fi

dict_for() {
  case $1 in
    save_json|lang|netparam|catalogue|sync_record) echo fuzz/dict/json.dict ;;
    form|request) echo fuzz/dict/http.dict ;;
    prefs) echo fuzz/dict/prefs.dict ;;
    png) echo fuzz/dict/png.dict ;;
    http_reply) echo fuzz/dict/http.dict ;;
    *) echo "" ;;
  esac
}

run_one() {
  local t=$1 dir="$out/$1" dict
  mkdir -p "$dir/corpus"
  dict=$(dict_for "$t")
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$dir/" ${dict:+-dict=$dict} \
    "$dir/corpus" "fuzz/corpus/$t" >"$dir/log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "no $build/fuzz/fuzz_$t: configure with --preset fuzz and build first" >&2
    exit 2
  fi
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-12s %12s %8s %8s %8s  %s\n' target execs exec/s cov ft crashes
for t in "${targets[@]}"; do
  log="$out/$t/log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || echo "?")
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || echo "?")
  crashes=$(find "$out/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  [ "$crashes" -gt 0 ] && status=1
  printf '%-12s %12s %8s %8s %8s  %s\n' "$t" "$execs" "$rate" "$cov" "$ft" "$crashes"
done
exit $status
