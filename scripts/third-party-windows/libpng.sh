#!/usr/bin/env bash
# libpng (Debian source package libpng1.6) with its stock configuration; libharu
# reads the PNG images of the documents through it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
built libpng && exit 0
src=$(fetch_source libpng1.6)
cp "$src/scripts/pnglibconf.h.prebuilt" "$src/pnglibconf.h"
sources=()
for name in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset \
            pngtrans pngwio pngwrite pngwtran pngwutil; do
  sources+=("$src/$name.c")
done
compile_static png "$CC" "${CFLAGS_COMMON[@]}" -I"$src" -- "${sources[@]}"
cp "$src/png.h" "$src/pngconf.h" "$src/pnglibconf.h" "$PREFIX/include/"
mark_built libpng
