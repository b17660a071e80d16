#!/usr/bin/env bash
# Builds the VELDRAN executable (Release; a C++ compiler and CMake are all it
# needs) into build/veldran and runs a shipped example simulation in a
# scratch copy of its folder. Usage:
#   scripts/run-example.sh [example-name]     (default: steady_valley)
# The build folder is the one scripts/test.sh uses: whichever of the two runs
# first compiles the program, the other reuses it. The build uses every core;
# CMAKE_BUILD_PARALLEL_LEVEL=N in the environment limits it to N. Its progress
# goes to standard error, so that standard output holds the run alone.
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

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# VELDRAN_WERROR from the environment, when it is set; a folder configured
# before keeps its own setting otherwise (changing it would rebuild it all).
werror=()
[ -n "${VELDRAN_WERROR:-}" ] && werror=(-DVELDRAN_WERROR="$VELDRAN_WERROR")
echo "Building the executable build/veldran with $jobs parallel jobs" \
  "(a first build takes about 7 minutes of processor time, shared among the jobs; later runs rebuild only what changed)" >&2
if [ -f build/CMakeCache.txt ]; then
  # A folder that scripts/test.sh (or an earlier run) configured keeps its
  # choices.
  cmake -S . -B build "${werror[@]}" >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELDRAN_TESTS=OFF -DVELDRAN_BENCH=OFF "${werror[@]}" >/dev/null
fi
cmake --build build -j"$jobs" --target veldran >&2

work=$(mktemp -d)
cp -r "examples/$name/." "$work/"
cd "$work"
nam=$(ls *.nam | head -n 1)
echo "Running example $name ($nam) in $work"
set +e
"$root/build/veldran" "$nam"
rc=$?
set -e
# The listing file is the LIST entry of the name file, else its GLOBAL entry.
listing=$(awk 'toupper($1) == "LIST" { print $3; exit }' "$nam")
[ -n "$listing" ] || listing=$(awk 'toupper($1) == "GLOBAL" { print $3; exit }' "$nam")
echo
echo "Example $name: exit status $rc"
echo "Listing file: $work/$listing"
echo "Output files are in $work"
echo "The executable is $root/build/veldran; to run your own model, go to its folder"
echo "and give it the name file: cd MY-MODEL && $root/build/veldran MY-MODEL.nam"
exit $rc
