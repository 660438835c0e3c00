#!/usr/bin/env bash
# {fmt} (Debian source package fmtlib), static. spdlog uses it from Debian's
# spdlog headers, header-only.
set -euo pipefail
source "$(dirname "$0")/common.sh"
built fmt && exit 0
src=$(fetch_source fmtlib)
compile_static fmt "$CXX" "${CFLAGS_COMMON[@]}" -std=c++20 -I"$src/include" -- \
  "$src/src/format.cc" "$src/src/os.cc"
rm -rf "$PREFIX/include/fmt"
cp -r "$src/include/fmt" "$PREFIX/include/fmt"
mark_built fmt
