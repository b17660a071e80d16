#!/usr/bin/env bash
# Builds VELDRAN (Release) and runs a shipped example simulation in a scratch
# copy of its folder, whose name it prints at the end. Usage:
#   scripts/run-example.sh [example-name]     (default: the first example)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target veldran >/dev/null
name=${1:-$(ls examples | grep -v README | head -n 1)}
work=$(mktemp -d)
cp -r "examples/$name/." "$work/"
cd "$work"
nam=$(ls *.nam | head -n 1)
set +e
"$root/build/veldran" "$nam"
rc=$?
set -e
echo
echo "Output files are in $work"
exit $rc
