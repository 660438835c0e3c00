#!/usr/bin/env bash
# GoogleTest and GoogleMock from the sources of Debian's libgtest-dev
# (/usr/src/googletest), for the unit tests.
set -euo pipefail
source "$(dirname "$0")/common.sh"
built googletest && exit 0
src=/usr/src/googletest
[ -d "$src" ] || { echo "missing $src (libgtest-dev)" >&2; exit 1; }
flags=("${CFLAGS_COMMON[@]}" -std=c++20 -I"$src/googletest/include" -I"$src/googletest"
       -I"$src/googlemock/include" -I"$src/googlemock")
compile_static gtest "$CXX" "${flags[@]}" -- "$src/googletest/src/gtest-all.cc"
compile_static gtest_main "$CXX" "${flags[@]}" -- "$src/googletest/src/gtest_main.cc"
compile_static gmock "$CXX" "${flags[@]}" -- "$src/googlemock/src/gmock-all.cc"
compile_static gmock_main "$CXX" "${flags[@]}" -- "$src/googlemock/src/gmock_main.cc"
ln -sfn "$src/googletest/include/gtest" "$PREFIX/include/gtest"
ln -sfn "$src/googlemock/include/gmock" "$PREFIX/include/gmock"
mark_built googletest
