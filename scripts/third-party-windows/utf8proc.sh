#!/usr/bin/env bash
# utf8proc (Debian source package utf8proc), static: its users must define
# UTF8PROC_STATIC, which the CMake side does.
set -euo pipefail
source "$(dirname "$0")/common.sh"
built utf8proc && exit 0
src=$(fetch_source utf8proc)
compile_static utf8proc "$CC" "${CFLAGS_COMMON[@]}" -DUTF8PROC_STATIC -I"$src" -- \
  "$src/utf8proc.c"
cp "$src/utf8proc.h" "$PREFIX/include/"
mark_built utf8proc
