#!/usr/bin/env bash
# libharu (Debian source package libharu), static, with PNG and zlib support.
set -euo pipefail
source "$(dirname "$0")/common.sh"
built libharu && exit 0
built libpng || "$(dirname "$0")/libpng.sh"
src=$(fetch_source libharu)
# The configuration header its own build would generate, for this target.
cat >"$src/include/hpdf_config.h" <<'CONFIG'
#define LIBHPDF_HAVE_INTTYPES_H 1
#define LIBHPDF_HAVE_LIBPNG 1
#define LIBHPDF_HAVE_LIBZ 1
#define LIBHPDF_HAVE_MEMORY_H 1
#define LIBHPDF_HAVE_STDINT_H 1
#define LIBHPDF_HAVE_STDLIB_H 1
#define LIBHPDF_HAVE_STRING_H 1
#define LIBHPDF_HAVE_SYS_STAT_H 1
#define LIBHPDF_HAVE_SYS_TYPES_H 1
#define LIBHPDF_STDC_HEADERS 1
CONFIG
compile_static hpdf "$CC" "${CFLAGS_COMMON[@]}" -w -I"$src/include" -I"$PREFIX/include" -- \
  "$src"/src/*.c
cp "$src"/include/*.h "$PREFIX/include/"
mark_built libharu
