#!/usr/bin/env bash
# Builds VELDRAN (Release) and runs the whole test suite. With VELDRAN_WERROR=ON
# in the environment (as .ci/run sets it) every compiler warning is an error.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELDRAN_WERROR="${VELDRAN_WERROR:-OFF}"
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
