#!/usr/bin/env bash
# Lays out every C++ file of the repository (src/, tests/, bench/, fuzz/) as
# .clang-format says; with --check it changes nothing and fails, naming the
# files and lines, when a file is laid out otherwise (.ci/run runs it so).
# The driver's routine list, src/driver/services_list.inc, is one of them:
# clang-format reads an .inc file as C++, so its macro lines keep one entry
# to a line and the comments of consecutive entries line up in one column.
# The layout is that of clang-format 14; another major version may lay some
# lines out otherwise, so the check needs version 14.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format.sh: clang-format is not installed (Debian package clang-format)" >&2
  exit 1
fi
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'src/*.inc' 'tests/*.cpp' 'tests/*.hpp' \
  'bench/*.cpp' 'bench/*.hpp' 'fuzz/*.cpp' 'fuzz/*.hpp')
if [ "${1:-}" = "--check" ]; then
  if [ "$version" != "14" ]; then
    echo "format.sh: clang-format $version is not version 14; the layout is not checked" >&2
    exit 0
  fi
  clang-format --dry-run --Werror "${files[@]}"
  echo "format.sh: ${#files[@]} files laid out as .clang-format says"
else
  clang-format -i "${files[@]}"
fi
