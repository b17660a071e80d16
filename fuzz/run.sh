#!/usr/bin/env bash
# Builds the fuzz target over the input readers with clang's libFuzzer and
# the sanitizers, and runs it for a bounded time (default 60 s) from a seed
# corpus made of the examples' files. Without clang it says so and succeeds.
#   fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; the fuzz target is skipped"
  exit 0
fi
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELDRAN_FUZZ=ON -DVELDRAN_TESTS=OFF -DVELDRAN_BENCH=OFF -DVELDRAN_WERROR="${VELDRAN_WERROR:-OFF}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_readers >/dev/null
# Seeds: each example file as a name file (0), an array file (1) and a list file (2).
corpus=$(mktemp -d)
n=0
for f in examples/*/*; do
  case $f in *.md) continue ;; esac
  for k in 0 1 2; do
    { printf "\\x0$k"; cat "$f"; } > "$corpus/seed-$n-$k"
  done
  n=$((n + 1))
done
./build-fuzz/fuzz_readers -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
rm -rf "$corpus"
