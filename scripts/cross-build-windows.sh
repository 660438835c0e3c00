#!/usr/bin/env bash
# Cross-builds Quorvel for 64-bit Windows with mingw-w64 and runs its tests under
# wine: quorvel.exe, quorvel-render.exe and the test programs, all fully static,
# and the installer quorvel-VERSION.msi beside quorvel.exe. Installs what is
# missing (scripts/install-deps.sh windows), builds the third-party libraries
# from Debian source packages into a cache inside the build directory (once),
# then configures, builds and tests. The desktop tests, the installer's among
# them, run last, one at a time, each on a virtual display; their screenshots
# stay in the build directory (tests/windows/gui-smoke/).
#
# With a code-signing certificate named in the environment (QUORVEL_SIGN_PKCS12,
# or QUORVEL_SIGN_CERT and QUORVEL_SIGN_KEY: see scripts/sign-windows.sh),
# quorvel.exe and the installer are signed, and the tests verify the signatures.
#
# Usage: scripts/cross-build-windows.sh [--build-only] [extra ctest arguments]
# The build directory is build-win, or QUORVEL_WINDOWS_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=1
if [ "${1:-}" = "--build-only" ]; then
  run_tests=0
  shift
fi

scripts/install-deps.sh windows
build=${QUORVEL_WINDOWS_BUILD_DIR:-build-win}
mkdir -p "$build"
build=$(cd "$build" && pwd)

step() { echo "== $* ($(date +%T))" >&2; }

step "third-party libraries"
scripts/third-party-windows/build.sh "$build/third-party"

step "configure"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DQUORVEL_WINDOWS_PREFIX="$build/third-party/prefix" -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_WERROR=ON -DQUORVEL_BUILD_BENCH=OFF

# Test discovery already runs the test programs under wine, so the wine prefix
# is made first, and one wine server serves every program of a stage. Wine's
# own background programs start with the first program of a server and keep
# its output open: they are started here, writing nowhere, so that no test's
# output stays open after it ends.
export WINEPREFIX="$build/wine" WINEDEBUG=-all
start_wine_server() {
  wineserver -p
  tests/windows/wine-run.sh --prefix "$WINEPREFIX" cmd /c exit >/dev/null 2>&1
}
step "wine prefix"
tests/windows/wine-run.sh --prefix "$WINEPREFIX" cmd /c exit >/dev/null 2>&1
wineserver -w  # the server the prefix was made with goes away by itself
trap 'wineserver -k 2>/dev/null || true' EXIT
start_wine_server

step "build"
cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ ! -s "$build/quorvel-$version.msi" ]; then
  echo "the installer quorvel-$version.msi was not built" >&2
  exit 1
fi
for program in quorvel.exe quorvel-render.exe; do
  if x86_64-w64-mingw32-objdump -p "$build/$program" | grep -qiE 'DLL Name: (lib|zlib)'; then
    echo "$program needs a DLL of the toolchain: not linked fully static" >&2
    exit 1
  fi
done

[ "$run_tests" = 1 ] || exit 0
failed=0
step "tests"
# A wine process now and then hangs at its start or after its last test has
# passed, under load; a test that fails is run once more, as the sanitized runs
# do, and one that fails twice fails the stage.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" -LE desktop \
  --repeat until-pass:2 "$@" || failed=1
step "desktop tests"
# quorvel.exe is a GUI program: run without a display, as the tests above run
# it, it leaves the server's desktop without a display driver for good. The
# desktop tests get a server of their own.
wineserver -k
wineserver -w
start_wine_server
ctest --test-dir "$build" --output-on-failure --timeout 600 -L desktop "$@" || failed=1
step "done"
exit "$failed"
