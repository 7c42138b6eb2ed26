#!/usr/bin/env bash
# Installs what is missing, builds the fuzz targets and runs each one for a bounded time on its seed
# corpus, then builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

fuzz_seconds="${ORV_FUZZ_SECONDS:-20}"
scripts/build.sh fuzz
shopt -s nullglob
for f in build-fuzz/fuzz/fuzz_*; do
  name="$(basename "$f")"; name="${name#fuzz_}"
  corpus="fuzz/corpus/$name"
  work="$(mktemp -d)"
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  echo "fuzz $name for ${fuzz_seconds}s"
  "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
       "$work" "${seeds[@]}" > "$work.log" 2>&1 || { tail -50 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
shopt -u nullglob

scripts/build.sh asan
ctest --preset asan -j "$(nproc)"
