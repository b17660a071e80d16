#!/usr/bin/env bash
# Builds the VELDRAN executable (Release; a C++ compiler and CMake are all it
# needs) into build-run/veldran and runs a shipped example simulation in a
# scratch copy of its folder. Usage:
#   scripts/run-example.sh [example-name]     (default: steady_valley)
# The default is a plain first model: steady flow in a valley aquifer between
# a lake and a river, in metres and days, with the basic, discretization,
# block-centred flow, output-control and solver files only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

examples=$(cd examples && for d in */; do echo "${d%/}"; done)
name=${1:-steady_valley}
if [ ! -d "examples/$name" ] || [ -z "$name" ]; then
  echo "No example \"$name\". The examples are:" >&2
  echo "$examples" | sed 's/^/  /' >&2
  exit 2
fi

cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DVELDRAN_TESTS=OFF -DVELDRAN_BENCH=OFF \
  -DVELDRAN_WERROR="${VELDRAN_WERROR:-OFF}" >/dev/null
cmake --build build-run -j"$(nproc)" --target veldran >/dev/null

work=$(mktemp -d)
cp -r "examples/$name/." "$work/"
cd "$work"
nam=$(ls *.nam | head -n 1)
echo "Running example $name ($nam) in $work"
set +e
"$root/build-run/veldran" "$nam"
rc=$?
set -e
# The listing file is the LIST entry of the name file, else its GLOBAL entry.
listing=$(awk 'toupper($1) == "LIST" { print $3; exit }' "$nam")
[ -n "$listing" ] || listing=$(awk 'toupper($1) == "GLOBAL" { print $3; exit }' "$nam")
echo
echo "Example $name: exit status $rc"
echo "Listing file: $work/$listing"
echo "Output files are in $work"
echo "The executable is $root/build-run/veldran; to run your own model, go to its folder"
echo "and give it the name file: cd MY-MODEL && $root/build-run/veldran MY-MODEL.nam"
exit $rc
