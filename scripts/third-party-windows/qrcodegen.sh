#!/usr/bin/env bash
# The C++ QR code generator (Debian source package qr-code-generator), installed
# as on Debian: <qrcodegen/qrcodegen.hpp> and libqrcodegencpp.a.
set -euo pipefail
source "$(dirname "$0")/common.sh"
built qrcodegen && exit 0
src=$(fetch_source qr-code-generator)
compile_static qrcodegencpp "$CXX" "${CFLAGS_COMMON[@]}" -std=c++20 -- "$src/cpp/qrcodegen.cpp"
mkdir -p "$PREFIX/include/qrcodegen"
cp "$src/cpp/qrcodegen.hpp" "$PREFIX/include/qrcodegen/"
mark_built qrcodegen
