#!/usr/bin/env bash
# Builds VELDRAN (Release), its tests and its benchmarks in build/ and runs
# the whole test suite. The benchmarks are built so that they keep compiling;
# they are run by hand (bench/), never here. With VELDRAN_WERROR=ON in the
# environment (as .ci/run sets it) every compiler warning is an error.
# build/ is also the folder of scripts/run-example.sh: whichever runs first
# compiles the program and its library, the other reuses them. The build and
# the tests use every core; CMAKE_BUILD_PARALLEL_LEVEL=N limits them to N.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# VELDRAN_WERROR from the environment, when it is set; a folder configured
# before keeps its own setting otherwise (changing it would rebuild it all).
werror=()
[ -n "${VELDRAN_WERROR:-}" ] && werror=(-DVELDRAN_WERROR="$VELDRAN_WERROR")
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELDRAN_TESTS=ON -DVELDRAN_BENCH=ON "${werror[@]}"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
