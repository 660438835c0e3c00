#!/usr/bin/env bash
# The header-only libraries come from the machine's own Debian packages: the
# cross compiler sees them through links in prefix/include, never through
# /usr/include itself (whose other headers are for Linux). zlib is Debian's
# mingw build (libz-mingw-w64-dev), already in the compiler's own search path.
set -euo pipefail
source "$(dirname "$0")/common.sh"
for tree in boost nlohmann spdlog; do
  [ -d "/usr/include/$tree" ] || { echo "missing /usr/include/$tree" >&2; exit 1; }
  ln -sfn "/usr/include/$tree" "$PREFIX/include/$tree"
done
[ -e "/usr/$TRIPLE/lib/libz.a" ] || { echo "missing libz-mingw-w64-dev" >&2; exit 1; }
